#pragma once

#include "common/fieldvalue.h"
#include "core/table/gridcolumns.h"

#include <array>

// One grid row as the search hands it over.
using GridRow = std::array<FieldValue, kGridColumnCount>;

// An entry with the given number, description and one value for every measurement.
inline GridRow assayRow(double entry, const char* description = "Producto", double measurement = 1.5)
{
    GridRow r;
    r[0] = FieldValue::number(entry);
    r[1] = FieldValue::text("06/06/2019");
    r[2] = FieldValue::text("08:30:15");
    r[3] = FieldValue::text("jperez");
    r[4] = FieldValue::text("ABC1234  ");
    r[5] = FieldValue::text("F01");
    r[6] = FieldValue::text(description);
    for (int c = 7; c < kGridColumnCount; ++c)
        r[static_cast<std::size_t>(c)] = FieldValue::number(measurement);
    return r;
}
