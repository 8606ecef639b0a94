// Exports a small grid through the workbook backend and prints the path of the file
// it wrote instead of opening it.
#include "gridensayos.h"
#include "workbookautomation.h"

#include <QApplication>

#include <iostream>

namespace {

class PrintingViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    void open(const std::string& path) override { std::cout << path << std::endl; }
};

std::vector<FieldValue> entry(double n, const char* date, const char* user, const char* description,
                              double med1, double med2)
{
    std::vector<FieldValue> values = {FieldValue::number(n),           FieldValue::text(date),
                                      FieldValue::text("08:30:15"),     FieldValue::text(user),
                                      FieldValue::text("C-1"),          FieldValue::text("F1"),
                                      FieldValue::text(description),    FieldValue::number(med1),
                                      FieldValue::number(med2)};
    for (int k = 3; k <= 9; ++k)
        values.push_back(FieldValue::number(k));
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        GridEnsayos grid;
        grid.addItem(entry(12345, "01/02/2024", "laboratorio", "Cemento portland de alta resistencia inicial",
                           1234.5, 0.5));
        grid.addItem(entry(7, "  /  /", "", "Ñandú", 999999.999, -12.5));
        grid.setAutomation(makeWorkbookAutomation(std::make_shared<PrintingViewer>()));
        ToExcelArguments arguments;
        arguments.title = QStringLiteral("Título");
        grid.toExcel(arguments);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
