#include "export/workbookfile.h"
#include "sistemas/abm/exportcommand.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/app/searchfixture.h"
#include "tests/support/builtprogram.h"
#include "tests/support/closedport.h"
#include "tests/support/filepermissions.h"
#include "tests/support/gridaccess.h"
#include "tests/support/testdb.h"
#include "tests/support/zipparts.h"
#include "ui/grid/gridensayos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <csignal>
#endif

namespace {

// The settings of the fixture's server in a file of its own, the user's alone.
QString writeSettings(const QString& folder, unsigned port)
{
    const StartupSettings s = fixtureSettings();
    const QString path = folder + "/ensayos.ini";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nServerPassword=%4\nAccessCodeHash=%5\n")
                   .arg(QString::fromStdString(s.ServerAddress))
                   .arg(port)
                   .arg(QString::fromStdString(s.ServerUser), QString::fromUtf8(s.ServerPassword.c_str()),
                        QString::fromStdString(s.AccessCodeHash))
                   .toUtf8());
    file.close();
    letOnlyTheOwnerRead(path);
    return path;
}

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
    program.closeWriteChannel();
    Run run;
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
        if (name == "docProps/core.xml")
            continue;
        const auto other = second->find(name);
        if (other == second->end() || other->second != bytes) {
            why = QString::fromStdString(name) + " differs";
            return false;
        }
    }
    if (first->size() != second->size()) {
        why = "the parts differ";
        return false;
    }
    return true;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

class TestExportCommand : public QObject {
    Q_OBJECT
    SearchHarness h;
    QTemporaryDir scratch_;
    QString settings_;

    QStringList exportArguments(const QString& file, const QString& order, const QString& from = "2019-05-01",
                                const QString& to = "2019-06-06")
    {
        return {"--config", settings_, "--export", file, "--assay", "T1", "--from", from, "--to", to, "--order", order};
    }

    // "Planilla" in the window after the same search, the first row selected; the file
    // it wrote among the documents.
    QString windowsWorkbook(int orden, QDate desde, QDate hasta)
    {
        h.start();
        h.state->settings.SpreadsheetCommand = "true";
#ifdef _WIN32
        h.state->settings.SpreadsheetCommand = "cmd.exe /c rem";
#endif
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
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        settings_ = writeSettings(scratch_.path(), testdb::serverSettings().port);
    }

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
            arguments += options;
        }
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

    // A signal while the rows are written: Ctrl+C, a kill, the terminal gone. Nothing is
    // left and the status says so; under nohup the hangup changes nothing.
    void aSignalWhileWritingLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignoredAtStart");
#ifndef _WIN32
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGHUP under nohup") << int(SIGHUP) << true;
#endif
    }
    void aSignalWhileWritingLeavesNothing()
    {
#ifdef _WIN32
        QSKIP("a console's Ctrl+C cannot be sent to a program under Wine from here");
#else
        QFETCH(int, signal);
        QFETCH(bool, ignoredAtStart);
        QCOMPARE(testdb::loadFixture(kBigAssay), QString());
        const auto restore = qScopeGuard([] { testdb::loadFixture(kSearchFixture); });
        QTemporaryDir out;
        QProcess program;
        // A disposition of SIG_IGN passes to the program as nohup passes it.
        struct sigaction ignore {
        }, before{};
        ignore.sa_handler = SIG_IGN;
        if (ignoredAtStart)
            sigaction(signal, &ignore, &before);
        program.start(builtProgram(ENSAYOS_PROGRAM), {"--config", settings_, "--export", out.filePath("grande.xlsx"),
                                                      "--assay", "BIG", "--from", "2019-05-01", "--to", "2019-06-06"});
        QVERIFY(program.waitForStarted());
        if (ignoredAtStart)
            sigaction(signal, &before, nullptr);
        program.write(QByteArray(kAccessCode) + "\n");
        program.closeWriteChannel();
        // Once the workbook is on its way, beside its final name; a program that ended
        // first says why below.
        QTRY_VERIFY_WITH_TIMEOUT(!entriesOf(out.path()).isEmpty() || program.state() != QProcess::Running, 60000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(60000));
        if (ignoredAtStart) {
            QCOMPARE(program.exitCode(), int(ExportStatus::Done));
            QCOMPARE(entriesOf(out.path()), QStringList{"grande.xlsx"});
            return;
        }
        QCOMPARE(program.exitCode(), int(ExportStatus::Interrupted));
        QCOMPARE(entriesOf(out.path()), QStringList());
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains("Interrumpido"));
#endif
    }

    void theCatalogueIsListed()
    {
        const Run run = runProgram({"--config", settings_, "--list-assays"}, {});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.output, QStringLiteral("Q'1\tCon comilla\nT2\tEnsayo con blancos\nT1\tEnsayo de tres\n"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestExportCommand test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_exportcommand.moc"
