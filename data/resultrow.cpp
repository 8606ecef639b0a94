#include "data/resultrow.h"

#include "common/texthelpers.h"
#include "data/fieldconversion.h"

// Of columns with the same name, the first wins; later ones are reachable by index only.
int columnIndexOf(const std::vector<ColumnDescriptor>& columns, std::string_view name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (equalIgnoringAsciiCase(columns[i].name, name))
            return static_cast<int>(i);
    return -1;
}

ResultRow::ResultRow(std::shared_ptr<const void> bytes, ColumnList columns, std::vector<std::string_view> fields)
    : bytes_(std::move(bytes)),
      columns_(std::move(columns)),
      fields_(std::move(fields))
{}

FieldValue ResultRow::FieldGet(std::string_view name) const { return fieldAt(columnIndex(name)); }

int ResultRow::columnIndex(std::string_view name) const { return columns_ ? columnIndexOf(*columns_, name) : -1; }

// A null data pointer marks NULL, while an empty text has a pointer. An index out of range also
// gives false.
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
    return typeLetterOf(descriptor.type) == TypeLetter::Character ? filledText(raw, descriptor.width)
                                                                  : fieldValueOf(descriptor.type, raw);
}
