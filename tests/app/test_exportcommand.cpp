#include "cli/exportcommand.h"
#include "core/sheet/sheettarget.h"
#include "core/sheet/workbookfile.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/app/exportcommandtest.h"
#include "tests/app/searchfixture.h"
#include "tests/support/builtprogram.h"
#include "tests/support/closedport.h"
#include "tests/support/filepermissions.h"
#include "tests/support/gridaccess.h"
#include "tests/support/platformprograms.h"
#include "tests/support/testdb.h"
#include "tests/support/zipparts.h"
#include "ui/grid/gridensayos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A status of -1 means that the program gave no exit code of its own: it crashed or did not end in
// time. After a timeout both texts are empty as well.
struct Run {
    int status = -1;
    QString errors;
    QString output;
};

// The program itself, its access code typed into its standard input.
Run runProgram(const QStringList& arguments, const QByteArray& code = kAccessCode)
{
    QProcess program;
    program.start(builtProgram(ENSAYOS_PROGRAM), arguments);
    program.write(code + "\n");
    // The program sees the end of its input right after the code, so a further read cannot leave
    // it waiting.
    program.closeWriteChannel();
    Run run;
    // On a timeout the defaults are returned, and the destructor of QProcess kills the program if
    // it is still running.
    if (!program.waitForFinished(120000))
        return run;
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.errors = QString::fromUtf8(program.readAllStandardError()).remove('\r');
    run.output = QString::fromUtf8(program.readAllStandardOutput()).remove('\r');
    return run;
}

// Two workbooks hold the same sheet: every part of the file, cell by cell and format by
// format, but the moment each was made.
bool sameWorkbook(const QString& a, const QString& b, QString& why)
{
    const auto first = zipParts(a);
    const auto second = zipParts(b);
    if (!first || !second) {
        why = "not a workbook";
        return false;
    }
    for (const auto& [name, bytes] : *first) {
        // This part holds the time of creation, which differs between any two exports, so its
        // bytes are not compared.
        if (name == "docProps/core.xml")
            continue;
        const auto other = second->find(name);
        if (other == second->end() || other->second != bytes) {
            why = QString::fromStdString(name) + " differs";
            return false;
        }
    }
    // The loop walks the parts of the first workbook only, so a part that only the second one has
    // is noticed here, by the count.
    if (first->size() != second->size()) {
        why = "the parts differ";
        return false;
    }
    return true;
}

// An assay type of one row more than a sheet holds below its header rows, the last on a
// day of its own: without that day the search finds exactly as many as a sheet holds.
const char kLimitAssay[] = R"SQL(
INSERT INTO ensayos_configuracion (codi_ensayo, desc_ensayo, desc_medicion_1) VALUES ('LIM', 'Al límite', 'Brillo');
INSERT INTO ensayos_ingresos (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form, medicion_1)
SELECT 2000000 + seq, IF(seq = 1048572, '2019-06-02', '2019-06-01'), '08:00:00', 'laboratorio', 'LIM', 'P1', '001', 1
FROM seq_1_to_1048572;
)SQL";

}  // namespace

class TestExportCommand : public ExportCommandTest {
    Q_OBJECT
    SearchHarness h;

    // "Planilla" in the window after the same search, the first row selected; the file
    // it wrote among the documents.
    QString windowsWorkbook(int orden, QDate desde, QDate hasta)
    {
        h.start();
        h.state->settings.SpreadsheetCommand = kCommandThatDoesNothing;
        qobject_cast<QLineEdit*>(h.form().control("txt_clave"))->setText(kAccessCode);
        qobject_cast<QDateEdit*>(h.form().control("fechaDesde"))->setDate(desde);
        qobject_cast<QDateEdit*>(h.form().control("fechaHasta"))->setDate(hasta);
        qobject_cast<QComboBox*>(h.form().control("cb_orden"))->setCurrentIndex(orden - 1);
        qobject_cast<QComboBox*>(h.form().control("cb_ensayo"))->setCurrentIndex(kT1Row - 1);
        const QString folder = documentsPlace().folder;
        const QStringList before = entriesOf(folder);
        qobject_cast<QPushButton*>(h.form().control("bt_planilla"))->click();
        QStringList after = entriesOf(folder);
        for (const QString& name : before)
            after.removeAll(name);
        h.stop();
        return after.size() == 1 ? folder + "/" + after.first() : QString();
    }

private slots:
    // The command line's workbook is the one "Planilla" makes after the same search.
    void theWorkbookIsTheWindows_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<int>("orden");
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::newRow("by date") << "date" << 1 << QDate(2019, 5, 1) << QDate(2019, 6, 6);
        QTest::newRow("by product") << "product" << 2 << QDate(2019, 5, 1) << QDate(2019, 6, 6);
        QTest::newRow("by description") << "description" << 3 << QDate(2019, 5, 1) << QDate(2019, 6, 6);
        QTest::newRow("no entries") << "date" << 1 << QDate(2020, 1, 1) << QDate(2020, 1, 31);
    }
    void theWorkbookIsTheWindows()
    {
        QFETCH(QString, order);
        QFETCH(int, orden);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QTemporaryDir out;
        const QString file = out.filePath("ensayos T1.xlsx");
        const Run run =
            runProgram(exportArguments(file, order, desde.toString(Qt::ISODate), hasta.toString(Qt::ISODate)));
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        // Nothing to tell: every row fitted.
        QCOMPARE(run.errors, QString());
        QCOMPARE(entriesOf(out.path()), QStringList{"ensayos T1.xlsx"});

        const QString windows = windowsWorkbook(orden, desde, hasta);
        QVERIFY(!windows.isEmpty());
        QString why;
        const bool same = sameWorkbook(file, windows, why);
        QFile::remove(windows);
        QVERIFY2(same, qPrintable(why));
    }

    // Whatever fails, the exit status says what, the message is the window's where it has
    // one, and no file is left: not the workbook, not a temporary one, and a workbook that
    // was there before stays as it was.
    void aFailureLeavesNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("a wrong access code")
            << QStringList() << QByteArray("XYZ9999") << int(ExportStatus::WrongCode) << "Clave incorrecta";
        QTest::newRow("an assay the catalogue lacks")
            << QStringList{"--assay", "NO"} << QByteArray(kAccessCode) << int(ExportStatus::Usage)
            << "No hay ning\u00fan tipo de ensayo";
        QTest::newRow("no server") << QStringList{"--dead"} << QByteArray(kAccessCode) << int(ExportStatus::NoServer)
                                   << "ERROR => No se puede conectar con servidor \nERROR;No connection to server\n";
        QTest::newRow("a folder that cannot be made")
            << QStringList{"--unwritable"} << QByteArray(kAccessCode) << int(ExportStatus::NotWritable) << "";
        // A scheduled job's folder mistyped is told, not made.
        QTest::newRow("a folder that is not there")
            << QStringList{"--export", "{out}/falta/libro.xlsx"} << QByteArray(kAccessCode)
            << int(ExportStatus::NotWritable)
            << QString("no se puede escribir en {out}") + QDir::separator() + "falta: ";
        QTest::newRow("a folder for the workbook")
            << QStringList{"--export", "{out}/"} << QByteArray(kAccessCode) << int(ExportStatus::Usage)
            << "--export debe nombrar un libro, no una carpeta";
        QTest::newRow("the first day after the last")
            << QStringList{"--from", "2019-06-06", "--to", "2019-05-01"} << QByteArray(kAccessCode)
            << int(ExportStatus::Usage) << "--from (2019-06-06) es posterior a --to (2019-05-01).";
    }
    void aFailureLeavesNothing()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, code);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir out;
        QFile old(out.filePath("libro.xlsx"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antes");
        old.close();
        QString file = out.filePath("libro.xlsx");
        QStringList arguments = exportArguments(file, "date");
        if (options.contains("--dead")) {
            arguments[1] = writeSettings(out.path(), closedPort());
        } else if (options.contains("--unwritable")) {
            // A folder cannot be made inside a file.
            file = out.filePath("libro.xlsx/dentro.xlsx");
            arguments[3] = file;
        } else {
            // Each option given takes the place of the same one in the arguments.
            for (qsizetype i = 0; i + 1 < options.size(); i += 2)
                arguments[arguments.indexOf(options[i]) + 1] = options[i + 1];
        }
        arguments.replaceInStrings("{out}", out.path());
        said.replace("{out}", QDir::toNativeSeparators(out.path()));
        const Run run = runProgram(arguments, code);
        QCOMPARE(run.status, status);
        QVERIFY2(run.errors.startsWith(said), qPrintable(run.errors));
        QVERIFY(!run.errors.isEmpty());
        QStringList left = entriesOf(out.path());
        left.removeAll("ensayos.ini");
        QCOMPARE(left, QStringList{"libro.xlsx"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("antes"));
    }

    // A sheet holds 1 048 571 data rows below its header: a search of exactly that many
    // is written whole and says nothing; one row more is written to the limit, and the
    // row left out is told.
    void theRowLimitHoldsAtItsBoundary()
    {
        static_assert(kMostDataRows == 1048571, "kLimitAssay's rows are the limit and one more");
        QCOMPARE(testdb::loadFixture(kLimitAssay), QString());
        const auto restore = qScopeGuard([] { testdb::loadFixture(kSearchFixture); });
        const struct {
            const char* to;
            QString said;
        } cases[] = {
            {"2019-06-01", ""},
            {"2019-06-02", "Una hoja de c\u00e1lculo admite 1.048.571 filas de datos: se copiaron 1.048.571 y "
                           "quedaron fuera 1.\n"},
        };
        for (const auto& c : cases) {
            QTemporaryDir out;
            const Run run = runProgram({"--config", settings_, "--export", out.filePath("limite.xlsx"), "--assay",
                                        "LIM", "--from", "2019-06-01", "--to", c.to});
            QVERIFY2(run.status == int(ExportStatus::Done), qPrintable(run.errors));
            QCOMPARE(run.errors, c.said);
            QCOMPARE(entriesOf(out.path()), QStringList{"limite.xlsx"});
        }
    }

    void theCatalogueIsListed()
    {
        // With an empty code only a newline is sent, so the list has to come without the access
        // code. Each line is code, tab, name, and the expected order follows the names, not the
        // codes.
        const Run run = runProgram({"--config", settings_, "--list-assays"}, {});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.output, QStringLiteral("Q'1\tCon comilla\nT2\tEnsayo con blancos\nT1\tEnsayo de tres\n"));
    }
};

int main(int argc, char** argv)
{
    // A full QApplication is needed because windowsWorkbook opens the real window in this process.
    QApplication app(argc, argv);
    TestExportCommand test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_exportcommand.moc"
