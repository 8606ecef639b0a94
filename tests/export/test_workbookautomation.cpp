/*
 * Exercises the workbook behind the automation interface at three levels. Through the connector it
 * checks which applications can be created, which calls are refused and where the files are
 * written. Directly on WorkbookSheet it writes cells in various orders and reads them back with a
 * cursor. ColumnFitter is checked against widths worked out here with QFontMetrics. The helpers
 * play and cellsOf turn short strings into cell writes and cells into strings, so that a data row
 * can state both its input and its result.
 */
#include "columnfit.h"
#include "failurecode.h"
#include "workbookautomation.h"
#include "workbooksheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Lets a test table carry a callable in a column, as rejectedCalls_data does. The macro has to
// stand at global scope.
Q_DECLARE_METATYPE(std::function<void(AutomationObject&)>)

namespace {

using Object = std::shared_ptr<AutomationObject>;
using Call = std::function<void(AutomationObject&)>;

// Keeps the written files for the test to look at instead of opening them.
class KeepingViewer : public WorkbookViewer {
public:
    // Lets creation succeed on a machine without a spreadsheet program.
    bool available() const override { return true; }
    void open(const std::string& path) override { paths.push_back(QString::fromStdString(path)); }
    std::vector<QString> paths;
};

// Names the stored type outright and leaves nothing to conversion, because a whole number, a
// number and a logical value are told apart: Visible refuses whole(1).
AutoValue whole(std::int32_t n) { return AutoValue(std::in_place_type<std::int32_t>, n); }

// For members that are objects themselves, so that calls can be nested, as in Cells and then Font.
Object get(AutomationObject& from, const std::string& member, const std::vector<AutoValue>& arguments = {})
{
    return objectOf(from.get(member, arguments), member);
}

// Adds a workbook first, since ActiveSheet is refused until there is one. Each call adds another.
Object sheetOf(AutomationObject& application)
{
    get(application, "Workbooks")->get("Add");
    return get(application, "ActiveSheet");
}

// Writes to a sheet, one step a word: "6,2=text", "6,2=" (empty), "6,2=#7" (whole
// number), "6,2=%1.5" (number), "6,2=?1" (logical), "6,2*" (bold) and "fit" (AutoFit
// of column 1).
void play(WorkbookSheet& sheet, ColumnFitter& fitter, const QString& steps)
{
    // Steps are split at spaces, so a text written here cannot contain one.
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        // Has neither comma nor mark, so it must be handled before the positions are looked up.
        if (step == "fit") {
            fitter.autoFit(sheet, 1);
            continue;
        }
        const qsizetype comma = step.indexOf(',');
        // The first "=" or "*" ends the column number. In "6,2=#7" the comma is at 1 and the mark
        // at 3, which gives row 6, column 2 and the value "#7".
        const qsizetype mark = step.indexOf(QRegularExpression("[=*]"));
        const int row = step.left(comma).toInt();
        const int column = step.mid(comma + 1, mark - comma - 1).toInt();
        if (step[mark] == '*') {
            sheet.setBold(row, column, true);
            continue;
        }
        const QString value = step.mid(mark + 1);
        // The first character chooses the type, so a text beginning with #, % or ? cannot be
        // written this way. With nothing after "=", the last branch stores an empty text, which
        // empties the cell.
        if (value.startsWith('#'))
            sheet.setValue(row, column, static_cast<std::int32_t>(value.mid(1).toInt()));
        else if (value.startsWith('%'))
            sheet.setValue(row, column, value.mid(1).toDouble());
        else if (value.startsWith('?'))
            sheet.setValue(row, column, value == "?1");
        else
            sheet.setValue(row, column, value.toStdString());
    }
}

// The cells as a cursor gives them, in the words that play() takes.
QString cellsOf(WorkbookSheet& sheet)
{
    QStringList words;
    WorkbookSheet::Cursor cursor(sheet);
    // Filled anew by each next(), so a text is copied into a QString before the cursor moves on.
    WorkbookSheet::CellView cell;
    while (cursor.next(cell)) {
        QString value;
        switch (cell.kind) {
        case WorkbookSheet::Kind::Text:
            value = QString::fromUtf8(cell.text.data(), static_cast<qsizetype>(cell.text.size()));
            break;
        case WorkbookSheet::Kind::Integer:
            value = "#" + QString::number(cell.integer);
            break;
        case WorkbookSheet::Kind::Number:
            value = "%" + QString::fromStdString(generalNumberText(cell.number));
            break;
        case WorkbookSheet::Kind::Logical:
            value = cell.logical ? "?1" : "?0";
            break;
        // A cell that is bold but has no value comes out as "6,2=*".
        case WorkbookSheet::Kind::Empty:
            break;
        }
        // The last two arguments go in with one call because a number's word begins with "%":
        // given one at a time, the "%1" in "%1.5" would be taken for a placeholder and replaced.
        // The "*" follows the value, as in "6,1=a*"; play() would read that as the text "a*", so
        // there bold needs a step of its own, "6,1*".
        words << QStringLiteral("%1,%2=%3%4").arg(cell.row).arg(cell.column).arg(value, cell.bold ? "*" : "");
    }
    return words.join(' ');
}

// Pixels of the widest digit, the unit of column widths, and never less than 1.
int digitPixels(const QFontMetrics& metrics)
{
    int widest = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace

class WorkbookAutomationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void creation_data();
    void creation();
    void rejectedCalls_data();
    void rejectedCalls();
    void eachWorkbookInItsOwnPrivateFolder();
    void autoFitMeasuresShownTexts();
    void autoFitFindsTheWidestOfManyCells_data();
    void autoFitFindsTheWidestOfManyCells();
    void cellsInAnyOrder_data();
    void cellsInAnyOrder();
    void manyCellsComeBackAsWritten();
    void autoFitSeesTheCellsAsTheyAreNow_data();
    void autoFitSeesTheCellsAsTheyAreNow();

private:
    QTemporaryDir scratch_;
    // A file that exists but has no execute permission, for the "not executable" row.
    QString plainFile_;
};

// QtTest runs this once, before any data function, so creation_data can already use the path.
void WorkbookAutomationTest::initTestCase()
{
    QVERIFY(scratch_.isValid());
    plainFile_ = scratch_.filePath("calc");
    QFile file(plainFile_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

void WorkbookAutomationTest::creation_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("command");
    QTest::addColumn<quint32>("failure");

    QTest::newRow("program on PATH") << "Excel.Application" << "true" << quint32(0);
    // The part after the space is an argument and not part of the program's name.
    QTest::newRow("program with arguments") << "Excel.Application" << "env -i" << quint32(0);
    QTest::newRow("absolute path") << "Excel.Application" << "/bin/true" << quint32(0);
    QTest::newRow("no such program") << "Excel.Application" << "no-such-spreadsheet-program" << kClassStringFailure;
    QTest::newRow("no such path") << "Excel.Application" << "/nonexistent/calc" << kClassStringFailure;
    QTest::newRow("not executable") << "Excel.Application" << plainFile_ << kClassStringFailure;
    QTest::newRow("blank command") << "Excel.Application" << "  " << kClassStringFailure;
    // The command is the one that works in the first row, so the class name alone causes the
    // failure.
    QTest::newRow("other class") << "Word.Application" << "true" << kClassStringFailure;
}

void WorkbookAutomationTest::creation()
{
    QFETCH(QString, className);
    QFETCH(QString, command);
    QFETCH(quint32, failure);
    const auto connector = makeWorkbookAutomation(makeCommandViewer(command.toStdString()));
    const AutomationCreation created = connector->create(className.toStdString());
    QCOMPARE(created.failure, failure);
    // An object comes back exactly when the failure code is 0.
    QCOMPARE(created.object == nullptr, failure != 0);
}

void WorkbookAutomationTest::rejectedCalls_data()
{
    // Each row holds a call that must be refused and the member that the error must name. Steps
    // leading up to that call, such as sheetOf, have to succeed.
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("member");

    QTest::newRow("unknown application member") << Call([](AutomationObject& app) { app.get("Quit"); }) << "Quit";
    QTest::newRow("sheet before any workbook")
        << Call([](AutomationObject& app) { app.get("ActiveSheet"); }) << "ActiveSheet";
    QTest::newRow("Visible not a boolean")
        << Call([](AutomationObject& app) { app.put("Visible", whole(1)); }) << "Visible";
    QTest::newRow("unknown sheet member")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Range", {std::string("A1")}); }) << "Range";
    // Rows and columns count from 1.
    QTest::newRow("cell row 0")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {whole(0), whole(1)}); }) << "Cells";
    // 16384 is the last column, so this is the first one refused.
    QTest::newRow("cell past the last column")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {whole(1), whole(16385)}); }) << "Cells";
    QTest::newRow("cell with one argument")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {whole(1)}); }) << "Cells";
    QTest::newRow("cell at a text")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {std::string("A"), whole(1)}); }) << "Cells";
    // Cells without arguments is the whole sheet. Fetching it is accepted, so the error names
    // Value and not Cells.
    QTest::newRow("value of the whole sheet")
        << Call([](AutomationObject& app) { get(*sheetOf(app), "Cells")->put("Value", whole(1)); }) << "Value";
    QTest::newRow("unknown font member") << Call([](AutomationObject& app) {
        get(*get(*sheetOf(app), "Cells", {whole(1), whole(1)}), "Font")->put("Italic", true);
    }) << "Italic";
    QTest::newRow("object as a value") << Call([](AutomationObject& app) {
        const Object sheet = sheetOf(app);
        get(*sheet, "Cells", {whole(1), whole(1)})->put("Value", sheet);
    }) << "Value";
    QTest::newRow("unknown column member") << Call([](AutomationObject& app) {
        get(*sheetOf(app), "Columns", {whole(1)})->get("Delete");
    }) << "Delete";
}

void WorkbookAutomationTest::rejectedCalls()
{
    QFETCH(Call, call);
    QFETCH(QString, member);
    const auto connector = makeWorkbookAutomation(std::make_shared<KeepingViewer>());
    const Object application = connector->create("Excel.Application").object;
    try {
        call(*application);
        // Reached only if nothing was thrown.
        QFAIL("the call was accepted");
    } catch (const ProgramError& e) {
        QCOMPARE(QString::fromStdString(e.subsystem()), QStringLiteral("WINOLE"));
        // Looking for the member's name makes sure that the intended call failed and not a step
        // before it.
        QVERIFY2(QString::fromUtf8(e.what()).contains(member), e.what());
    }
}

void WorkbookAutomationTest::eachWorkbookInItsOwnPrivateFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const auto viewer = std::make_shared<KeepingViewer>();
    const auto connector = makeWorkbookAutomation(viewer, root.path().toStdString());
    // Each run has an application of its own, released at the end of the run. The files are looked
    // at after the loop, so they must outlast it.
    for (int run = 0; run < 2; ++run) {
        const Object application = connector->create("Excel.Application").object;
        get(*sheetOf(*application), "Cells", {whole(6), whole(1)})->put("Value", 1.5);
        application->put("Visible", true);
        // Shown once: a second Visible writes nothing new.
        application->put("Visible", true);
    }
    // Four times Visible, but one file for each application.
    QCOMPARE(viewer->paths.size(), std::size_t(2));
    QVERIFY(viewer->paths[0] != viewer->paths[1]);
    for (const QString& path : viewer->paths) {
        QVERIFY(QFile::exists(path));
        const QFileInfo folder(QFileInfo(path).path());
        QCOMPARE(folder.path(), root.path());
        // Neither the group nor others may list or enter the folder.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
    }
}

void WorkbookAutomationTest::autoFitMeasuresShownTexts()
{
    WorkbookSheet sheet;
    sheet.setFontName("Arial");
    sheet.setFontSize(10);
    sheet.setValue(4, 1, std::string("Fecha"));
    sheet.setBold(4, 1, true);
    sheet.setValue(6, 1, std::string("01/02/2024"));
    sheet.setValue(4, 2, std::string("med1"));
    sheet.setBold(4, 2, true);
    sheet.setValue(6, 2, 1234.5);
    sheet.setValue(7, 2, std::int32_t(7));
    sheet.setValue(4, 3, std::string("Descripción"));
    sheet.setBold(4, 3, true);
    // Stored in the header's column to show that an empty text leaves the width to the header.
    sheet.setValue(6, 3, std::string());
    ColumnFitter fitter;
    for (int column = 1; column <= 4; ++column)
        fitter.autoFit(sheet, column);

    QFont font("Arial");
    // 10 points at 96 dots per inch are 13.3 pixels, taken as 13.
    font.setPixelSize(13);
    const QFontMetrics regular(font);
    font.setBold(true);
    const QFontMetrics bold(font);
    // Widths count in digits of the regular font, for bold texts too.
    const double digit = regular.horizontalAdvance(QLatin1Char('0'));
    const std::vector<double>& widths = sheet.columnWidths();
    QCOMPARE(widths.size(), std::size_t(3));  // column 4 holds nothing and keeps its width
    // The two checks bracket the width: the text must fit, with less than one digit to spare.
    QVERIFY(widths[0] * digit >= regular.horizontalAdvance("01/02/2024"));
    QVERIFY(widths[0] * digit < regular.horizontalAdvance("01/02/2024") + digit);
    // The number is measured as it shows, "1234.5", not by its header.
    QVERIFY(widths[1] * digit >= regular.horizontalAdvance("1234.5"));
    QVERIFY(widths[1] * digit < regular.horizontalAdvance("1234.5") + digit);
    // An empty text does not count; the bold header does.
    QVERIFY(widths[2] * digit >= bold.horizontalAdvance("Descripción"));
    QVERIFY(widths[2] * digit < bold.horizontalAdvance("Descripción") + digit);
}

// Only the cells that could be the widest are measured one by one: the width must
// still be the one that measuring every cell gives, whichever cell that is.
void WorkbookAutomationTest::autoFitFindsTheWidestOfManyCells_data()
{
    QTest::addColumn<QStringList>("texts");
    // Counts from 1, as the texts go into rows 1, 2, 3 and so on.
    QTest::addColumn<int>("boldRow");  // 0: none
    // The longest text need not be the widest: twenty narrow letters stand against seven wide
    // ones.
    QTest::newRow("narrow letters against fewer wide ones")
        << QStringList{"iiiiiiiiiiiiiiiiiiii", "WWWWWWW", "lllllllllllllllllll", "MMMMMMM"} << 0;
    // Letters that join may make a text's width differ from the sum of its letters, so the whole
    // text has to be measured.
    QTest::newRow("ligatures") << QStringList{"offfiffle fluffier", "effluent offices", "WWWWWWWWWW"} << 0;
    QTest::newRow("accents beside plain text") << QStringList{"Barniz marítimo", "Barniz maritimo.", "Ñandú"} << 0;
    QTest::newRow("bold header over its cells") << QStringList{"Descripción", "Descripcion", "Descripcio"} << 1;
    QTest::newRow("bold plain header") << QStringList{"med1", "1.234", "12"} << 1;
}

void WorkbookAutomationTest::autoFitFindsTheWidestOfManyCells()
{
    QFETCH(QStringList, texts);
    QFETCH(int, boldRow);
    WorkbookSheet sheet;
    sheet.setFontName("Arial");
    sheet.setFontSize(10);
    QFont font("Arial");
    font.setPixelSize(13);
    // The expected width is compared exactly below, so kerning must be off here to match the
    // fitter's measuring.
    font.setKerning(false);
    const QFontMetrics regular(font);
    font.setBold(true);
    const QFontMetrics bold(font);

    // The reference answer: the largest width over all cells, each measured in full with the font
    // it has.
    int widest = 0;
    int row = 0;
    for (const QString& text : texts) {
        sheet.setValue(++row, 1, text.toStdString());
        widest = std::max(widest, (row == boldRow ? bold : regular).horizontalAdvance(text));
    }
    if (boldRow)
        sheet.setBold(boldRow, 1, true);
    // Many numbers of every length and sign, none wider than the texts above by much.
    std::uint64_t state = 99;
    // The fixed seed gives the same numbers in each run; the unsigned multiplication wraps by
    // design.
    for (int n = 0; n < 3000; ++n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits, 0 to 16777215, less 8388608 and divided by 1000, give -8388.608 to
        // 8388.607.
        const double number = static_cast<double>(static_cast<std::int64_t>(state >> 40) - (1LL << 23)) / 1000.0;
        const auto whole = static_cast<std::int32_t>(number);
        // Odd turns store the number with its fraction, even turns the whole part, cut towards
        // zero: -12.5 becomes -12.
        sheet.setValue(++row, 1, n % 2 ? SheetValue(number) : SheetValue(whole));
        const QString shown = n % 2 ? QString::fromStdString(generalNumberText(number)) : QString::number(whole);
        widest = std::max(widest, regular.horizontalAdvance(shown));
    }
    ColumnFitter().autoFit(sheet, 1);

    int maxDigit = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit = std::max(maxDigit, regular.horizontalAdvance(QLatin1Char(digit)));
    // Exact equality, so passing over the widest cell shows even when the next one is only a
    // little narrower.
    QCOMPARE(sheet.columnWidths().at(0), fittedColumnWidth(widest, maxDigit));
}

// The rows below the headings are kept in a spool in the order they are written; any
// other order must still give every cell its last value and format.
void WorkbookAutomationTest::cellsInAnyOrder_data()
{
    QTest::addColumn<QString>("steps");
    // Expected by row and then by column, whatever the order of writing.
    QTest::addColumn<QString>("cells");

    QTest::newRow("row by row") << "6,1=a 6,2=#7 7,1=%1.5 7,3=?1" << "6,1=a 6,2=#7 7,1=%1.5 7,3=?1";
    QTest::newRow("rewritten") << "6,1=a 6,2=b 6,1=c" << "6,1=c 6,2=b";
    QTest::newRow("rewritten twice") << "6,1=a 6,2=b 6,1=c 6,1=#4" << "6,1=#4 6,2=b";
    // An emptied cell that is not bold is not given by the cursor at all.
    QTest::newRow("emptied") << "6,1=a 6,2=b 6,1=" << "6,2=b";
    QTest::newRow("empty, then written") << "6,1= 6,1=a 6,2=" << "6,1=a";
    QTest::newRow("earlier row after a later one") << "6,1=a 8,1=b 7,2=c 6,2=d" << "6,1=a 6,2=d 7,2=c 8,1=b";
    QTest::newRow("the last cell again") << "6,1=a 6,2=b 6,2=c 6,3=d" << "6,1=a 6,2=c 6,3=d";
    QTest::newRow("bold after its value") << "6,1=a 6,2=b 6,1*" << "6,1=a* 6,2=b";
    QTest::newRow("bold before its value") << "6,1* 6,1=a 6,2=b" << "6,1=a* 6,2=b";
    // Bold belongs to the cell and not to the value, so it survives a new value.
    QTest::newRow("bold, then rewritten") << "6,1=a 6,2=b 6,1* 6,1=c" << "6,1=c* 6,2=b";
    // A bold cell is given even though it was never given a value.
    QTest::newRow("bold between written cells") << "6,1=a 6,3=b 6,2*" << "6,1=a 6,2=* 6,3=b";
    QTest::newRow("headings around the rows") << "4,2=h 4,1=g 4,1* 6,1=x 1,1=t 1,1*" << "1,1=t* 4,1=g* 4,2=h 6,1=x";
}

void WorkbookAutomationTest::cellsInAnyOrder()
{
    QFETCH(QString, steps);
    QFETCH(QString, cells);
    // A folder of its own, so the listing below can only find what this sheet left. Declared
    // before the sheet, it is removed after it.
    QTemporaryDir scratch;
    WorkbookSheet sheet(scratch.path().toStdString());
    ColumnFitter fitter;
    play(sheet, fitter, steps);
    QCOMPARE(cellsOf(sheet), cells);
    // The spool file is gone from the folder from the start.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Enough cells to go through the spool's buffers many times, and a text larger than them.
void WorkbookAutomationTest::manyCellsComeBackAsWritten()
{
    const auto valueAt = [](int row, int column) -> SheetValue {
        // The four kinds alternate across rows and columns, so neighbouring cells differ in type
        // and size. Text length is row % 40, which gives empty texts in column 4 of every 40th
        // row.
        switch ((row + column) % 4) {
        case 0: return std::string(static_cast<std::size_t>(row % 40), static_cast<char>('a' + column));
        case 1: return static_cast<std::int32_t>(row * -7);
        // Eighths are exact in binary, so nothing is lost to rounding.
        case 2: return row / 8.0;
        default: return row % 3 == 0;
        }
    };
    const std::string large(200000, 'x');
    WorkbookSheet sheet;
    for (int row = 6; row < 30000; ++row)
        for (int column = 1; column <= 4; ++column)
            sheet.setValue(row, column, row == 20000 && column == 2 ? SheetValue(large) : valueAt(row, column));

    WorkbookSheet::Cursor cursor(sheet);
    WorkbookSheet::CellView cell;
    int count = 0;
    for (int row = 6; row < 30000; ++row) {
        for (int column = 1; column <= 4; ++column) {
            const SheetValue wanted = row == 20000 && column == 2 ? SheetValue(large) : valueAt(row, column);
            // The cursor passes over empty texts that are not bold, so none is expected for them.
            if (const auto* text = std::get_if<std::string>(&wanted); text && text->empty())
                continue;
            QVERIFY(cursor.next(cell));
            ++count;
            QCOMPARE(cell.row, row);
            QCOMPARE(cell.column, column);
            QCOMPARE(cell.bold, false);
            // The variant's alternatives 1 to 4 are text, whole number, number and logical.
            switch (wanted.index()) {
            case 1: QCOMPARE(cell.text, std::string_view(std::get<std::string>(wanted))); break;
            case 2: QCOMPARE(cell.integer, std::get<std::int32_t>(wanted)); break;
            case 3: QCOMPARE(cell.number, std::get<double>(wanted)); break;
            default: QCOMPARE(cell.logical, std::get<bool>(wanted)); break;
            }
            // Relies on Kind listing its values in the same order as the variant's alternatives; a
            // change to one order must be made in the other.
            QCOMPARE(static_cast<std::size_t>(cell.kind), wanted.index());
        }
    }
    // No cell may be left over once all expected ones have been read.
    QVERIFY(!cursor.next(cell));
    // 29994 rows of 4 cells, less 749 empty texts, make 119227, so the loop cannot have passed by
    // skipping most cells.
    QVERIFY(count > 80000);
}

// AutoFit works out every column at once and keeps the result: a later change must
// count at the next AutoFit, and a cell rewritten out of order counts as it is now.
void WorkbookAutomationTest::autoFitSeesTheCellsAsTheyAreNow_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("widest");  // bold when it ends in "*"

    // The wide text was replaced after another cell had been written, so its old width must not
    // count.
    QTest::newRow("rewritten cell") << "6,1=WWWWWWWWWW 6,2=x 6,1=i" << "i";
    QTest::newRow("emptied cell") << "6,1=WWWWWWWWWW 6,2=x 7,1=ab 6,1=" << "ab";
    QTest::newRow("written after a fit") << "6,1=ab 7,1=abc fit 8,1=abcdefgh" << "abcdefgh";
    // The widest cell shrinks after the fit, so the width must be able to go down: "abc" now
    // decides.
    QTest::newRow("rewritten after a fit") << "6,1=abcdefgh 7,1=abc fit 6,1=ab" << "abc";
    // The text stays the same; bold alone must make the kept result out of date.
    QTest::newRow("made bold after a fit") << "6,1=abcdefgh 7,1=abc fit 6,1*" << "abcdefgh*";
}

void WorkbookAutomationTest::autoFitSeesTheCellsAsTheyAreNow()
{
    QFETCH(QString, steps);
    QFETCH(QString, widest);
    WorkbookSheet sheet;
    sheet.setFontName("Arial");
    sheet.setFontSize(10);
    ColumnFitter fitter;
    play(sheet, fitter, steps);
    // The same fitter as in play(), so a result it kept from a "fit" step could wrongly be used
    // again here.
    fitter.autoFit(sheet, 1);

    QFont font("Arial");
    font.setPixelSize(13);
    font.setKerning(false);
    // Measured before the font is made bold, because the unit is the regular digit even for a bold
    // cell.
    const int digit = digitPixels(QFontMetrics(font));
    font.setBold(widest.endsWith('*'));
    const int pixels = QFontMetrics(font).horizontalAdvance(widest.endsWith('*') ? widest.chopped(1) : widest);
    QCOMPARE(sheet.columnWidths().at(0), fittedColumnWidth(pixels, digit));
}

// Measuring fonts needs a running GUI application, which this macro sets up.
QTEST_MAIN(WorkbookAutomationTest)
#include "test_workbookautomation.moc"
