/*
 * Turns the text a server sends for a field into a typed value, and checks whether a text fits its
 * column's class. The type code is first reduced to a TypeLetter, which picks the conversion.
 * Conversion reports no failure: an unreadable number comes out like a real zero, so isValueOf has
 * to be asked separately.
 */
#include "data/fieldconversion.h"

#include "common/texthelpers.h"

#include "common/numbertext.h"

#include <mysql.h>

TypeLetter typeLetterOf(int typeCode)
{
    switch (typeCode) {
    // A TINYINT holding 5 becomes true; the number itself is lost.
    case MYSQL_TYPE_TINY:
        return TypeLetter::Logical;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_NEWDECIMAL:
        return TypeLetter::Number;
    case MYSQL_TYPE_DATE:
        return TypeLetter::Date;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    // Stays text, so the time of day survives.
    case MYSQL_TYPE_DATETIME:
        return TypeLetter::Character;
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
        return TypeLetter::Memo;
    default:
        return TypeLetter::Unknown;
    }
}

namespace {

constexpr std::string_view kDateForm = "9999-99-99";

}  // namespace

double readNumber(std::string_view text)
{
    // The npos test below matters: substr from npos would throw on blank text.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? 0.0 : readDecimal(text.substr(start)).value;
}

Date readDate(std::string_view text)
{
    // Keeps the substr calls in range.
    if (text.size() < 8)
        return Date::empty();
    const auto year = readDigits(text.substr(0, 4));
    const auto month = readDigits(text.substr(5, 2));
    const auto day = readDigits(text.substr(text.size() - 2));
    if (!year || !month || !day)
        return Date::empty();
    const int y = static_cast<int>(*year), m = static_cast<int>(*month), d = static_cast<int>(*day);
    // "2023-02-30" has readable digits and is stopped only here.
    if (!Date::isValid(y, m, d))
        return Date::empty();
    return Date{y, m, d};
}

FieldValue fieldValueOf(int typeCode, std::string_view raw)
{
    switch (typeLetterOf(typeCode)) {
    case TypeLetter::Logical:
        return FieldValue::logical(readNumber(raw) != 0.0);
    case TypeLetter::Number:
        return FieldValue::number(readNumber(raw));
    case TypeLetter::Date:
        return FieldValue::date(readDate(raw));
    default:
        return FieldValue::text(std::string(raw));
    }
}

bool isValueOf(TypeLetter letter, std::string_view raw)
{
    switch (letter) {
    case TypeLetter::Logical:
    case TypeLetter::Number:
        // "12abc" is refused: the number ends after 2 of 5 characters.
        return !raw.empty() && readDecimal(raw).length == raw.size();
    case TypeLetter::Date:
        // Equal sizes keep the index into kDateForm in range. Only the form is checked, so
        // "2023-02-30" passes.
        if (raw.size() != kDateForm.size())
            return false;
        for (std::size_t i = 0; i < raw.size(); ++i)
            if (kDateForm[i] == '9' ? !isDigit(raw[i]) : raw[i] != kDateForm[i])
                return false;
        return true;
    default:
        return true;
    }
}

FieldValue filledText(std::string_view raw, unsigned long width)
{
    // Here `kept` counts bytes, `width` characters: "añ" at width 4 keeps 3 bytes, 2 characters,
    // and gains 2 blanks.
    const std::size_t kept = utf8PrefixLength(raw, width);
    const std::size_t characters = utf8Length(raw.substr(0, kept));
    std::string padded;
    padded.reserve(kept + (width - characters));
    padded.append(raw.data(), kept).append(width - characters, ' ');
    return FieldValue::text(std::move(padded));
}
