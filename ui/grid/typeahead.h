#pragma once

#include <QString>

// The text typed so far for the incremental search of a list: characters typed less
// than a second apart build one text, a longer pause starts a new one.
class TypeAhead {
public:
    static constexpr qint64 kPauseMs = 1000;

    // Feeds one typed character at a monotonic time in milliseconds. Returns true when
    // the search text grew and a search should run; a control character only empties it.
    bool feed(char32_t c, qint64 nowMs);
    const QString& text() const { return text_; }

private:
    QString text_;
    qint64 lastMs_ = 0;
};
