#include "columnfit.h"
#include "failurecode.h"
#include "workbookautomation.h"
#include "workbooksheet.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(AutomationObject&)>)

namespace {

using Object = std::shared_ptr<AutomationObject>;
using Call = std::function<void(AutomationObject&)>;

// Keeps the written files for the test to look at instead of opening them.
class KeepingViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    void open(const std::string& path) override { paths.push_back(QString::fromStdString(path)); }
    std::vector<QString> paths;
};

AutoValue whole(std::int32_t n) { return AutoValue(std::in_place_type<std::int32_t>, n); }

Object get(AutomationObject& from, const std::string& member, const std::vector<AutoValue>& arguments = {})
{
    return objectOf(from.get(member, arguments), member);
}

Object sheetOf(AutomationObject& application)
{
    get(application, "Workbooks")->get("Add");
    return get(application, "ActiveSheet");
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

private:
    QTemporaryDir scratch_;
    QString plainFile_;
};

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
    QTest::newRow("program with arguments") << "Excel.Application" << "env -i" << quint32(0);
    QTest::newRow("absolute path") << "Excel.Application" << "/bin/true" << quint32(0);
    QTest::newRow("no such program") << "Excel.Application" << "no-such-spreadsheet-program" << kClassStringFailure;
    QTest::newRow("no such path") << "Excel.Application" << "/nonexistent/calc" << kClassStringFailure;
    QTest::newRow("not executable") << "Excel.Application" << plainFile_ << kClassStringFailure;
    QTest::newRow("blank command") << "Excel.Application" << "  " << kClassStringFailure;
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
    QCOMPARE(created.object == nullptr, failure != 0);
}

void WorkbookAutomationTest::rejectedCalls_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("member");

    QTest::newRow("unknown application member") << Call([](AutomationObject& app) { app.get("Quit"); }) << "Quit";
    QTest::newRow("sheet before any workbook")
        << Call([](AutomationObject& app) { app.get("ActiveSheet"); }) << "ActiveSheet";
    QTest::newRow("Visible not a boolean")
        << Call([](AutomationObject& app) { app.put("Visible", whole(1)); }) << "Visible";
    QTest::newRow("unknown sheet member")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Range", {std::string("A1")}); }) << "Range";
    QTest::newRow("cell row 0")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {whole(0), whole(1)}); }) << "Cells";
    QTest::newRow("cell past the last column")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {whole(1), whole(16385)}); }) << "Cells";
    QTest::newRow("cell with one argument")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {whole(1)}); }) << "Cells";
    QTest::newRow("cell at a text")
        << Call([](AutomationObject& app) { sheetOf(app)->get("Cells", {std::string("A"), whole(1)}); }) << "Cells";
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
        QFAIL("the call was accepted");
    } catch (const ProgramError& e) {
        QCOMPARE(QString::fromStdString(e.subsystem()), QStringLiteral("WINOLE"));
        QVERIFY2(QString::fromUtf8(e.what()).contains(member), e.what());
    }
}

void WorkbookAutomationTest::eachWorkbookInItsOwnPrivateFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const auto viewer = std::make_shared<KeepingViewer>();
    const auto connector = makeWorkbookAutomation(viewer, root.path().toStdString());
    for (int run = 0; run < 2; ++run) {
        const Object application = connector->create("Excel.Application").object;
        get(*sheetOf(*application), "Cells", {whole(6), whole(1)})->put("Value", 1.5);
        application->put("Visible", true);
        // Shown once: a second Visible writes nothing new.
        application->put("Visible", true);
    }
    QCOMPARE(viewer->paths.size(), std::size_t(2));
    QVERIFY(viewer->paths[0] != viewer->paths[1]);
    for (const QString& path : viewer->paths) {
        QVERIFY(QFile::exists(path));
        const QFileInfo folder(QFileInfo(path).path());
        QCOMPARE(folder.path(), root.path());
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
    sheet.setValue(6, 3, std::string());
    ColumnFitter fitter;
    for (int column = 1; column <= 4; ++column)
        fitter.autoFit(sheet, column);

    QFont font("Arial");
    font.setPixelSize(13);
    const QFontMetrics regular(font);
    font.setBold(true);
    const QFontMetrics bold(font);
    const double digit = regular.horizontalAdvance(QLatin1Char('0'));
    const std::vector<double>& widths = sheet.columnWidths();
    QCOMPARE(widths.size(), std::size_t(3));  // column 4 holds nothing and keeps its width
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
    QTest::addColumn<int>("boldRow");  // 0: none
    QTest::newRow("narrow letters against fewer wide ones")
        << QStringList{"iiiiiiiiiiiiiiiiiiii", "WWWWWWW", "lllllllllllllllllll", "MMMMMMM"} << 0;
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
    font.setKerning(false);
    const QFontMetrics regular(font);
    font.setBold(true);
    const QFontMetrics bold(font);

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
    for (int n = 0; n < 3000; ++n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double number = static_cast<double>(static_cast<std::int64_t>(state >> 40) - (1LL << 23)) / 1000.0;
        const auto whole = static_cast<std::int32_t>(number);
        sheet.setValue(++row, 1, n % 2 ? SheetValue(number) : SheetValue(whole));
        const QString shown = n % 2 ? QString::fromStdString(generalNumberText(number)) : QString::number(whole);
        widest = std::max(widest, regular.horizontalAdvance(shown));
    }
    ColumnFitter().autoFit(sheet, 1);

    int maxDigit = 1;
    for (char digit = '0'; digit <= '9'; ++digit)
        maxDigit = std::max(maxDigit, regular.horizontalAdvance(QLatin1Char(digit)));
    QCOMPARE(sheet.columnWidths().at(0), fittedColumnWidth(widest, maxDigit));
}

QTEST_MAIN(WorkbookAutomationTest)
#include "test_workbookautomation.moc"
