/*
 * Renders a FieldValue as its kind followed by its content, so that two values of different kinds
 * never look alike in a failed comparison.
 */
#include "tests/support/fieldvalue_testing.h"

#include <QByteArray>

char* toString(const FieldValue& value)
{
    QByteArray text;
    switch (value.kind()) {
    case FieldValue::Kind::None:
        text = "none";
        break;
    case FieldValue::Kind::Text:
        text = "text \"";
        // Control bytes are shown in hexadecimal, so a line feed (10) prints as \x0a; other bytes
        // pass through unchanged.
        for (unsigned char c : value.asText())
            text += c < 0x20 ? "\\x" + QByteArray::number(c, 16).rightJustified(2, '0') : QByteArray(1, char(c));
        text += '"';
        break;
    case FieldValue::Kind::Number:
        // Seventeen significant digits tell any two different doubles apart.
        text = "number " + QByteArray::number(value.asNumber(), 'g', 17);
        break;
    case FieldValue::Kind::Date: {
        const Date d = value.asDate();
        text = d.isEmpty() ? QByteArray("empty date")
                           : "date " + QByteArray::number(d.year) + '-' + QByteArray::number(d.month) + '-' +
                                 QByteArray::number(d.day);
        break;
    }
    case FieldValue::Kind::Logical:
        text = value.asLogical() ? "true" : "false";
        break;
    }
    // QTest releases the string with delete[], which qstrdup's allocation matches.
    return qstrdup(text.constData());
}
