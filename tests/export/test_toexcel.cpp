/*
 * Exports a grid through a recorder that takes the place of the spreadsheet program, then compares
 * the recorded calls and cell contents with what the grid held. Before each test a new grid and a
 * new recorder are joined; the test fills the grid, calls toExcel and reads the recorder. In the
 * sheet, A1 holds the title, row 4 the headers and the rows from 6 on the data. The tests of
 * failure replace the recorder with a connector that cannot create the application or cannot store
 * a cell.
 */
#include "failurecode.h"
#include "gridensayos.h"
#include "messagebox.h"
#include "recordingautomation.h"
#include "workbookautomation.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <algorithm>

namespace {

using Sheet = RecordingAutomation::Sheet;

// One grid row as the search hands it over; the measurements are n + k / 1000.
std::vector<FieldValue> entry(int n)
{
    // Seven descriptive fields and nine measurements make the 16 columns. Index i of this vector
    // lands in sheet column i + 1 while the columns are in their first order.
    std::vector<FieldValue> values = {
        FieldValue::number(n),
        FieldValue::text("01/02/2024"),
        FieldValue::text("08:30:15"),
        FieldValue::text("laboratorio"),
        FieldValue::text("C-" + std::to_string(n)),
        FieldValue::text("F1"),
        FieldValue::text("Descripción " + std::to_string(n)),
    };
    for (int k = 1; k <= 9; ++k)
        values.push_back(FieldValue::number(n + k / 1000.0));
    return values;
}

// Gives a cell in the recorder's notation, such as i5, d0.5 or s"F1". A cell that was not written
// gives a bare "none", which differs from the text "none", since texts carry the s and quotes.
std::string value(const Sheet& sheet, int row, int column)
{
    const auto found = sheet.values.find({row, column});
    return found == sheet.values.end() ? std::string("none") : describeValue(found->second);
}

// The calls that open every export, up to and including the sheet font.
std::vector<std::string> openingCalls()
{
    // Cells and Font are fetched again for each property. The whole call list is compared, so
    // fetching them once and reusing them would fail the test too.
    return {"create Excel.Application", "Application.Workbooks", "Workbooks.Add", "Application.ActiveSheet",
            "Sheet.Cells", "Cells.Font", "Cells.Font.Name := s\"Arial\"", "Sheet.Cells", "Cells.Font",
            "Cells.Font.Size := i10"};
}

// Collects message boxes while it lives. The handler holds this object's address, so the
// destructor takes it out before the list is destroyed. Declare it ahead of the call that may show
// a message.
struct Messages {
    Messages()
    {
        setMessageBoxHandler([this](MessageIcon icon, const QString&, const QString& text) {
            shown.push_back({icon, text});
        });
    }
    ~Messages() { setMessageBoxHandler({}); }
    std::vector<std::pair<MessageIcon, QString>> shown;
};

} // namespace

class ToExcelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyGridGivesHeadersAndTitleOnly();
    void exportsFromTheSelectedRow();
    void followsTheColumnsOnScreen();
    void cellValues();
    void waitCursorWhileCopying();
    void notAvailable_data();
    void notAvailable();
    void laterFailureIsAProgramError();

private:
    std::unique_ptr<GridEnsayos> grid_;
    // Shared with the grid, so that the test can still read the calls once the export is over.
    std::shared_ptr<RecordingAutomation> excel_;
};

// QtTest runs this before each test and each data row, so the call list starts out empty.
void ToExcelTest::init()
{
    grid_ = std::make_unique<GridEnsayos>();
    excel_ = std::make_shared<RecordingAutomation>();
    grid_->setAutomation(excel_);
}

void ToExcelTest::cleanup()
{
    grid_.reset();
    excel_.reset();
}

void ToExcelTest::emptyGridGivesHeadersAndTitleOnly()
{
    Messages messages;
    grid_->toExcel();

    std::vector<std::string> expected = openingCalls();
    // Five calls for each header: the cell is fetched once for its value and once more for its
    // font.
    for (int j = 1; j <= 16; ++j) {
        const std::string cell = "Cells(4," + std::to_string(j) + ")";
        const std::string get = "Sheet.Cells(i4,i" + std::to_string(j) + ")";
        expected.push_back(get);
        expected.push_back(cell + ".Value := " + describeValue(grid_->header(j).toStdString()));
        expected.push_back(get);
        expected.push_back(cell + ".Font");
        expected.push_back(cell + ".Font.Bold := true");
    }
    for (int j = 1; j <= 16; ++j) {
        expected.push_back("Sheet.Columns(i" + std::to_string(j) + ")");
        expected.push_back("Columns(" + std::to_string(j) + ").AutoFit");
    }
    // The title is written after the columns are fitted, so its length has no effect on the width
    // of column 1. The sheet is released before the application.
    for (const char* call : {"Sheet.Cells(i1,i1)", "Cells(1,1).Value := s\"\"", "Sheet.Cells(i1,i1)",
                             "Cells(1,1).Font", "Cells(1,1).Font.Bold := true", "Sheet.Cells(i1,i1)",
                             "Cells(1,1).Select", "Application.Visible := true", "release Sheet",
                             "release Application"})
        expected.push_back(call);
    QCOMPARE(excel_->calls, expected);

    const Sheet& sheet = excel_->sheet;
    QCOMPARE(value(sheet, 4, 1), std::string("s\"Nº ingreso\""));
    QCOMPARE(value(sheet, 4, 7), std::string("s\"Descripción\""));
    QCOMPARE(value(sheet, 4, 16), std::string("s\"med9\""));
    QCOMPARE(sheet.values.size(), std::size_t(17));  // the header row and A1
    QCOMPARE(sheet.bold.size(), std::size_t(17));
    QVERIFY(sheet.bold.count({1, 1}));
    QVERIFY(messages.shown.empty());
}

void ToExcelTest::exportsFromTheSelectedRow()
{
    for (int n = 1; n <= 20; ++n)
        grid_->addItem(entry(n));
    // Selects row 5. Rows 5 to 20 are then exported, 16 in all, to sheet rows 6 to 21, so sheet
    // row r holds entry r - 1.
    grid_->value(5);
    grid_->toExcel();

    const Sheet& sheet = excel_->sheet;
    for (int r = 6; r <= 21; ++r) {
        QCOMPARE(value(sheet, r, 1), "i" + std::to_string(r - 1));
        QCOMPARE(value(sheet, r, 5), "s\"C-" + std::to_string(r - 1) + "\"");
    }
    QCOMPARE(value(sheet, 5, 1), std::string("none"));
    QCOMPARE(value(sheet, 22, 1), std::string("none"));
    // 17 cells from the headers and A1, plus 16 rows of 16 columns: 273.
    QCOMPARE(sheet.values.size(), std::size_t(17 + 16 * 16));

    // Row by row, left to right, after the header row and before the column fitting.
    std::vector<std::pair<int, int>> written;
    for (const std::string& call : excel_->calls) {
        int row = 0;
        int column = 0;
        // Fetches begin with "Sheet." and do not match the format; the row test leaves out the
        // title and the headers.
        if (std::sscanf(call.c_str(), "Cells(%d,%d).Value", &row, &column) == 2 && row >= 6)
            written.emplace_back(row, column);
    }
    QCOMPARE(written.size(), std::size_t(16 * 16));
    // Pairs compare by row and then by column, so sorted order means row by row, left to right.
    QVERIFY(std::is_sorted(written.begin(), written.end()));
    QCOMPARE(written.front(), std::make_pair(6, 1));
    QCOMPARE(written.back(), std::make_pair(21, 16));
}

void ToExcelTest::followsTheColumnsOnScreen()
{
    grid_->addItem(entry(3));
    QHeaderView* header = grid_->view()->horizontalHeader();
    // Section 6, counted from 0, is the description. Once it is in front, the six columns before
    // it move one place right, which puts F1 in column 7, while med1 stays in column 8.
    header->moveSection(header->visualIndex(6), 0);
    grid_->toExcel();

    const Sheet& sheet = excel_->sheet;
    QCOMPARE(value(sheet, 4, 1), std::string("s\"Descripción\""));
    QCOMPARE(value(sheet, 4, 2), std::string("s\"Nº ingreso\""));
    QCOMPARE(value(sheet, 4, 8), std::string("s\"med1\""));
    QCOMPARE(value(sheet, 6, 1), std::string("s\"Descripción 3\""));
    QCOMPARE(value(sheet, 6, 2), std::string("i3"));
    QCOMPARE(value(sheet, 6, 7), std::string("s\"F1\""));
}

void ToExcelTest::cellValues()
{
    // Replaces some fields with awkward values: values[7] is read back from column 8, values[11]
    // from the hidden column 12.
    std::vector<FieldValue> values = entry(12345);
    values[1] = FieldValue::text("  /  /");
    values[3] = FieldValue::text("");
    values[7] = FieldValue::number(1234.5);
    values[8] = FieldValue::number(0.5);
    values[9] = FieldValue::number(1000000);
    values[10] = FieldValue::number(-12.5);
    values[11] = FieldValue::number(2.25);
    grid_->addItem(values);
    grid_->header(12, QString());
    grid_->columnHide(12);
    grid_->toExcel();

    const Sheet& sheet = excel_->sheet;
    QCOMPARE(value(sheet, 6, 1), std::string("i12345"));
    QCOMPARE(value(sheet, 6, 2), std::string("s\"  /  /\""));
    // The entry holds 08:30:15; the seconds are not exported.
    QCOMPARE(value(sheet, 6, 3), std::string("s\"08:30\""));
    QCOMPARE(value(sheet, 6, 4), std::string("s\"\""));
    QCOMPARE(value(sheet, 6, 8), std::string("d1234.5"));
    QCOMPARE(value(sheet, 6, 9), std::string("d0.5"));
    QCOMPARE(value(sheet, 6, 11), std::string("d-12.5"));
    // A hidden measurement keeps its place, with its empty header and its value.
    QCOMPARE(value(sheet, 4, 12), std::string("s\"\""));
    QCOMPARE(value(sheet, 6, 12), std::string("d2.25"));
    // Too large for its picture: the grid can only give the text it shows.
    const std::optional<FieldValue> stars = grid_->cell(1, 10);
    QVERIFY(stars && stars->kind() == FieldValue::Kind::Text);
    QVERIFY(stars->asText().find('*') != std::string::npos);
    // The expected text comes from the grid itself, so the number of asterisks is not fixed here.
    QCOMPARE(value(sheet, 6, 10), describeValue(stars->asText()));
}

void ToExcelTest::waitCursorWhileCopying()
{
    for (int n = 1; n <= 3; ++n)
        grid_->addItem(entry(n));
    grid_->toExcel();

    // From just after the application is created up to the hand-over of the file.
    const std::vector<std::string>& waiting = excel_->callsUnderWaitCursor;
    QVERIFY(!waiting.empty());
    QCOMPARE(waiting.front(), std::string("Application.Workbooks"));
    QCOMPARE(waiting.back(), std::string("Cells(1,1).Select"));
    const auto firstWaiting = std::find(excel_->calls.begin(), excel_->calls.end(), waiting.front());
    // The recorded calls must form one unbroken run: a cursor restored for a moment in between
    // would leave a gap and fail here.
    QCOMPARE(std::vector<std::string>(firstWaiting, firstWaiting + static_cast<long>(waiting.size())), waiting);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void ToExcelTest::notAvailable_data()
{
    // A failure of 0 is a marker: the row then uses a real connector whose command does not exist.
    QTest::addColumn<quint32>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("class not registered") << quint32(0x80040154)
                                          << "Error: MS Excel not available. [REGDB_E_CLASSNOTREG]";
    QTest::newRow("code without a name") << quint32(0x80080005) << "Error: MS Excel not available. [0x80080005]";
    QTest::newRow("no spreadsheet program") << quint32(0) << "Error: MS Excel not available. [CO_E_CLASSSTRING]";
}

void ToExcelTest::notAvailable()
{
    QFETCH(quint32, failure);
    QFETCH(QString, message);
    grid_->addItem(entry(1));
    if (failure != 0) {
        // The member is replaced along with the grid's connector, so that the calls read below
        // come from the recorder in use.
        excel_ = std::make_shared<RecordingAutomation>(failure);
        grid_->setAutomation(excel_);
    } else {
        grid_->setAutomation(makeDefaultAutomation("no-such-spreadsheet-program"));
    }
    Messages messages;
    grid_->toExcel();

    QCOMPARE(messages.shown.size(), std::size_t(1));
    QCOMPARE(messages.shown[0].first, MessageIcon::Stop);
    QCOMPARE(messages.shown[0].second, message);
    // Creation is the only call recorded, so the export stopped there.
    if (failure != 0)
        QCOMPARE(excel_->calls, std::vector<std::string>{"create Excel.Application"});
    // The failed export leaves the grid's row in place.
    QCOMPARE(grid_->itemCount(), 1);
}

namespace {

// Reports itself available so that creation succeeds and the failure comes later, while a cell is
// being stored.
class UnusedViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    void open(const std::string&) override { QFAIL("nothing should be opened"); }
};

} // namespace

void ToExcelTest::laterFailureIsAProgramError()
{
    // The temporary folder has gone away: the first data cell finds no room to be kept.
    grid_->setAutomation(makeWorkbookAutomation(std::make_shared<UnusedViewer>(), "/nonexistent/ensayos-tmp"));
    grid_->addItem(entry(1));
    Messages messages;
    try {
        grid_->toExcel();
        // Reached only if toExcel returns normally.
        QFAIL("the failure was swallowed");
    } catch (const ProgramError& e) {
        QCOMPARE(QString::fromStdString(e.subsystem()), QStringLiteral("WINOLE"));
        QVERIFY2(QString::fromUtf8(e.what()).contains("Range.Value"), e.what());
    }
    // Unlike a failed creation, this error reaches the caller as an exception, with no message
    // box, and the wait cursor must be gone all the same.
    QVERIFY(messages.shown.empty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// The grid's view and the override cursor need an application object, which this macro creates.
QTEST_MAIN(ToExcelTest)
#include "test_toexcel.moc"
