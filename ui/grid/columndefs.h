/*
 * A fixed table gives each grid column its starting header, width and alignment, and columnDef
 * looks an entry up by column number.
 */
#pragma once

#include "gridcolumns.h"

#include <array>

// What each column starts with: header text, width in pixels and alignment.
struct ColumnDef {
    const char* header;  // UTF-8
    int width;
    bool rightAligned;
};

inline constexpr std::array<ColumnDef, kGridColumnCount> kColumnDefs{{
    {"Nº ingreso", 75, true},
    {"Fecha", 85, false},
    {"Hora", 55, false},
    {"Usuario", 80, false},
    {"Código", 95, false},
    {"Formula", 45, false},
    {"Descripción", 180, false},
    {"med1", 120, true},
    {"med2", 120, true},
    {"med3", 120, true},
    {"med4", 120, true},
    {"med5", 120, true},
    {"med6", 120, true},
    {"med7", 120, true},
    {"med8", 120, true},
    {"med9", 120, true},
}};

// Columns count from 1 and the array from 0, so Fecha (2) reads entry 1, 85 pixels wide. The
// number isn't range-checked.
inline const ColumnDef& columnDef(GridColumn column) { return kColumnDefs[static_cast<int>(column) - 1]; }
