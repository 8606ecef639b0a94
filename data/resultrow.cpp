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

// Spreads the keys over the table; the low bits of a key alone are mostly its length.
std::size_t slotOf(std::uint64_t key, std::size_t slotMask)
{
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 40) & slotMask;
}

}  // namespace

ColumnNames::ColumnNames(ColumnList columns) : columns_(std::move(columns))
{
    if (!columns_)
        return;
    const auto& all = *columns_;
    std::size_t size = 8;
    while (size < 2 * all.size())
        size *= 2;
    slots_.resize(size);
    character_.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        character_.push_back(typeLetterOf(all[i].type) == TypeLetter::Character);
        if (find(all[i].name) >= 0)
            continue;
        const std::uint64_t key = nameKey(all[i].name);
        std::size_t at = slotOf(key, slots_.size() - 1);
        while (slots_[at].column >= 0)
            at = (at + 1) & (slots_.size() - 1);
        slots_[at] = {key, static_cast<int>(i)};
    }
}

int ColumnNames::find(std::string_view name) const
{
    if (slots_.empty())
        return -1;
    const std::size_t slotMask = slots_.size() - 1;
    const std::uint64_t key = nameKey(name);
    for (std::size_t at = slotOf(key, slotMask); slots_[at].column >= 0; at = (at + 1) & slotMask) {
        const Slot& slot = slots_[at];
        if (slot.key != key)
            continue;
        const std::string& candidate = column(slot.column).name;
        if (candidate == name || sameNameIgnoringCase(candidate, name))
            return slot.column;
    }
    return -1;
}

namespace {

// Rows made outside a query own their texts; their column names keep them alive.
struct OwnedFields {
    OwnedFields(std::vector<std::string> fields, ColumnList columns)
        : texts(std::move(fields)), names(std::move(columns))
    {
    }
    std::vector<std::string> texts;
    ColumnNames names;
};

}  // namespace

ResultRow::ResultRow(std::vector<std::string> fields, ColumnList columns)
{
    auto owned = std::make_shared<const OwnedFields>(std::move(fields), std::move(columns));
    fields_.assign(owned->texts.begin(), owned->texts.end());
    names_ = std::shared_ptr<const ColumnNames>(owned, &owned->names);
}

ResultRow::ResultRow(std::shared_ptr<const ColumnNames> names, std::vector<std::string_view> fields)
    : names_(std::move(names)), fields_(std::move(fields))
{
}

FieldValue ResultRow::FieldGet(std::string_view name) const
{
    if (!names_ || !names_->columns())
        return {};
    const int column = names_->find(name);
    if (column < 0 || static_cast<std::size_t>(column) >= fields_.size())
        return {};
    const std::string_view raw = fields_[static_cast<std::size_t>(column)];
    const ColumnDescriptor& descriptor = names_->column(column);
    if (!names_->isCharacter(column))
        return fieldValueOf(descriptor.type, raw);
    // Built at its final width at once: no copy that a resize would then reallocate.
    const std::size_t width = descriptor.length;
    const std::size_t kept = std::min(width, raw.size());
    std::string padded;
    padded.reserve(width);
    padded.append(raw.data(), kept).append(width - kept, ' ');
    return FieldValue::text(std::move(padded));
}
