#include "data/resultrow.h"

#include "common/texthelpers.h"
#include "data/fieldconversion.h"

int columnIndexOf(const std::vector<ColumnDescriptor>& columns, std::string_view name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalIgnoringAsciiCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

ResultRow::ResultRow(std::vector<std::string> fields, ColumnList columns) : columns_(std::move(columns))
{
    auto owned = std::make_shared<const std::vector<std::string>>(std::move(fields));
    fields_.assign(owned->begin(), owned->end());
    bytes_ = std::move(owned);
}

ResultRow::ResultRow(std::shared_ptr<const void> bytes, ColumnList columns, std::vector<std::string_view> fields)
    : bytes_(std::move(bytes)),
      columns_(std::move(columns)),
      fields_(std::move(fields))
{}

FieldValue ResultRow::FieldGet(std::string_view name) const { return fieldAt(columnIndex(name)); }

int ResultRow::columnIndex(std::string_view name) const { return columns_ ? columnIndexOf(*columns_, name) : -1; }

bool ResultRow::isNull(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < fields_.size() &&
           fields_[static_cast<std::size_t>(column)].data() == nullptr;
}

FieldValue ResultRow::fieldAt(int column) const
{
    if (!columns_ || column < 0 || static_cast<std::size_t>(column) >= fields_.size() ||
        static_cast<std::size_t>(column) >= columns_->size())
        return {};
    const std::string_view raw = fields_[static_cast<std::size_t>(column)];
    const ColumnDescriptor& descriptor = (*columns_)[static_cast<std::size_t>(column)];
    if (typeLetterOf(descriptor.type) != TypeLetter::Character)
        return fieldValueOf(descriptor.type, raw);

    const std::size_t kept = utf8PrefixLength(raw, descriptor.width);
    const std::size_t characters = utf8Length(raw.substr(0, kept));
    std::string padded;
    padded.reserve(kept + (descriptor.width - characters));
    padded.append(raw.data(), kept).append(descriptor.width - characters, ' ');
    return FieldValue::text(std::move(padded));
}
