/*
 * Exports the grid by driving a spreadsheet's object model through late-bound names. toExcel
 * creates the application, adds a workbook, fills the active sheet cell by cell, fits the columns
 * and only then makes the application visible. The small helpers wrap the get and put calls, so
 * the same sequence runs against whichever connector is set.
 */
#include "automation.h"
#include "exportrange.h"
#include "failurecode.h"
#include "gridensayos.h"
#include "messagebox.h"
#include "waitcursor.h"

#include <cmath>

namespace {

using Object = std::shared_ptr<AutomationObject>;

// Names the int32 alternative outright, so no conversion can pick another numeric one.
AutoValue number(std::int32_t n) { return AutoValue(std::in_place_type<std::int32_t>, n); }

Object member(AutomationObject& from, const std::string& name, const std::vector<AutoValue>& arguments = {})
{
    return objectOf(from.get(name, arguments), name);
}

Object cellAt(AutomationObject& sheet, int row, int column)
{
    return member(sheet, "Cells", {number(row), number(column)});
}

void setBold(AutomationObject& cell)
{
    member(cell, "Font")->put("Bold", true);
}

// The entry number goes over as a whole number (nine digits at most, so it fits), the
// measurements with their decimals; a cell the grid gives back as text (asterisks) stays text.
AutoValue cellValue(const FieldValue& value, int column)
{
    if (value.kind() == FieldValue::Kind::Text)
        return value.asText();
    // lround comes before the cast because a cast alone would truncate: 41.9999 becomes 42, not
    // 41.
    if (column == static_cast<int>(GridColumn::NIngreso))
        return number(static_cast<std::int32_t>(std::lround(value.asNumber())));
    return value.asNumber();
}

} // namespace

void GridEnsayos::toExcel(const ToExcelArguments& arguments)
{
    const ExportRange range = settleExportRange(arguments, itemCount(), value());
    // A connector set on the grid takes precedence over the platform's default.
    const std::shared_ptr<AutomationConnector> connector = automation_ ? automation_ : makeDefaultAutomation("");

    AutomationCreation created = connector->create(kSpreadsheetClass);
    if (!created.object) {
        msgStop(QString::fromStdString("Error: MS Excel not available. [" + errorText(created.failure) + "]"));
        return;
    }
    Object application = std::move(created.object);
    // Copying a large grid takes a while; the spreadsheet takes over once it is visible.
    WaitCursor wait;

    // Add must come first: it makes the new workbook's sheet the active one, which the next line
    // fetches.
    member(*application, "Workbooks")->get("Add");
    Object sheet = member(*application, "ActiveSheet");
    member(*member(*sheet, "Cells"), "Font")->put("Name", std::string("Arial"));
    member(*member(*sheet, "Cells"), "Font")->put("Size", number(10));

    const std::vector<int> order = columnOrder();
    const int columns = range.lastColumn - range.firstColumn + 1;
    for (int j = 1; j <= columns; ++j) {
        // Both firstColumn and j count from 1, hence the 2: with firstColumn 3, j = 1 reads
        // order[2].
        const int column = order.at(static_cast<std::size_t>(range.firstColumn + j - 2));
        cellAt(*sheet, 4, j)->put("Value", header(column).toStdString());
        setBold(*cellAt(*sheet, 4, j));
    }

    // The title takes row 1, the headers row 4 and the data start at row 6, so grid rows 10 to 12
    // land on sheet rows 6 to 8.
    int sheetRow = 6;
    for (int row = range.firstRow; row <= range.lastRow; ++row, ++sheetRow) {
        for (int j = 1; j <= columns; ++j) {
            const int column = order.at(static_cast<std::size_t>(range.firstColumn + j - 2));
            cellAt(*sheet, sheetRow, j)->put("Value", cellValue(*cell(row, column), column));
        }
    }

    // Fitted after the data and before the title, so that a long title does not widen the first
    // column.
    for (int j = 1; j <= columns; ++j)
        member(*sheet, "Columns", {number(j)})->get("AutoFit");

    cellAt(*sheet, 1, 1)->put("Value", range.title.toStdString());
    setBold(*cellAt(*sheet, 1, 1));
    cellAt(*sheet, 1, 1)->get("Select");
    wait.release();
    application->put("Visible", true);

    sheet.reset();
    application.reset();
}
