#include "dbsession.h"

#include <algorithm>
#include <cstring>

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

std::uint32_t fourBytes(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first and the last four bytes with the lower-case bit set, plus the length:
// cheap, and the same for two spellings of a name. Other names may share a key, so a
// matching key is confirmed by the whole name.
std::uint64_t nameKey(std::string_view name)
{
    const std::size_t n = name.size();
    std::uint64_t bytes = 0;
    if (n >= 4) {
        bytes = std::uint64_t(fourBytes(name.data())) << 32 | fourBytes(name.data() + n - 4);
    } else {
        for (char c : name)
            bytes = bytes << 8 | static_cast<unsigned char>(c);
    }
    return (bytes | 0x2020202020202020ULL) + n;
}

}  // namespace

ColumnNames::ColumnNames(ColumnList columns) : columns_(std::move(columns))
{
    if (!columns_)
        return;
    const auto& all = *columns_;
    entries_.reserve(all.size());
    character_.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        character_.push_back(typeLetterOf(all[i].type) == TypeLetter::Character);
        if (find(all[i].name) < 0)
            entries_.push_back({nameKey(all[i].name), static_cast<int>(i)});
    }
}

int ColumnNames::find(std::string_view name) const
{
    const std::uint64_t key = nameKey(name);
    for (const Entry& e : entries_)
        if (e.key == key) {
            const std::string& candidate = (*columns_)[static_cast<std::size_t>(e.column)].name;
            if (candidate == name || sameNameIgnoringCase(candidate, name))
                return e.column;
        }
    return -1;
}

ResultRow::ResultRow(std::vector<FieldValue> values, ColumnList columns)
    : aRow(std::move(values)), names_(std::make_shared<const ColumnNames>(std::move(columns)))
{
}

ResultRow::ResultRow(std::vector<FieldValue> values, std::shared_ptr<const ColumnNames> names)
    : aRow(std::move(values)), names_(std::move(names))
{
}

FieldValue ResultRow::FieldGet(std::string_view name) const
{
    if (!names_ || !names_->columns())
        return {};
    const int column = names_->find(name);
    if (column < 0 || static_cast<std::size_t>(column) >= aRow.size())
        return {};
    const FieldValue& stored = aRow[static_cast<std::size_t>(column)];
    if (!names_->isCharacter(column) || stored.kind() != FieldValue::Kind::Text)
        return stored;
    // Built at its final width at once: no copy that a resize would then reallocate.
    const std::size_t width = (*names_->columns())[static_cast<std::size_t>(column)].length;
    std::string padded(width, ' ');
    stored.asText().copy(padded.data(), std::min(width, stored.asText().size()));
    return FieldValue::text(std::move(padded));
}
