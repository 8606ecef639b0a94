#include "dbsession.h"

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Byte-wise and locale-free: column names are ASCII, and the program's locale
// must not change which column a name finds.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i]))
            return false;
    return true;
}

}  // namespace

ResultRow::ResultRow(std::vector<FieldValue> values, ColumnList columns)
    : aRow(std::move(values)), aFieldStruct(std::move(columns))
{
}

FieldValue ResultRow::FieldGet(std::string_view name) const
{
    if (!aFieldStruct)
        return {};
    const auto& columns = *aFieldStruct;
    for (std::size_t i = 0; i < columns.size() && i < aRow.size(); ++i) {
        if (!sameNameIgnoringCase(columns[i].name, name))
            continue;
        FieldValue value = aRow[i];
        if (typeLetterOf(columns[i].type) == TypeLetter::Character && value.kind() == FieldValue::Kind::Text)
            value.asText().resize(columns[i].length, ' ');
        return value;
    }
    return {};
}
