#pragma once

#include <array>
#include <optional>
#include <string_view>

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
inline constexpr int kMeasurementCount = 9;

// Measurement n, from 1 to 9.
constexpr GridColumn measurementColumn(int n)
{
    return static_cast<GridColumn>(static_cast<int>(GridColumn::Med1) + n - 1);
}
// The measurement a column shows, from 1 to 9; none for the columns before them.
constexpr std::optional<int> measurementOf(GridColumn column)
{
    const int n = static_cast<int>(column) - static_cast<int>(GridColumn::Med1) + 1;
    return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

// The display format of a column: a number template ("9" digit places, "," group
// marks, at most one "." before the decimal places; shown with "." grouping and ","
// before the decimals, as the laboratory writes numbers) or a run of "X" that keeps that
// many characters of a text.
struct CellPicture {
    enum class Type { Numeric, Character };
    Type type;
    std::string_view mask;

    // The places after a number template's ".": its last few places, counted from the right.
    constexpr int decimals() const
    {
        const std::size_t point = mask.rfind('.');
        return type != Type::Numeric || point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
    }
};

enum class ColumnAlignment { Left, Right };

// Everything the grid, its pictures, the search and the export know of one column.
struct ColumnDefinition {
    GridColumn column;
    std::string_view header;  // at start, UTF-8
    int width;                // pixels at start
    ColumnAlignment alignment;
    CellPicture picture;
    // The field of the result query that fills it, as the select list names it (with its
    // table where the join needs one).
    std::string_view field;

    // The field's name as the server reports it in the reply: without its table.
    constexpr std::string_view reportedName() const
    {
        const std::size_t dot = field.find('.');
        return dot == std::string_view::npos ? field : field.substr(dot + 1);
    }
};

namespace gridcolumns_detail {
constexpr std::string_view kXs = "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
constexpr CellPicture characters(std::size_t n) { return {CellPicture::Type::Character, kXs.substr(0, n)}; }
constexpr CellPicture numeric(std::string_view mask) { return {CellPicture::Type::Numeric, mask}; }
constexpr CellPicture kMeasurement = numeric("999,999.999");
constexpr ColumnAlignment L = ColumnAlignment::Left;
constexpr ColumnAlignment R = ColumnAlignment::Right;
}  // namespace gridcolumns_detail

inline constexpr std::array<ColumnDefinition, kGridColumnCount> kGridColumns = [] {
    using namespace gridcolumns_detail;
    using C = GridColumn;
    return std::array<ColumnDefinition, kGridColumnCount>{{
        {C::NIngreso, "Nº ingreso", 75, R, numeric("999,999,999"), "n_ingreso"},
        {C::Fecha, "Fecha", 85, L, characters(10), "fecha"},
        {C::Hora, "Hora", 55, L, characters(5), "hora"},
        {C::Usuario, "Usuario", 80, L, characters(15), "usuario"},
        {C::Codigo, "Código", 95, L, characters(9), "i.codi_prod"},
        {C::Formula, "Formula", 45, L, characters(3), "i.codi_form"},
        {C::Descripcion, "Descripción", 180, L, characters(50), "p.desc_prod"},
        {C::Med1, "med1", 120, R, kMeasurement, "medicion_1"},
        {C::Med2, "med2", 120, R, kMeasurement, "medicion_2"},
        {C::Med3, "med3", 120, R, kMeasurement, "medicion_3"},
        {C::Med4, "med4", 120, R, kMeasurement, "medicion_4"},
        {C::Med5, "med5", 120, R, kMeasurement, "medicion_5"},
        {C::Med6, "med6", 120, R, kMeasurement, "medicion_6"},
        {C::Med7, "med7", 120, R, kMeasurement, "medicion_7"},
        {C::Med8, "med8", 120, R, kMeasurement, "medicion_8"},
        {C::Med9, "med9", 120, R, kMeasurement, "medicion_9"},
    }};
}();

constexpr const ColumnDefinition& columnDefinition(GridColumn column)
{
    return kGridColumns[static_cast<std::size_t>(column) - 1];
}

static_assert(
    [] {
        for (std::size_t i = 0; i < kGridColumns.size(); ++i)
            if (static_cast<std::size_t>(kGridColumns[i].column) != i + 1)
                return false;
        return true;
    }(),
    "kGridColumns lists the columns in their order");
