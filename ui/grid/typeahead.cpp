/*
 * Collects typed characters, upper-cased, into one search text; a pause of exactly 1000 ms still
 * continues it.
 */
#include "ui/grid/typeahead.h"

#include <QChar>

bool TypeAhead::feed(char32_t c, qint64 nowMs)
{
    if (c < 32) {
        text_.clear();
        return false;
    }
    if (!QChar::isPrint(c))
        return false;
    if (text_.isEmpty() || nowMs - lastMs_ > kPauseMs)
        text_.clear();
    text_ += QString::fromUcs4(&c, 1).toUpper();
    lastMs_ = nowMs;
    return true;
}
