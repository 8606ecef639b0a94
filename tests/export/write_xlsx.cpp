// Exports a small grid into a workbook file through the real xlsx target, in a new folder
// of its own, and prints the path of the file it wrote instead of opening it;
// check_xlsx.py reads it back and removes the folder.
#include "core/sheet/exportsheet.h"
#include "core/sheet/xlsxtarget.h"
#include "sistemas/abm/planilla.h"
#include "tests/support/gridaccess.h"

#include <QApplication>
#include <QTemporaryDir>

#include <iostream>

namespace {

class PrintingViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    Outcome<void, SheetFailure> open(const QString& path) override
    {
        std::cout << path.toStdString() << std::endl;
        return {};
    }
};

std::vector<FieldValue> entry(double n, const char* date, const char* user, const std::string& description,
                              FieldValue med1, FieldValue med2)
{
    std::vector<FieldValue> values = {
        FieldValue::number(n),         FieldValue::text(date),  FieldValue::text("08:30:15"),
        FieldValue::text(user),        FieldValue::text("C-1"), FieldValue::text("F1"),
        FieldValue::text(description), std::move(med1),         std::move(med2)};
    for (int k = 3; k <= 9; ++k)
        values.push_back(FieldValue::number(k));
    return values;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GridEnsayos grid;
    addItem(grid, entry(12345, "01/02/2024", "laboratorio", "Cemento portland de alta resistencia inicial",
                        FieldValue::number(1234.5), FieldValue::number(0.5)));
    addItem(grid, entry(7, "  /  /", "", "Ñandú", FieldValue::number(999999.999), FieldValue::number(-12.5)));
    // Past the picture, never measured, a text no picture makes; texts a workbook
    // cannot hold as they are.
    addItem(grid, entry(8, "02/02/2024", "lote_x0041_",
                        std::string("A\0B\x01"
                                    "C\xff",
                                    6),
                        FieldValue::number(1000000.25), FieldValue()));
    addItem(grid, entry(9, "03/02/2024", "x", "D", FieldValue::text("100,25"), FieldValue::text("12 345")));
    // Texts a spreadsheet would read as a number, a date or a formula.
    std::vector<FieldValue> lookalikes = entry(10, "01/02/2026", "=A1", "0012", FieldValue(), FieldValue());
    lookalikes[4] = FieldValue::text("1-2");
    addItem(grid, lookalikes);
    QTemporaryDir folder;
    folder.setAutoRemove(false);
    XlsxOpener opener({folder.path(), {}}, std::make_shared<PrintingViewer>());
    exportSheet(gridSheet(grid), opener, &grid);
    return 0;
}
