#include "common/programerror.h"
#include "core/sheet/exceltarget.h"
#include "core/sheet/exportsheet.h"
#include "core/sheet/failurecode.h"
#include "core/sheet/xlsxtarget.h"
#include "sistemas/abm/planilla.h"
#include "tests/export/recordingautomation.h"
#include "tests/support/fieldvalue_testing.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"
#include "tests/support/messagecapture.h"
#include "tests/support/progresswatch.h"
#include "ui/grid/gridensayos.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

namespace {

using Sheet = RecordingAutomation::Sheet;

// One grid row as the search hands it over; the measurements are n + k / 1000.
GridRow entry(int n)
{
    GridRow values = assayRow(n, ("Descripción " + std::to_string(n)).c_str());
    // Indexes count from 0 and columns from 1, so index 4 is column 5. The text differs from row
    // to row, which lets a test tell that a row arrived whole and not just its number.
    values[4] = FieldValue::text("C-" + std::to_string(n));
    // The measurements fill columns 8 to 16, each with its own thousandths: entry(1) holds 1.005
    // in column 12, as k is 5 there. A value that lands in the wrong column or row is therefore
    // visible.
    for (int k = 1; k <= kMeasurementCount; ++k)
        values[static_cast<std::size_t>(6 + k)] = FieldValue::number(n + k / 1000.0);
    return values;
}

// Reads a cell as the recorder noted it, with its type in front: i for an integer, d for a double,
// s and quotes for a text. A cell without a value gives "none", which cannot be mistaken for a
// noted value, not even for an empty text.
std::string value(const Sheet& sheet, int row, int column)
{
    const auto found = sheet.values.find({row, column});
    return found == sheet.values.end() ? std::string("none") : found->second;
}

// The calls that open every export, up to and including the sheet font.
std::vector<std::string> openingCalls()
{
    // The order counts, since the whole list is compared: the font is set on all cells of the new
    // sheet before anything is written.
    return {"create Excel.Application",      "Application.Workbooks", "Workbooks.Add",
            "Application.ActiveSheet",       "Sheet.Cells",           "Cells.Font",
            "Cells.Font.Name := s\"Arial\"", "Cells.Font.Size := i10"};
}

std::vector<std::string> callsStartingWith(const std::vector<std::string>& calls, const std::string& start)
{
    std::vector<std::string> out;
    // rfind with position 0 can match only at the very start, so this is a prefix test. The calls
    // keep their order, and "Range(" leaves out the "Sheet.Range(" calls that fetch the range.
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                 [&](const std::string& call) { return call.rfind(start, 0) == 0; });
    return out;
}

class ViewerThatIsNotThere : public WorkbookViewer {
public:
    bool available() const override { return false; }
    Outcome<void, SheetFailure> open(const QString&) override { return {}; }
};

}  // namespace

class TestExportGrid : public QObject {
    Q_OBJECT
    std::unique_ptr<GridEnsayos> grid_;
    // Shared with the opener, which lives only as long as one exportToExcel() call; the recording
    // stays here for the test to read afterwards.
    std::shared_ptr<RecordingAutomation> excel_;

    // Both limits can be made small, so that block borders and the end of the sheet are reached
    // with a handful of rows.
    void exportToExcel(int blockRows = ExcelOpener::kBlockRows, int mostDataRows = kMostDataRows)
    {
        ExcelOpener opener(excel_, blockRows);
        exportSheet(gridSheet(*grid_), opener, grid_.get(), mostDataRows);
    }
    // Rows are numbered from 1, so without a selection entry n ends up in sheet row n + 5.
    void addEntries(int count) { addItems(*grid_, count, entry); }

private slots:
    void init()
    {
        grid_ = std::make_unique<GridEnsayos>();
        excel_ = std::make_shared<RecordingAutomation>();
    }
    void cleanup()
    {
        grid_.reset();
        excel_.reset();
    }

    void emptyGridGivesHeadersAndTitleOnly()
    {
        MessageCapture messages;
        exportToExcel();

        // The log is compared as a whole, so an extra call, a missing one or a changed order fails
        // the test. With no rows there is no range below row 4.
        std::vector<std::string> expected = openingCalls();
        for (const char* call :
             {"Sheet.Range(s\"A4:P4\")", "Range(A4:P4).NumberFormat := s\"@\"", "Range(A4:P4).Value := table 1x16",
              "Range(A4:P4).Font", "Range(A4:P4).Font.Bold := true"})
            expected.push_back(call);
        // Fitting comes after the header text is in place, because AutoFit measures what the
        // columns hold at that moment.
        for (int j = 1; j <= 16; ++j) {
            expected.push_back("Sheet.Columns(i" + std::to_string(j) + ")");
            expected.push_back("Columns(" + std::to_string(j) + ").AutoFit");
        }
        // The title is written even when empty, and A1 is selected before Excel becomes visible.
        // The two releases come last, the sheet before the application it belongs to.
        for (const char* call :
             {"Sheet.Cells(i1,i1)", "Cells(1,1).Value := s\"\"", "Cells(1,1).Font", "Cells(1,1).Font.Bold := true",
              "Cells(1,1).Select", "Application.Visible := true", "release Sheet", "release Application"})
            expected.push_back(call);
        QCOMPARE(excel_->calls, expected);

        const Sheet& sheet = excel_->sheet;
        QCOMPARE(value(sheet, 4, 1), std::string("s\"Nº ingreso\""));
        QCOMPARE(value(sheet, 4, 7), std::string("s\"Descripción\""));
        QCOMPARE(value(sheet, 4, 16), std::string("s\"med9\""));
        // Only the 16 headers count as values, the empty title does not. Bold has 17 cells,
        // because the title cell is formatted all the same.
        QCOMPARE(sheet.values.size(), std::size_t(16));
        QCOMPARE(sheet.bold.size(), std::size_t(17));
        QVERIFY(sheet.bold.count({1, 1}));
        QCOMPARE(sheet.fontName, std::string("Arial"));
        QCOMPARE(sheet.selected, std::make_pair(1, 1));
        QVERIFY(sheet.visible);
        QVERIFY(messages.shown.isEmpty());
    }

    // Whole rows, a block to a Range.Value assignment, the last block as long as what is left.
    void rowsGoInBlocksOfWholeRows()
    {
        // Seven rows in blocks of three make 3 + 3 + 1: sheet rows 6 to 8, 9 to 11 and 12 alone.
        // In each block the text columns B to G are formatted before the values of A to P are
        // assigned, as the format must be there when the text arrives.
        addEntries(7);
        exportToExcel(3);
        QCOMPARE(
            callsStartingWith(excel_->calls, "Range("),
            (std::vector<std::string>{"Range(A4:P4).NumberFormat := s\"@\"", "Range(A4:P4).Value := table 1x16",
                                      "Range(A4:P4).Font", "Range(A4:P4).Font.Bold := true",
                                      "Range(B6:G8).NumberFormat := s\"@\"", "Range(A6:P8).Value := table 3x16",
                                      "Range(B9:G11).NumberFormat := s\"@\"", "Range(A9:P11).Value := table 3x16",
                                      "Range(B12:G12).NumberFormat := s\"@\"", "Range(A12:P12).Value := table 1x16"}));
        for (int r = 6; r <= 12; ++r)
            QCOMPARE(value(excel_->sheet, r, 1), "i" + std::to_string(r - 5));
        // The last block must not be padded to full length; a fourth value row would show up here.
        QCOMPARE(value(excel_->sheet, 13, 1), std::string("none"));
    }

    // The calls to the spreadsheet grow with the blocks, not with the cells.
    void callsDoNotGrowWithTheCells()
    {
        addEntries(10);
        exportToExcel();
        const std::size_t fewRows = excel_->calls.size();
        // The second export needs an empty grid and an empty log, so the fixture is rebuilt by
        // hand in the middle of the test. Qt's own cleanup() afterwards only resets the pointers
        // again.
        cleanup();
        init();
        addEntries(2500);
        exportToExcel();
        // Ten rows fit in one block and 2500 take three. Each of the two further blocks costs four
        // calls: fetching the text range and formatting it, fetching the whole range and assigning
        // it. A larger or smaller default block size changes the factor 2.
        QCOMPARE(excel_->calls.size(), fewRows + 2 * 4);
    }

    // With row 5 of 20 selected, entries 5 to 20 are copied, 16 rows. They still begin at sheet
    // row 6, so row r holds entry r - 1, and the rows on either side stay empty.
    void exportsFromTheSelectedRow()
    {
        addEntries(20);
        selectRow(*grid_, 5);
        exportToExcel();
        const Sheet& sheet = excel_->sheet;
        for (int r = 6; r <= 21; ++r) {
            QCOMPARE(value(sheet, r, 1), "i" + std::to_string(r - 1));
            QCOMPARE(value(sheet, r, 5), "s\"C-" + std::to_string(r - 1) + "\"");
        }
        QCOMPARE(value(sheet, 5, 1), std::string("none"));
        QCOMPARE(value(sheet, 22, 1), std::string("none"));
    }

    void followsTheColumnsOnScreen()
    {
        addItem(*grid_, entry(3));
        QHeaderView* header = gridView(*grid_)->horizontalHeader();
        // Sections count from 0, so section 6 is column 7, the description. Moved to the front it
        // pushes columns 1 to 6 one place to the right, while the measurements from column 8 on
        // stay where they are.
        header->moveSection(header->visualIndex(6), 0);
        exportToExcel();
        const Sheet& sheet = excel_->sheet;
        QCOMPARE(value(sheet, 4, 1), std::string("s\"Descripción\""));
        QCOMPARE(value(sheet, 4, 2), std::string("s\"Nº ingreso\""));
        QCOMPARE(value(sheet, 4, 8), std::string("s\"med1\""));
        QCOMPARE(value(sheet, 6, 1), std::string("s\"Descripción 3\""));
        QCOMPARE(value(sheet, 6, 2), std::string("i3"));
        QCOMPARE(value(sheet, 6, 7), std::string("s\"F01\""));
    }

    // Excel reads a text as if typed unless its cell is formatted as text first: every
    // text of a text column and of the header row arrives in a cell formatted "@", the
    // columns of numbers keep Excel's own format, and each run of text columns after a
    // drag is one range.
    void textsStayTexts_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("product code with leading zeros") << 5 << "0012";
        QTest::newRow("a code that looks like a date") << 5 << "1-2";
        QTest::newRow("a date text, read by the regional settings") << 2 << "01/02/2026";
        QTest::newRow("a description that looks like a formula") << 7 << "=A1";
        QTest::newRow("a user that looks like a number") << 4 << "1E5";
        QTest::newRow("a measurement that came as text") << 8 << "100,25";
    }
    void textsStayTexts()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        GridRow row = entry(1);
        // Any column can be handed a text, even a measurement column; that is how the last data
        // row gets its text into a column of numbers.
        row[static_cast<std::size_t>(column - 1)] = FieldValue::text(text.toStdString());
        addItem(*grid_, row);
        addEntries(2);
        // A header that could be read as a date, so the header row is put to the same test as the
        // data. Column 8 keeps its place in the drag below, hence the check at row 4, column 8.
        grid_->header(8, QStringLiteral("1/2"));
        QHeaderView* header = gridView(*grid_)->horizontalHeader();
        header->moveSection(header->visualIndex(6), 0);  // Descripción first: two runs of texts
        // Three rows in blocks of two give the sheet rows 6 to 7 and 8, so the formats are checked
        // across a block border as well.
        exportToExcel(2);

        const Sheet& sheet = excel_->sheet;
        const std::vector<int> order = grid_->columnOrder();
        // The drag makes the order 7, 1, 2 and so on, so a grid column has to be looked up to find
        // its place on the sheet: column 5 is at index 5 and therefore in sheet column 6, and
        // column 7 is in sheet column 1.
        const int sheetColumn = static_cast<int>(std::find(order.begin(), order.end(), column) - order.begin()) + 1;
        QCOMPARE(value(sheet, 6, sheetColumn), "s\"" + text.toStdString() + "\"");
        QCOMPARE(value(sheet, 4, 8), std::string("s\"1/2\""));
        QCOMPARE(sheet.textsReadAsTyped, (std::set<std::pair<int, int>>{}));
        for (int c = 1; c <= kGridColumnCount; ++c) {
            // The kind of a column comes from its definition, looked up through the order on
            // screen, since position c on the sheet is no longer grid column c.
            const bool isText =
                columnDefinition(static_cast<GridColumn>(order[static_cast<std::size_t>(c - 1)])).picture.type ==
                CellPicture::Type::Character;
            QVERIFY(sheet.numberFormats.count({4, c}));
            for (int r = 6; r <= 8; ++r) {
                const bool holdsText = value(sheet, r, c).rfind("s\"", 0) == 0;
                // A cell carries the text format if its column is one of texts or if it holds a
                // text itself. So "100,25" in column 8 is formatted in row 6 alone, and the
                // numbers below it keep Excel's own format.
                QVERIFY2(sheet.numberFormats.count({r, c}) == (isText || holdsText ? 1U : 0U),
                         qPrintable(QStringLiteral("row %1, column %2").arg(r).arg(c)));
            }
        }
        // Column A is the description and B the entry number, so the texts form the runs A and C
        // to G. Each run is formatted with a single call per block, not one per column.
        QCOMPARE(callsStartingWith(excel_->calls, "Range(C6:").size(), std::size_t(1));
        QCOMPARE(callsStartingWith(excel_->calls, "Range(A6:A7).NumberFormat").size(), std::size_t(1));
    }

    // What each kind of cell goes over as; nothing the grid could not show is made up.
    void cellValues_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<FieldValue>("handedIn");
        QTest::addColumn<QString>("inSheet");
        QTest::newRow("entry number, whole") << 1 << FieldValue::number(12345) << "i12345";
        // 12345678901 is above 2147483647, the largest 32-bit integer, so it goes over as a double
        // instead of being cut.
        QTest::newRow("entry number too large for 32 bits") << 1 << FieldValue::number(12345678901.0) << "d12345678901";
        QTest::newRow("measurement with decimals") << 8 << FieldValue::number(1234.5) << "d1234.5";
        // The picture decides the decimals: 12.3456 arrives as 12.346, what the user sees in the
        // grid. The row after next is the exception, where the number does not fit the picture and
        // is sent unrounded.
        QTest::newRow("measurement as shown, rounded") << 8 << FieldValue::number(12.3456) << "d12.346";
        QTest::newRow("negative measurement") << 8 << FieldValue::number(-12.5) << "d-12.5";
        QTest::newRow("measurement past its picture: the number the server sent")
            << 8 << FieldValue::number(1000000.25) << "d1000000.25";
        // NULL and zero must stay apart: the first leaves the cell empty, the second writes a 0.
        QTest::newRow("NULL measurement: an empty cell") << 8 << FieldValue() << "none";
        QTest::newRow("zero measurement") << 8 << FieldValue::number(0) << "d0";
        QTest::newRow("text no picture makes stays that text") << 8 << FieldValue::text("100,25") << "s\"100,25\"";
        QTest::newRow("grouped text stays that text") << 8 << FieldValue::text("12 345") << "s\"12 345\"";
        QTest::newRow("a number no double holds stays that text") << 8 << FieldValue::text("1e400") << "s\"1e400\"";
        QTest::newRow("time cut to its picture") << 3 << FieldValue::text("08:30:15") << "s\"08:30\"";
        // An empty date is not an empty text: the slashes stay, and only the blanks after the last
        // one are dropped.
        QTest::newRow("empty date") << 2 << FieldValue::text("  /  /    ") << "s\"  /  /\"";
        QTest::newRow("empty text: an empty cell") << 4 << FieldValue::text("") << "none";
        // The literal is split because B is a hexadecimal digit and would otherwise be taken as
        // part of the \xff escape.
        QTest::newRow("invalid UTF-8 replaced") << 7
                                                << FieldValue::text("A\xff"
                                                                    "B")
                                                << "s\"A\uFFFDB\"";
        // The length 5 is given because the text contains a zero byte, at which a plain literal
        // would end after the A. The split before C keeps that letter out of the \x01 escape.
        QTest::newRow("control characters dropped") << 7
                                                    << FieldValue::text(std::string("A\0B\x01"
                                                                                    "C",
                                                                                    5))
                                                    << "s\"ABC\"";
    }
    void cellValues()
    {
        QFETCH(int, column);
        QFETCH(FieldValue, handedIn);
        QFETCH(QString, inSheet);
        GridRow row = entry(1);
        row[static_cast<std::size_t>(column - 1)] = handedIn;
        addItem(*grid_, row);
        exportToExcel();
        QCOMPARE(QString::fromStdString(value(excel_->sheet, 6, column)), inSheet);
    }

    // Hiding a column on screen does not take it out of the export. Its header cell is bold but
    // empty, its value 1.005 is still written, and the columns after it do not move up.
    void hiddenColumnKeepsItsPlace()
    {
        addItem(*grid_, entry(1));
        grid_->header(12, QString());
        grid_->columnHide(12);
        exportToExcel();
        QCOMPARE(value(excel_->sheet, 4, 12), std::string("none"));
        QVERIFY(excel_->sheet.bold.count({4, 12}));
        QCOMPARE(value(excel_->sheet, 6, 12), std::string("d1.005"));
    }

    void busyCursorWhileCopying()
    {
        addEntries(3);
        exportToExcel();
        // From Excel's start to the hand-over, when the export lets go of it.
        const std::vector<std::string>& waiting = excel_->callsUnderBusyCursor;
        QCOMPARE(waiting, excel_->calls);
        QCOMPARE(waiting.front(), std::string("create Excel.Application"));
        QCOMPARE(waiting.back(), std::string("release Application"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Excel's objects answer only in the apartment they were made in: every call, from
    // the start to the last release, comes from the one thread that entered it, which is
    // not the GUI thread, and the thread leaves it only after that last release; whether
    // the copy ends, is cancelled or a call fails.
    void everyCallComesFromItsApartmentOffTheGuiThread_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("failing");
        QTest::newRow("a complete copy") << 2500 << false << false;
        QTest::newRow("a cancelled copy") << 20000 << true << false;
        QTest::newRow("a call that fails") << 10 << false << true;
    }
    void everyCallComesFromItsApartmentOffTheGuiThread()
    {
        QFETCH(int, rows);
        QFETCH(bool, cancelled);
        QFETCH(bool, failing);
        addEntries(rows);
        if (cancelled)
            excel_->blockMilliseconds = 100;
        if (failing)
            excel_->failingMember = "Value";
        MessageCapture messages;
        std::optional<CancelAtProgress> cancel;
        if (cancelled)
            cancel.emplace();
        try {
            exportToExcel();
            QVERIFY(!failing);
        } catch (const ProgramError&) {
            QVERIFY(failing);
        }
        QVERIFY(!cancel || cancel->pressed());
        const RecordingAutomation::Apartment& apartment = excel_->apartment;
        QVERIFY(apartment.thread);
        QVERIFY(*apartment.thread != std::this_thread::get_id());
        for (std::size_t i = 0; i < excel_->calls.size(); ++i)
            QVERIFY2(excel_->callThreads[i] == *apartment.thread, excel_->calls[i].c_str());
        QCOMPARE(excel_->calls.back(), std::string("release Application"));
        QCOMPARE(apartment.leftAfter, std::optional(excel_->calls.size()));
    }

    // "Cancelar" at the progress window: the workbook being filled is closed unsaved and
    // the Excel the export started ends, so no invisible Excel stays behind; it is never
    // shown, and nothing is said.
    void aCancelledCopyLeavesNoExcelBehind()
    {
        addEntries(20000);
        excel_->blockMilliseconds = 100;
        MessageCapture messages;
        // Has to exist before the export starts, because exportToExcel() returns only when the
        // copy has ended and the button could not be pressed afterwards.
        const CancelAtProgress cancel;
        exportToExcel();
        QVERIFY(cancel.pressed());
        QCOMPARE(messages.texts(), QStringList());
        const std::vector<std::string>& calls = excel_->calls;
        QVERIFY(std::find(calls.begin(), calls.end(), "Application.Visible := true") == calls.end());
        // Order matters here too: the workbook is closed without saving before Quit, so that Excel
        // has nothing left to ask about, and the objects are released last.
        const std::vector<std::string> last(calls.end() - 4, calls.end());
        QCOMPARE(last, (std::vector<std::string>{"Workbook.Close(false)", "Application.Quit", "release Sheet",
                                                 "release Application"}));
        // The header row accounts for four of these calls and each block adds one, so fewer than
        // 20 means at most 15 blocks were written and the copy stopped before its end.
        QVERIFY(callsStartingWith(calls, "Range(A").size() < 20);
    }

    // With room for five data rows, entries 1 to 5 fill sheet rows 6 to 10 and three are left out.
    // The export still succeeds and shows the sheet; the user is told both counts, and the grid
    // keeps its eight rows.
    void rowsPastTheSheetAreCountedNotLost()
    {
        addEntries(8);
        MessageCapture messages;
        exportToExcel(ExcelOpener::kBlockRows, 5);
        QCOMPARE(value(excel_->sheet, 10, 1), std::string("i5"));
        QCOMPARE(value(excel_->sheet, 11, 1), std::string("none"));
        QVERIFY(excel_->sheet.visible);
        QCOMPARE(messages.texts(),
                 QStringList{"Una hoja de cálculo admite 5 filas de datos: se copiaron 5 y quedaron fuera 3."});
        QCOMPARE(messages.shown.first().icon, MessageIcon::Information);
        QCOMPARE(grid_->itemCount(), 8);
    }

    // The count of rows written reaches the progress now and then, and the last one always.
    void rowsWrittenAreToldNowAndThen_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("mostDataRows");
        QTest::addColumn<QList<int>>("told");
        QTest::newRow("empty grid") << 0 << kMostDataRows << QList<int>{};
        QTest::newRow("one row") << 1 << kMostDataRows << QList<int>{1};
        QTest::newRow("a round count") << 2048 << kMostDataRows << QList<int>{1024, 2048};
        QTest::newRow("one row past it") << 2049 << kMostDataRows << QList<int>{1024, 2048, 2049};
        QTest::newRow("rows past the sheet") << 1500 << 1100 << QList<int>{1024, 1100};
    }
    void rowsWrittenAreToldNowAndThen()
    {
        QFETCH(int, rows);
        QFETCH(int, mostDataRows);
        QFETCH(QList<int>, told);
        addEntries(rows);
        ExcelOpener opener(excel_);
        Outcome<std::unique_ptr<SheetTarget>, SheetFailure> target = opener.open();
        QVERIFY(target);
        const Cancellation never;
        QList<int> counts;
        QVERIFY(copySheet(gridSheet(*grid_), **target, never, mostDataRows, [&](int written) { counts << written; }));
        QCOMPARE(counts, told);
    }

    void notAvailable_data()
    {
        QTest::addColumn<quint32>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("class not registered")
            << quint32(0x80040154) << "Error: MS Excel not available. [REGDB_E_CLASSNOTREG]";
        QTest::newRow("code without a name") << quint32(0x80080005) << "Error: MS Excel not available. [0x80080005]";
        QTest::newRow("no class of that name")
            << quint32(0x800401F3) << "Error: MS Excel not available. [CO_E_CLASSSTRING]";
    }
    void notAvailable()
    {
        QFETCH(quint32, failure);
        QFETCH(QString, message);
        addItem(*grid_, entry(1));
        // Replaces the recorder from init() with one whose creation fails with the given code.
        // Creation is then the only call in the log: nothing was obtained, so there is nothing to
        // release.
        excel_ = std::make_shared<RecordingAutomation>(failure);
        MessageCapture messages;
        exportToExcel();
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.shown.first().icon, MessageIcon::Stop);
        QCOMPARE(excel_->calls, std::vector<std::string>{"create Excel.Application"});
        QCOMPARE(grid_->itemCount(), 1);
    }

    // The xlsx route reports a missing program in the same words as the Excel route, so users see
    // one message whichever opener is in use.
    void noSpreadsheetProgramIsNotAvailableToo()
    {
        addItem(*grid_, entry(1));
        XlsxOpener opener({}, std::make_shared<ViewerThatIsNotThere>());
        MessageCapture messages;
        exportSheet(gridSheet(*grid_), opener, grid_.get());
        QCOMPARE(messages.texts(), QStringList{"Error: MS Excel not available. [CO_E_CLASSSTRING]"});
    }

    void laterFailureIsAProgramError()
    {
        addItem(*grid_, entry(1));
        // Creating Excel succeeds and the first assignment of a Value fails, so this is no longer
        // the "not available" case. The error leaves exportSheet() as an exception that names the
        // failing member, no message is shown on the way, and the busy cursor is taken down while
        // the stack unwinds.
        excel_->failingMember = "Value";
        MessageCapture messages;
        try {
            exportToExcel();
            QFAIL("the failure was swallowed");
        } catch (const ProgramError& e) {
            QCOMPARE(QString::fromStdString(e.subsystem()), QStringLiteral("WINOLE"));
            QVERIFY2(QString::fromUtf8(e.what()).startsWith("Value: "), e.what());
        }
        QVERIFY(messages.shown.isEmpty());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // Failure codes without a name show as their number; no failure shows nothing.
    void unnamedFailureCodes_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint32(0) << QString();
        // Its neighbours 0x8002000A and 0x8002000C do have names, so a lookup by range instead of
        // by exact code would fail here. Unnamed codes are written with eight lower-case digits,
        // zeros in front included.
        QTest::newRow("DISP_E_BADINDEX, next to named ones") << quint32(0x8002000B) << QStringLiteral("0x8002000b");
        QTest::newRow("E_FAIL") << quint32(0x80004005) << QStringLiteral("0x80004005");
        QTest::newRow("small") << quint32(1) << QStringLiteral("0x00000001");
    }
    void unnamedFailureCodes()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(hresultName(code)), text);
    }

    // "Planilla" copies from the selected row, the first one without a selection, to the last.
    void theSheetStartsAtTheSelectedRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("empty grid") << 0 << 0 << 0 << 0;
        QTest::newRow("no selection") << 20 << 0 << 0 << 20;
        // Selections count from 1 with 0 for none, whereas firstRow counts from 0: row 5 selected
        // gives firstRow 4 and 20 - 4 = 16 rows.
        QTest::newRow("row 5 selected") << 20 << 5 << 4 << 16;
        QTest::newRow("the last row selected") << 20 << 20 << 19 << 1;
    }
    void theSheetStartsAtTheSelectedRow()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        QFETCH(int, firstRow);
        QFETCH(int, rowCount);
        addEntries(rows);
        selectRow(*grid_, selected);
        const ExportSheet sheet = gridSheet(*grid_);
        QCOMPARE(sheet.firstRow, firstRow);
        QCOMPARE(sheet.rowCount, rowCount);
        QCOMPARE(sheet.columns.size(), std::size_t(kGridColumnCount));
    }

    // Column letters have no digit for zero, so Z is followed by AA and plain base 26 would go
    // wrong at 26. XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column of an xlsx sheet.
    void columnLettersGoOnPastZ_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("16") << 16 << "P";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("16384") << 16384 << "XFD";
    }
    void columnLettersGoOnPastZ()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(QString::fromStdString(columnLetters(column)), letters);
    }
};

QTEST_MAIN(TestExportGrid)
#include "test_exportgrid.moc"
