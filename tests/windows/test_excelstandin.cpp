// The export to Excel end to end on Windows: the grid, the Excel target and the COM
// binding, against the stand-in of excelstandin/, registered as Excel.Application for
// the current user while a test runs. The stand-in plays Excel's automation protocol, not
// Excel, and writes down what reaches it (the format is in excelstandin.h): here the
// tables cross a real COM boundary as SAFEARRAYs of VARIANTs, which no test on Linux
// can show.

#include "common/programerror.h"
#include "core/sheet/comautomation_windows.h"
#include "core/sheet/exceltarget.h"
#include "core/sheet/exportsheet.h"
#include "core/sheet/failurecode.h"
#include "sistemas/abm/planilla.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"
#include "tests/support/messagecapture.h"
#include "tests/support/progresswatch.h"
#include "tests/windows/excelstandin/excelstandin.h"
#include "ui/grid/gridensayos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const std::wstring kProgIdKey = L"Software\\Classes\\Excel.Application";

std::wstring classId()
{
    wchar_t text[40];
    StringFromGUID2(kExcelStandinClass, text, 40);
    return text;
}

std::wstring classKey() { return L"Software\\Classes\\CLSID\\" + classId(); }

bool keyExists(HKEY root, const std::wstring& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

bool setValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LSTATUS set = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return set == ERROR_SUCCESS;
}

bool registeredUnder(HKEY root) { return keyExists(root, kProgIdKey) || keyExists(root, classKey()); }

void removeRegistration(HKEY root)
{
    RegDeleteTreeW(root, kProgIdKey.c_str());
    RegDeleteTreeW(root, classKey().c_str());
}

// A registration of the stand-in that a crashed run left behind, under either root.
void removeLeftovers()
{
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        wchar_t named[64] = {};
        DWORD size = sizeof named;
        if (RegGetValueW(root, (kProgIdKey + L"\\CLSID").c_str(), nullptr, RRF_RT_REG_SZ, nullptr, named, &size) ==
                ERROR_SUCCESS &&
            classId() == named)
            removeRegistration(root);
    }
}

// The class that COM itself finds for the name, as the export asks for it.
bool comFindsStandin()
{
    CLSID found;
    return SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &found)) && IsEqualCLSID(found, kExcelStandinClass);
}

// The stand-in as Excel.Application for the current user, the way a user without
// administrator rights registers a class: HKEY_CURRENT_USER\Software\Classes, which
// Windows reads before the machine's classes, so it wins over an installed Excel too.
// Wine's COM reads classes from HKEY_LOCAL_MACHINE\Software\Classes alone, and under
// Wine every program may write there; so when COM does not find the per-user class, the
// same keys go there as well, unless something of that name is there already. Gone
// again, keys and all, with this object.
class StandinRegistration {
public:
    explicit StandinRegistration(const std::wstring& server)
    {
        if (!add(HKEY_CURRENT_USER, server))
            return;
        if (!comFindsStandin() && (registeredUnder(HKEY_LOCAL_MACHINE) || !add(HKEY_LOCAL_MACHINE, server)))
            return;
        registered_ = comFindsStandin();
    }
    ~StandinRegistration()
    {
        for (const HKEY root : roots_)
            removeRegistration(root);
    }
    StandinRegistration(const StandinRegistration&) = delete;
    StandinRegistration& operator=(const StandinRegistration&) = delete;

    bool registered() const { return registered_; }

private:
    bool add(HKEY root, const std::wstring& server)
    {
        roots_.push_back(root);
        const std::wstring inproc = classKey() + L"\\InprocServer32";
        return setValue(root, kProgIdKey + L"\\CLSID", nullptr, classId()) && setValue(root, inproc, nullptr, server) &&
               setValue(root, inproc, L"ThreadingModel", L"Apartment");
    }

    std::vector<HKEY> roots_;
    bool registered_ = false;
};

// A text as the stand-in quotes it; the texts here hold no control characters.
QString quoted(const QString& text)
{
    QString out = text;
    out.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + out + '"';
}

QString bstr(const QString& text) { return text.isEmpty() ? QStringLiteral("EMPTY") : "BSTR " + quoted(text); }

// Whether a recorded VARIANT holds the grid's value: a number as I4 or R8 of that very
// number, a text as that text, no value as EMPTY.
bool holds(const QString& recorded, const FieldValue& value)
{
    switch (value.kind()) {
    case FieldValue::Kind::None:
        return recorded == "EMPTY";
    case FieldValue::Kind::Number: {
        if (!recorded.startsWith("I4 ") && !recorded.startsWith("R8 "))
            return false;
        bool read = false;
        const double n = recorded.mid(3).toDouble(&read);
        return read && n == value.asNumber();
    }
    case FieldValue::Kind::Text:
        return recorded == bstr(QString::fromStdString(value.asText()));
    default:
        return false;
    }
}

// The stand-in's record, taken apart.
struct Record {
    QStringList lines;
    QStringList calls;                               // every line but the cells and releases
    std::map<std::pair<int, int>, QString> cells;    // by sheet row and column
    std::map<std::pair<int, int>, QString> formats;  // the cells' number formats as their values came
    QStringList handedOut;                           // the objects the stand-in made
    QStringList released;
    QStringList faults;  // cells no table announced or that came twice, tables short of cells
};

Record readRecord(const QString& path)
{
    Record record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    record.lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    static const QRegularExpression cell(R"re(^cell (\d+) (\d+) (.*?)(?: format "(.*)")?$)re");
    static const QRegularExpression table(R"( ARRAY (\d+)x(\d+)$)");
    static const QRegularExpression object(R"( -> (.+)$)");
    int announced = 0;
    for (const QString& line : std::as_const(record.lines)) {
        if (const auto m = cell.match(line); m.hasMatch()) {
            const std::pair key{m.captured(1).toInt(), m.captured(2).toInt()};
            if (announced-- <= 0 || record.cells.count(key))
                record.faults << line;
            record.cells[key] = m.captured(3);
            if (m.hasCaptured(4))
                record.formats[key] = m.captured(4);
            continue;
        }
        if (announced > 0)
            record.faults << QString("%1 cells missing before: %2").arg(announced).arg(line);
        announced = 0;
        if (line.startsWith("release ")) {
            record.released << line.mid(8);
            continue;
        }
        record.calls << line;
        if (line.startsWith("create Application"))
            record.handedOut << "Application";
        if (const auto m = object.match(line); m.hasMatch())
            record.handedOut << m.captured(1);
        if (const auto m = table.match(line); m.hasMatch())
            announced = m.captured(1).toInt() * m.captured(2).toInt();
    }
    if (announced > 0)
        record.faults << QString("%1 cells missing at the end").arg(announced);
    return record;
}

// Whether the pool's one thread, which ran the export, is in no apartment now: the
// export left the one it entered.
bool thePoolThreadLeftItsApartment()
{
    std::atomic<HRESULT> joined = E_FAIL;
    QThreadPool::globalInstance()->start([&joined] {
        joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(joined))
            CoUninitialize();
    });
    QThreadPool::globalInstance()->waitForDone();
    return joined == S_OK;
}

}  // namespace

class TestExcelStandin : public QObject {
    Q_OBJECT
    std::wstring standin_;
    QTemporaryDir records_;
    QString recordPath_;

private slots:
    void initTestCase()
    {
        // The checks of the registration ask COM on this thread, in the process's first
        // apartment; the export's calls run in one of their own on the pool's thread,
        // which is one, so that a check after an export finds that thread again.
        QVERIFY(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        removeLeftovers();
        if (registeredUnder(HKEY_CURRENT_USER))
            QSKIP("this user has an Excel.Application of their own registered; the tests leave it alone");
        const QString dll = QCoreApplication::applicationDirPath() + "/" EXCEL_STANDIN_DLL;
        QVERIFY2(QFile::exists(dll), qPrintable(dll));
        standin_ = QDir::toNativeSeparators(dll).toStdWString();
        QVERIFY(records_.isValid());
        recordPath_ = records_.filePath("record.txt");
        QVERIFY(SetEnvironmentVariableW(kExcelStandinRecordVariable,
                                        QDir::toNativeSeparators(recordPath_).toStdWString().c_str()));
    }
    void init() { QFile::remove(recordPath_); }

    // First, while this process has not yet seen the stand-in.
    void withoutTheClassExcelIsNotAvailable()
    {
        CLSID installed;
        if (SUCCEEDED(CLSIDFromProgID(L"Excel.Application", &installed)))
            QSKIP("Excel.Application is registered on this computer");
        GridEnsayos grid;
        addItem(grid, assayRow(1));
        ExcelOpener opener(makeComAutomation());
        MessageCapture messages;
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.texts(), QStringList{"Error: MS Excel not available. [CO_E_CLASSSTRING]"});
        QCOMPARE(messages.shown.first().icon, MessageIcon::Stop);
        QVERIFY(!QFile::exists(recordPath_));
        QCOMPARE(grid.itemCount(), 1);
        QVERIFY(thePoolThreadLeftItsApartment());
    }

    void gridArrivesThroughCom()
    {
        GridEnsayos grid;
        addItem(grid, assayRow(101, "Ácido cítrico", 1.5));  // above the selected row: stays out
        GridRow second = assayRow(12345, "Ñandú «prueba»", 2.25);
        second[7] = FieldValue();
        second[8] = FieldValue::number(1000000.25);
        second[9] = FieldValue::text("100,25");
        second[10] = FieldValue::number(0);
        second[11] = FieldValue::number(-12.5);
        addItem(grid, second);
        // Texts that Excel would read as a date, a number, a date again and a formula.
        GridRow third = assayRow(3, "Café crème", 3.125);
        third[1] = FieldValue::text("01/02/2026");
        third[3] = FieldValue::text("");
        third[4] = FieldValue::text("0012");
        third[5] = FieldValue::text("1-2");
        addItem(grid, third);
        addItem(grid, assayRow(4, "=A1", 12.3456));
        addItem(grid, assayRow(12345678901.0, "Entrada grande", 7));
        addItem(grid, assayRow(6, "Última fila", 9.999));
        grid.header(9, "Dureza \"Shore\"");
        grid.header(12, QString());
        QHeaderView* header = gridView(grid)->horizontalHeader();
        header->moveSection(header->visualIndex(6), 0);  // Descripción first
        selectRow(grid, 2);

        MessageCapture messages;
        {
            const StandinRegistration registration(standin_);
            QVERIFY(registration.registered());
            ExcelOpener opener(makeComAutomation(), 2);  // rows 2 to 6: blocks of 2, 2 and 1
            try {
                exportSheet(gridSheet(grid), opener, &grid);
            } catch (const ProgramError& e) {
                QFAIL(qPrintable(QString("the export stopped: ") + e.what()));
            }
        }
        QVERIFY2(!registeredUnder(HKEY_CURRENT_USER) && !registeredUnder(HKEY_LOCAL_MACHINE),
                 "the registration was left behind");
        QCOMPARE(messages.texts(), QStringList());

        const Record record = readRecord(recordPath_);
        QVERIFY2(record.faults.isEmpty(), qPrintable(record.faults.join('\n')));

        // Made in an apartment of the export's own, not in the GUI thread's, the first.
        QStringList expected{
            "create Application in STA",
            "get Application.Workbooks -> Workbooks",
            "get Workbooks.Add -> Workbook",
            "get Application.ActiveSheet -> Sheet",
            "get Sheet.Cells -> Cells",
            "get Cells.Font -> Cells.Font",
            R"(put Cells.Font.Name BSTR "Arial")",
            "put Cells.Font.Size I4 10",
            R"(get Sheet.Range BSTR "A4:P4" -> Range(A4:P4))",
            R"(put Range(A4:P4).NumberFormat BSTR "@")",
            "put Range(A4:P4).Value ARRAY 1x16",
            "get Range(A4:P4).Font -> Range(A4:P4).Font",
            "put Range(A4:P4).Font.Bold BOOL true",
        };
        // Each block's text columns are formatted as text first: Descripción in A, and
        // Fecha to Formula in C to G; so is the text that came in med2, in J6.
        for (const char* block : {"6:7 ARRAY 2x16", "8:9 ARRAY 2x16", "10:10 ARRAY 1x16"}) {
            const QStringList parts = QString(block).split(' ');
            const QStringList rows = parts[0].split(':');
            QStringList textRanges{"A" + rows[0] + ":A" + rows[1], "C" + rows[0] + ":G" + rows[1]};
            if (rows[0] == "6")
                textRanges << "J6:J6";
            for (const QString& range : textRanges)
                expected << QString(R"(get Sheet.Range BSTR "%1" -> Range(%1))").arg(range)
                         << QString(R"(put Range(%1).NumberFormat BSTR "@")").arg(range);
            const QString range = "A" + rows[0] + ":P" + rows[1];
            expected << QString(R"(get Sheet.Range BSTR "%1" -> Range(%1))").arg(range)
                     << QString("put Range(%1).Value %2 %3").arg(range, parts[1], parts[2]);
        }
        for (int j = 1; j <= kGridColumnCount; ++j)
            expected << QString("get Sheet.Columns I4 %1 -> Columns(%1)").arg(j)
                     << QString("get Columns(%1).AutoFit").arg(j);
        expected << "get Sheet.Cells I4 1 I4 1 -> Range(A1)"
                 << R"(put Range(A1).Value BSTR "")"
                 << "get Range(A1).Font -> Range(A1).Font"
                 << "put Range(A1).Font.Bold BOOL true"
                 << "get Range(A1).Select"
                 << "put Application.Visible BOOL true";
        // The calls the export must make, each once; their order only where it matters:
        // the workbook first, every block before the columns are fitted to it, and Excel
        // shown last.
        QStringList made = record.calls;
        QStringList wanted = expected;
        made.sort();
        wanted.sort();
        QCOMPARE(made, wanted);
        QCOMPARE(record.calls.mid(0, 3), expected.mid(0, 3));
        QCOMPARE(record.calls.last(), QStringLiteral("put Application.Visible BOOL true"));
        const auto lastIndexOf = [&](const char* start) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < record.calls.size(); ++i)
                if (record.calls[i].startsWith(QLatin1String(start)))
                    at = i;
            return at;
        };
        const auto firstIndexOf = [&](const char* start) {
            for (qsizetype i = 0; i < record.calls.size(); ++i)
                if (record.calls[i].startsWith(QLatin1String(start)))
                    return i;
            return qsizetype(-1);
        };
        QVERIFY(lastIndexOf("put Range(A10:P10).Value") < firstIndexOf("get Sheet.Columns"));

        // Every object went back, the application and its sheet once Excel was shown.
        QStringList handedOut = record.handedOut;
        QStringList released = record.released;
        handedOut.sort();
        released.sort();
        QCOMPARE(released, handedOut);
        const QStringList afterShown = record.lines.mid(record.lines.indexOf(expected.last()) + 1);
        QVERIFY(afterShown.contains("release Application"));
        QVERIFY(afterShown.contains("release Sheet"));
        QVERIFY2(std::all_of(afterShown.begin(), afterShown.end(),
                             [](const QString& line) { return line.startsWith("release "); }),
                 qPrintable(afterShown.join('\n')));
        QVERIFY(thePoolThreadLeftItsApartment());

        // Each kind of value with the VARIANT type it crosses as. After the drag, sheet
        // column 1 is Descripción, 2 to 7 the entry to Fórmula, 8 to 16 med1 to med9.
        struct Cell {
            int row;
            int column;
            const char* value;
            const char* what;
        };
        const Cell cells[] = {
            {4, 1, R"(BSTR "Descripción")", "headers in the order on screen"},
            {4, 2, R"(BSTR "Nº ingreso")", "the entry's header"},
            {4, 9, "BSTR \"Dureza \\\"Shore\\\"\"", "a header of the program's own, quotes and all"},
            {4, 12, "EMPTY", "an empty header"},
            {6, 1, R"(BSTR "Ñandú «prueba»")", "accented text"},
            {6, 2, "I4 12345", "entry number"},
            {6, 3, R"(BSTR "06/06/2019")", "date"},
            {6, 4, R"(BSTR "08:30")", "time cut to its picture"},
            {6, 8, "EMPTY", "NULL measurement"},
            {6, 9, "R8 1000000.25", "measurement too large for its picture"},
            {6, 10, R"(BSTR "100,25")", "text in a measurement column"},
            {6, 11, "R8 0", "measured zero"},
            {6, 12, "R8 -12.5", "negative measurement"},
            {6, 16, "R8 2.25", "last column"},
            {7, 1, R"(BSTR "Café crème")", "accented text"},
            {7, 3, R"(BSTR "01/02/2026")", "a date text"},
            {7, 5, "EMPTY", "empty text"},
            {7, 6, R"(BSTR "0012")", "a code with leading zeros"},
            {7, 7, R"(BSTR "1-2")", "a code like a date"},
            {8, 1, R"(BSTR "=A1")", "a description like a formula"},
            {8, 8, "R8 12.346", "measurement rounded as shown"},
            {9, 2, "R8 12345678901", "entry number past 32 bits"},
            {10, 1, R"(BSTR "Última fila")", "the last block's one row"},
            {10, 16, "R8 9.999", "the last cell"},
        };
        const auto cellAt = [&record](int row, int column) {
            const auto found = record.cells.find({row, column});
            return found == record.cells.end() ? QStringLiteral("none") : found->second;
        };
        for (const Cell& c : cells) {
            const QString got = cellAt(c.row, c.column);
            QVERIFY2(got == QString::fromUtf8(c.value),
                     qPrintable(QString("%1 (%2, %3): %4").arg(c.what).arg(c.row).arg(c.column).arg(got)));
        }

        // Every text came into a cell formatted as text, so Excel keeps it as it is; the
        // numbers came into cells of Excel's own format.
        for (const auto& [cell, got] : record.cells) {
            const auto format = record.formats.find(cell);
            const QString where = QString("(%1, %2) %3").arg(cell.first).arg(cell.second).arg(got);
            if (got.startsWith("BSTR "))
                QVERIFY2(format != record.formats.end() && format->second == "@", qPrintable(where));
            if (got.startsWith("I4 ") || got.startsWith("R8 "))
                QVERIFY2(format == record.formats.end(), qPrintable(where));
        }

        // And every cell in its place: the header row, then grid rows 2 to 6 as rows 6 to 10.
        const std::vector<int> order = grid.columnOrder();
        QCOMPARE(record.cells.size(), std::size_t(kGridColumnCount * 6));
        for (int p = 1; p <= kGridColumnCount; ++p) {
            const int column = order.at(static_cast<std::size_t>(p - 1));
            QCOMPARE(cellAt(4, p), bstr(grid.header(column)));
            for (int row = 2; row <= 6; ++row) {
                const QString got = cellAt(row + 4, p);
                QVERIFY2(holds(got, *cellOf(grid, row, column)),
                         qPrintable(QString("grid row %1, column %2: %3").arg(row).arg(column).arg(got)));
            }
        }
    }

    // What a failing call turns into: the member and the failure code's name, and the
    // server's own words when it gives them.
    // A cancelled copy closes the workbook it filled without saving it and ends the
    // Excel it started, so that no invisible Excel stays behind.
    void aCancelledCopyClosesTheWorkbookAndQuits()
    {
        const StandinRegistration registration(standin_);
        QVERIFY(registration.registered());
        ExcelOpener opener(makeComAutomation());
        Outcome<std::unique_ptr<SheetTarget>, SheetFailure> target = opener.open();
        QVERIFY(target);
        QVERIFY((*target)->startWorkbook({"Arial", 10, {false}}));
        QVERIFY((*target)->writeHeaderRow(std::vector<std::string>{"N\u00ba ingreso"}));
        (*target)->abandon();
        target->reset();

        const Record record = readRecord(recordPath_);
        QVERIFY(record.calls.contains("get Workbook.Close BOOL false"));
        QCOMPARE(record.calls.last(), QStringLiteral("get Application.Quit"));
        QVERIFY(!record.calls.contains("put Application.Visible BOOL true"));
        QStringList handedOut = record.handedOut;
        QStringList released = record.released;
        handedOut.sort();
        released.sort();
        QCOMPARE(released, handedOut);
    }

    // "Cancelar" at the progress window, while Excel takes its time over each block: the
    // export's own thread closes the workbook unsaved and ends the Excel it started, lets
    // go of every object there, inside its apartment, then leaves the apartment; nothing
    // is shown, and nothing said.
    void aCancelFromTheProgressWindowEndsExcelInItsApartment()
    {
        GridEnsayos grid;
        addItems(grid, 20000, [](int n) { return assayRow(n); });
        QVERIFY(SetEnvironmentVariableW(kExcelStandinBlockVariable, L"300"));
        const auto quick = qScopeGuard([] { SetEnvironmentVariableW(kExcelStandinBlockVariable, nullptr); });
        MessageCapture messages;
        {
            const StandinRegistration registration(standin_);
            QVERIFY(registration.registered());
            ExcelOpener opener(makeComAutomation());
            const CancelAtProgress cancel;
            exportSheet(gridSheet(grid), opener, &grid);
            QVERIFY(cancel.pressed());
        }
        QCOMPARE(messages.texts(), QStringList());

        const Record record = readRecord(recordPath_);
        QCOMPARE(record.calls.first(), QStringLiteral("create Application in STA"));
        QVERIFY(record.calls.contains("get Workbook.Close BOOL false"));
        QCOMPARE(record.calls.last(), QStringLiteral("get Application.Quit"));
        QVERIFY(!record.calls.contains("put Application.Visible BOOL true"));
        QVERIFY2(!record.lines.contains("unhandled message"), "the apartment's messages waited");
        QStringList handedOut = record.handedOut;
        QStringList released = record.released;
        handedOut.sort();
        released.sort();
        QCOMPARE(released, handedOut);
        QVERIFY(thePoolThreadLeftItsApartment());
    }

    void refusedCallsNameTheMemberAndTheCode()
    {
        const StandinRegistration registration(standin_);
        QVERIFY(registration.registered());
        auto created = makeComAutomation()->create(kSpreadsheetClass);
        QVERIFY2(created, created ? "" : hresultName(created.error()).c_str());
        const std::shared_ptr<AutomationObject> application = *created;
        std::shared_ptr<AutomationObject> sheet;
        std::shared_ptr<AutomationObject> font;
        try {
            sheet = objectOf(application->get("ActiveSheet"), "ActiveSheet");
            font = objectOf(objectOf(sheet->get("Cells"), "Cells")->get("Font"), "Font");
        } catch (const ProgramError& e) {
            QFAIL(qPrintable(QString("no way to the sheet's font: ") + e.what()));
        }

        struct Case {
            const char* what;
            std::function<void()> call;
            const char* error;
        };
        const Case cases[] = {
            {"a member the object lacks", [&] { application->get("Calculate"); }, "Calculate: DISP_E_UNKNOWNNAME"},
            {"an assigned property read", [&] { application->get("Visible"); }, "Visible: DISP_E_MEMBERNOTFOUND"},
            {"too few arguments", [&] { sheet->get("Range"); }, "Range: DISP_E_BADPARAMCOUNT"},
            {"an argument of another type", [&] { sheet->get("Columns", {std::string("C")}); },
             "Columns: DISP_E_TYPEMISMATCH"},
            {"a value of another type", [&] { font->put("Bold", std::int32_t(1)); }, "Bold: DISP_E_TYPEMISMATCH"},
            {"the server's description", [&] { sheet->get("Range", {std::string("A0:P4")}); },
             "Range: DISP_E_EXCEPTION (Range: not an A1-style address)"},
        };
        for (const Case& c : cases) {
            QString error = "nothing thrown";
            try {
                c.call();
            } catch (const ProgramError& e) {
                error = QString::fromStdString(e.subsystem() + " " + e.what());
            }
            QVERIFY2(error == QString("WINOLE ") + c.error, qPrintable(QString("%1: %2").arg(c.what, error)));
        }
    }
};

QTEST_MAIN(TestExcelStandin)
#include "test_excelstandin.moc"
