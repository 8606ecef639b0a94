// Fills a workbook through the workbook backend with the calls and values an export
// makes, writes it, and prints the path of the file instead of opening it.
#include "workbookautomation.h"

#include <QApplication>

#include <cstdio>
#include <iostream>

namespace {

class PrintingViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    void open(const std::string& path) override { std::cout << path << std::endl; }
};

using Object = std::shared_ptr<AutomationObject>;

AutoValue whole(std::int32_t n) { return AutoValue(std::in_place_type<std::int32_t>, n); }

Object cell(AutomationObject& sheet, int row, int column)
{
    return objectOf(sheet.get("Cells", {whole(row), whole(column)}), "Cells");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        const auto connector = makeWorkbookAutomation(std::make_shared<PrintingViewer>());
        Object application = connector->create("Excel.Application").object;
        objectOf(application->get("Workbooks"), "Workbooks")->get("Add");
        Object sheet = objectOf(application->get("ActiveSheet"), "ActiveSheet");
        const auto wholeSheetFont = [&] {
            return objectOf(objectOf(sheet->get("Cells"), "Cells")->get("Font"), "Font");
        };
        wholeSheetFont()->put("Name", std::string("Arial"));
        wholeSheetFont()->put("Size", whole(10));

        const char* headers[] = {"Nº ingreso", "Fecha", "Hora", "Descripción", "med1", ""};
        for (int j = 1; j <= 6; ++j) {
            cell(*sheet, 4, j)->put("Value", std::string(headers[j - 1]));
            objectOf(cell(*sheet, 4, j)->get("Font"), "Font")->put("Bold", true);
        }
        const std::vector<std::vector<AutoValue>> rows = {
            {whole(12345), std::string("01/02/2024"), std::string("08:30"),
             std::string("Cemento portland de alta resistencia inicial"), 1234.5, 0.5},
            {whole(7), std::string("  /  /"), std::string(""), std::string("Ñandú"), 999999.999, -12.5},
        };
        int r = 6;
        for (const auto& row : rows) {
            for (std::size_t j = 0; j < row.size(); ++j)
                cell(*sheet, r, static_cast<int>(j) + 1)->put("Value", row[j]);
            ++r;
        }
        for (int j = 1; j <= 7; ++j)
            objectOf(sheet->get("Columns", {whole(j)}), "Columns")->get("AutoFit");
        cell(*sheet, 1, 1)->put("Value", std::string("Título"));
        objectOf(cell(*sheet, 1, 1)->get("Font"), "Font")->put("Bold", true);
        cell(*sheet, 1, 1)->get("Select");
        application->put("Visible", true);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}
