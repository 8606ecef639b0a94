#pragma once

#include "common/fieldvalue.h"
#include "data/columndescriptor.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One row: the bytes the server sent for each field, converted only when a field is
// asked for. Moving the cursor of its result afterwards does not change it; a row of a
// streamed statement lives only while it is handed over.
class ResultRow {
public:
    // By the name the server reports (alias, or column name without table), compared in
    // upper case; the first match wins; none when absent. "C" texts come filled with
    // blanks to the column's width, or cut to it.
    FieldValue FieldGet(std::string_view name) const;

    // The position of the named column, found as FieldGet finds it; -1 when there is none.
    int columnIndex(std::string_view name) const;
    // The same by the column's position from 0, for a caller that looked it up once;
    // none for a position the row does not have.
    FieldValue fieldAt(int column) const;
    // A NULL reads as its column's empty value; this tells it from a stored one.
    bool isNull(int column) const;

private:
    friend class QueryResult;
    friend class DbSession;
    ResultRow(std::shared_ptr<const void> bytes, ColumnList columns, std::vector<std::string_view> fields);

    std::shared_ptr<const void> bytes_;  // keeps what fields_ points into alive
    ColumnList columns_;
    std::vector<std::string_view> fields_;  // a NULL has no data at all
};

// The first column of that name, compared in upper case; -1 when there is none.
int columnIndexOf(const std::vector<ColumnDescriptor>& columns, std::string_view name);
