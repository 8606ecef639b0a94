#pragma once

// The 16 columns of the results grid, numbered from 1 as the search and the export count them.
enum class GridColumn : int {
    NIngreso = 1,
    Fecha,
    Hora,
    Usuario,
    Codigo,
    Formula,
    Descripcion,
    Med1,
    Med2,
    Med3,
    Med4,
    Med5,
    Med6,
    Med7,
    Med8,
    Med9,
};

inline constexpr int kGridColumnCount = 16;
