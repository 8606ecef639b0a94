#pragma once

#include <memory>
#include <string>
#include <vector>

// What the layer reads of one column that the library reports.
struct ColumnDescriptor {
    std::string name;  // the alias, or the column name without its table
    int type = 0;      // the MySQL field type code
    // Characters the column holds: the server reports the width in bytes of the
    // connection's character set, up to four per character under utf8mb4.
    unsigned long width = 0;
};

using ColumnList = std::shared_ptr<const std::vector<ColumnDescriptor>>;
