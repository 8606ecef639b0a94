#include "fieldconversion.h"

#include "numbertext.h"

#include <mysql.h>

TypeLetter typeLetterOf(int typeCode)
{
    switch (typeCode) {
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

// Digits only, the whole text; -1 otherwise.
int readDigits(std::string_view text)
{
    if (text.empty())
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

double readNumber(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? 0.0 : readDecimal(text.substr(start)).value;
}

Date readDate(std::string_view text)
{
    if (text.size() < 8)
        return Date::empty();
    const int year = readDigits(text.substr(0, 4));
    const int month = readDigits(text.substr(5, 2));
    const int day = readDigits(text.substr(text.size() - 2));
    if (!Date::isValid(year, month, day))
        return Date::empty();
    return Date{year, month, day};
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
