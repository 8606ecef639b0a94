#include "cli/exportcommand.h"
#include "core/sheet/sheettarget.h"
#include "core/sheet/workbookfile.h"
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
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include "tests/support/localusers.h"
#include "tests/support/silentport.h"

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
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

// An assay type of one row more than a sheet holds below its header rows, the last on a
// day of its own: without that day the search finds exactly as many as a sheet holds.
const char kLimitAssay[] = R"SQL(
INSERT INTO ensayos_configuracion (codi_ensayo, desc_ensayo, desc_medicion_1) VALUES ('LIM', 'Al límite', 'Brillo');
INSERT INTO ensayos_ingresos (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form, medicion_1)
SELECT 2000000 + seq, IF(seq = 1048572, '2019-06-02', '2019-06-01'), '08:00:00', 'laboratorio', 'LIM', 'P1', '001', 1
FROM seq_1_to_1048572;
)SQL";

#ifndef _WIN32
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process takes `signal` with a handler of its own.
bool catchesSignal(pid_t pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// A connection to the loopback `port` sent and never answered (SYN_SENT).
bool connectionUnanswered(unsigned port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray remote = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[2].endsWith(remote) && fields[3] == "02")
            return true;
    }
    return false;
}

// A statement of the server waits for a table that a lock holds.
bool statementWaitsForALock()
{
    return testdb::adminValue("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE "
                              "'Waiting for table%lock'") != "0";
}

// The first hidden entry of `folder`, or none.
QString hiddenEntry(const QString& folder)
{
    for (const QString& name : entriesOf(folder))
        if (name.startsWith('.'))
            return name;
    return {};
}
#endif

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

    // A signal at any moment of the work: Ctrl+C, a kill, the terminal gone. Nothing is
    // left and the status says so, promptly, also while the program waits on a server;
    // under nohup the hangup changes nothing.
    void aSignalLeavesNothing_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignoredAtStart");
#ifndef _WIN32
        QTest::newRow("SIGTERM as it starts") << "starting" << int(SIGTERM) << false;
        QTest::newRow("SIGTERM while a silent server is awaited") << "connecting" << int(SIGTERM) << false;
        QTest::newRow("SIGINT while the search waits for its rows") << "searching" << int(SIGINT) << false;
        QTest::newRow("SIGINT while writing") << "writing" << int(SIGINT) << false;
        QTest::newRow("SIGTERM while writing") << "writing" << int(SIGTERM) << false;
        QTest::newRow("SIGHUP while writing") << "writing" << int(SIGHUP) << false;
        QTest::newRow("SIGHUP under nohup") << "writing" << int(SIGHUP) << true;
#endif
    }
    void aSignalLeavesNothing()
    {
#ifdef _WIN32
        QSKIP("a console's Ctrl+C cannot be sent to a program under Wine from here");
#else
        QFETCH(QString, moment);
        QFETCH(int, signal);
        QFETCH(bool, ignoredAtStart);
        const bool writing = moment == "writing";
        if (writing)
            QCOMPARE(testdb::loadFixture(kBigAssay), QString());
        const auto restore = qScopeGuard([writing] {
            if (writing)
                testdb::loadFixture(kSearchFixture);
        });
        QTemporaryDir out;
        QTemporaryDir work;
        const SilentPort silent;
        testdb::TableLock entries("ensayos_ingresos");
        if (moment != "searching")
            entries.release();
        QProcess program;
        // A disposition of SIG_IGN passes to the program as nohup passes it.
        struct sigaction ignore {
        }, before{};
        ignore.sa_handler = SIG_IGN;
        if (ignoredAtStart)
            sigaction(signal, &ignore, &before);
        program.start(builtProgram(ENSAYOS_PROGRAM),
                      {"--config", moment == "connecting" ? writeSettings(work.path(), silent.port()) : settings_,
                       "--export", out.filePath("grande.xlsx"), "--assay", writing ? "BIG" : "T1", "--from",
                       "2019-05-01", "--to", "2019-06-06"});
        QVERIFY(program.waitForStarted());
        if (ignoredAtStart)
            sigaction(signal, &before, nullptr);
        const auto pid = static_cast<pid_t>(program.processId());
        if (moment == "starting") {
            // Once it takes the signal, while it waits for the code.
            QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(pid, signal) || program.state() != QProcess::Running, 30000);
        } else {
            program.write(QByteArray(kAccessCode) + "\n");
            program.closeWriteChannel();
        }
        // The moment comes (a program that ends before it tells why below): connecting,
        // the search waiting for its rows, the workbook on its way beside its final name.
        if (moment == "connecting")
            QTRY_VERIFY_WITH_TIMEOUT(connectionUnanswered(silent.port()) || program.state() != QProcess::Running,
                                     30000);
        if (moment == "searching")
            QTRY_VERIFY_WITH_TIMEOUT(statementWaitsForALock() || program.state() != QProcess::Running, 30000);
        if (writing)
            QTRY_VERIFY_WITH_TIMEOUT(!entriesOf(out.path()).isEmpty() || program.state() != QProcess::Running, 60000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        ::kill(pid, signal);
        // Well before the 10 s that connecting waits for a server.
        QVERIFY(program.waitForFinished(5000));
        entries.release();
        if (ignoredAtStart) {
            QCOMPARE(program.exitCode(), int(ExportStatus::Done));
            QCOMPARE(entriesOf(out.path()), QStringList{"grande.xlsx"});
            return;
        }
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == int(ExportStatus::Interrupted), qPrintable(errors));
        QCOMPARE(entriesOf(out.path()), QStringList());
        QVERIFY2(errors.contains("Interrumpido: no se escribi\u00f3"), qPrintable(errors));
#endif
    }

    // A signal as the complete workbook takes its name (the program held there by gdb,
    // the kill from outside): the workbook was written, and the status says so.
    void aSignalAsTheWorkbookTakesItsNameLeavesItWritten()
    {
#ifdef _WIN32
        QSKIP("gdb holds the Linux program at its rename");
#else
        QTemporaryDir out;
        QTemporaryDir work;
        const QString code = work.filePath("clave");
        QFile codeFile(code);
        QVERIFY(codeFile.open(QIODevice::WriteOnly));
        codeFile.write(QByteArray(kAccessCode) + "\n");
        codeFile.close();
        // gdb's run goes through a shell, which takes the code from its file.
        QString run = "run";
        for (const QString& argument : exportArguments(out.filePath("libro.xlsx"), "date"))
            run += " '" + argument + "'";
        run += " < '" + code + "'";
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start("gdb", {"-nx",
                          "-batch",
                          "-ex",
                          "set pagination off",
                          "-ex",
                          "handle SIGTERM nostop noprint pass",
                          "-ex",
                          "catch syscall renameat",
                          "-ex",
                          "condition 1 $_streq((char*)$r10, \"libro.xlsx\")",
                          "-ex",
                          run,
                          "-ex",
                          "continue",
                          "-ex",
                          "python import os; os.kill(gdb.selected_inferior().pid, 15)",
                          "-ex",
                          "continue",
                          "-ex",
                          "quit $_exitcode",
                          builtProgram(ENSAYOS_PROGRAM)});
        QVERIFY(gdb.waitForFinished(120000));
        const QString output = QString::fromUtf8(gdb.readAll());
        // Held on the way back from the rename, the workbook under its name already.
        QVERIFY2(output.contains("returned from syscall renameat"), qPrintable(output));
        QVERIFY2(gdb.exitCode() == int(ExportStatus::Done), qPrintable(output));
        QVERIFY2(!output.contains("Interrumpido"), qPrintable(output));
        QCOMPARE(entriesOf(out.path()), QStringList{"libro.xlsx"});
        QFile workbook(out.filePath("libro.xlsx"));
        QVERIFY(workbook.open(QIODevice::ReadOnly));
        QVERIFY(workbook.readAll().startsWith("PK"));
#endif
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

    // A link put where the workbook is being written, to someone's file: by another user
    // who may write the folder (a shared reports folder), it finds no way in and the
    // workbook takes its place; by the user running the export, the workbook is refused
    // its place, as it is when the link takes the workbook's own name meanwhile. Either
    // way the linked file stays as it was, and the workbook's name never becomes a link
    // that the export made.
    void aLinkPlantedWhileWritingWritesNothingThrough_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
#ifndef _WIN32
        QTest::newRow("by another user who may write the folder") << "intruder" << int(ExportStatus::Done) << QString();
        QTest::newRow("by the user who runs the export")
            << "inside" << int(ExportStatus::NotWritable)
            << "otro archivo tom\u00f3 el lugar del libro a medio escribir";
        QTest::newRow("at the workbook's own name")
            << "name" << int(ExportStatus::NotWritable) << "es un enlace simb\u00f3lico, no un archivo";
#endif
    }
    void aLinkPlantedWhileWritingWritesNothingThrough()
    {
#ifdef _WIN32
        QSKIP("links and other users are a POSIX matter here");
#else
        QFETCH(QString, where);
        QFETCH(int, status);
        QFETCH(QString, said);
        const LocalUsers users({"intruso"});
        if (!users.problem().isEmpty())
            QFAIL(qPrintable(users.problem()));
        QCOMPARE(testdb::loadFixture(kBigAssay), QString());
        const auto restore = qScopeGuard([] { testdb::loadFixture(kSearchFixture); });
        QTemporaryDir out;
        QTemporaryDir elsewhere;
        // Anyone may write the folder, and it has no sticky bit: anyone may rename in it.
        QCOMPARE(::chmod(QFile::encodeName(out.path()).constData(), 0777), 0);
        const QString file = out.filePath("libro.xlsx");
        const QString victim = elsewhere.filePath("ajeno");
        writeFile(file, "antes");
        writeFile(victim, "de otro");

        // The search held until the check before it, which makes a hidden folder of its
        // own for a moment, is over.
        testdb::TableLock entries("ensayos_ingresos");
        QProcess program;
        program.start(builtProgram(ENSAYOS_PROGRAM), {"--config", settings_, "--export", file, "--assay", "BIG",
                                                      "--from", "2019-05-01", "--to", "2019-06-06"});
        QVERIFY(program.waitForStarted());
        program.write(QByteArray(kAccessCode) + "\n");
        program.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(statementWaitsForALock() || program.state() != QProcess::Running, 30000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        entries.release();
        // The program held still once the hidden folder of its workbook is there, long
        // before the rows are all written and the workbook file opened again.
        QString hidden;
        for (QDeadlineTimer deadline(60000); (hidden = hiddenEntry(out.path())).isEmpty();)
            QVERIFY2(!deadline.hasExpired() && program.state() == QProcess::Running,
                     program.readAllStandardError().constData());
        const auto pid = static_cast<pid_t>(program.processId());
        ::kill(pid, SIGSTOP);
        const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
        const QString inside = out.filePath(hidden) + "/libro.xlsx";
        if (where == "intruder") {
            const ActingAs intruder(users.name("intruso"));
            // Not even the file in it can be taken away to make room for a link.
            QVERIFY(!QFile::remove(inside));
            QVERIFY(QFile::rename(out.filePath(hidden), out.filePath(hidden) + ".apartada"));
            QVERIFY(QDir(out.path()).mkdir(hidden));
            QVERIFY(QFile::link(victim, inside));
        } else {
            const QString planted = where == "inside" ? inside : file;
            QVERIFY(QFile::remove(planted));
            QVERIFY(QFile::link(victim, planted));
        }
        ::kill(pid, SIGCONT);
        QVERIFY(program.waitForFinished(60000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitCode() == status, qPrintable(errors));
        QVERIFY2(errors.contains(said), qPrintable(errors));
        QCOMPARE(readFile(victim), QByteArray("de otro"));
        if (where == "intruder") {
            QVERIFY(!QFileInfo(file).isSymLink());
            QVERIFY(readFile(file).startsWith("PK"));
            return;
        }
        QCOMPARE(entriesOf(out.path()), QStringList{"libro.xlsx"});
        if (where == "inside") {
            QVERIFY(!QFileInfo(file).isSymLink());
            QCOMPARE(readFile(file), QByteArray("antes"));
        } else {
            QCOMPARE(QFileInfo(file).symLinkTarget(), victim);
        }
#endif
    }

    // What stands at the workbook's name and is not a file of its own (a device, a pipe,
    // a link such as /dev/stdout, a folder) is never replaced, and a folder that cannot be
    // written is told: each before the server is asked anything, which here answers
    // nothing. The devices are the test's own, made in a mount namespace of its own,
    // never the machine's /dev.
    void whatIsNotAFileIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("make");  // shell commands making $d/libro.xlsx, in a fresh folder $d
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("after");  // what stat says of $d/libro.xlsx at the end
#ifndef _WIN32
        QTest::newRow("a device that takes anything, as /dev/null")
            << "mknod $d/libro.xlsx c 1 3" << int(ExportStatus::NotWritable) << "es un dispositivo, no un archivo"
            << "character special file";
        QTest::newRow("a device always full, as /dev/full")
            << "mknod $d/libro.xlsx c 1 7" << int(ExportStatus::NotWritable) << "es un dispositivo, no un archivo"
            << "character special file";
        QTest::newRow("a pipe") << "mkfifo $d/libro.xlsx" << int(ExportStatus::NotWritable)
                                << "es una tuber\u00eda, no un archivo"
                                << "fifo";
        QTest::newRow("a link to the standard output, as /dev/stdout")
            << "ln -s /proc/self/fd/1 $d/libro.xlsx" << int(ExportStatus::NotWritable)
            << "es un enlace simb\u00f3lico, no un archivo"
            << "symbolic link";
        QTest::newRow("a link to a file")
            << "echo antes > $d/otro && ln -s otro $d/libro.xlsx" << int(ExportStatus::NotWritable)
            << "es un enlace simb\u00f3lico, no un archivo"
            << "symbolic link";
        QTest::newRow("a folder") << "mkdir $d/libro.xlsx" << int(ExportStatus::Usage) << "no una carpeta"
                                  << "directory";
        QTest::newRow("a folder that cannot be written")
            << "mount -o remount,ro $d" << int(ExportStatus::NotWritable) << "no se puede escribir en "
            << "none";
#endif
    }
    void whatIsNotAFileIsNeverReplaced()
    {
#ifdef _WIN32
        QSKIP("device nodes and mount namespaces are Linux's");
#else
        QFETCH(QString, make);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, after);
        if (!runsAsAdministrator())
            QFAIL("only root can make a mount namespace and device nodes; run the test as root");
        QTemporaryDir work;
        QTemporaryDir mountPoint;
        const QString dead = writeSettings(work.path(), closedPort());
        QProcess shell;
        shell.start(
            "unshare",
            {"--mount", "--propagation", "private", "bash", "-c",
             "set -e; d=$1; mount -t tmpfs -o mode=755 ensayos-prueba \"$d\"; " + make +
                 "; status=0; \"$2\" --config \"$3\" --export \"$d/libro.xlsx\" --assay T1 <<<'" +
                 QString(kAccessCode) +
                 "' || status=$?; echo; echo \"after=$(stat -c %F \"$d/libro.xlsx\" 2>/dev/null || echo none)\"; "
                 "echo \"others=$(ls -A \"$d\" | grep -vx -e libro.xlsx -e otro | tr '\\n' ' ')\"; "
                 "echo \"otro=$(cat \"$d/otro\" 2>/dev/null)\"; exit $status",
             "bash", mountPoint.path(), builtProgram(ENSAYOS_PROGRAM), dead});
        QVERIFY(shell.waitForFinished(60000));
        const QString errors = QString::fromUtf8(shell.readAllStandardError());
        const QString output = QString::fromUtf8(shell.readAllStandardOutput());
        QVERIFY2(shell.exitCode() == status, qPrintable(errors + output));
        QVERIFY2(errors.contains(said), qPrintable(errors));
        QVERIFY2(output.contains("\nafter=" + after + "\n"), qPrintable(output));
        QVERIFY2(output.contains("\nothers=\n"), qPrintable(output));
        QVERIFY2(output.contains(make.contains("otro") ? "\notro=antes\n" : "\notro=\n"), qPrintable(output));
        QCOMPARE(entriesOf(mountPoint.path()), QStringList());
#endif
    }

    // A workbook that replaces a file of the user's own takes its mode and group, so a
    // report kept private stays so; when the user may not give it that group, the group's
    // bits go too, meant for that group alone. Anybody else's file gives it nothing of its
    // own: its owner would choose who reads what the export writes.
    void aReplacedFileGivesItsModeOnlyWhenItIsTheUsers_data()
    {
        QTest::addColumn<bool>("asRoot");     // the export runs as root, else as "lector"
        QTest::addColumn<QString>("owner");   // of the file replaced
        QTest::addColumn<QString>("group");   // of the file replaced
        QTest::addColumn<int>("mode");        // of the file replaced
        QTest::addColumn<QString>("group2");  // of the workbook, "" for the runner's
        QTest::addColumn<int>("mode2");       // of the workbook, -1 for the umask's
#ifndef _WIN32
        QTest::newRow("the user's own, for a group") << true << ""
                                                     << "lector" << 0640 << "lector" << 0640;
        QTest::newRow("another user's, open to all") << true << "lector"
                                                     << "lector" << 0666 << "" << -1;
        QTest::newRow("the user's own, for a group the user is not in") << false << "lector"
                                                                        << "otro" << 0640 << "" << 0600;
#endif
    }
    void aReplacedFileGivesItsModeOnlyWhenItIsTheUsers()
    {
#ifdef _WIN32
        QSKIP("modes and groups are POSIX's");
#else
        QFETCH(bool, asRoot);
        QFETCH(QString, owner);
        QFETCH(QString, group);
        QFETCH(int, mode);
        QFETCH(QString, group2);
        QFETCH(int, mode2);
        const LocalUsers users({"lector", "otro"});
        if (!users.problem().isEmpty())
            QFAIL(qPrintable(users.problem()));
        const uid_t runner = asRoot ? 0 : users.uid("lector");
        const gid_t runnersGroup = asRoot ? 0 : users.gid("lector");
        QTemporaryDir out;
        QTemporaryDir own;  // the runner's: its settings file, its temporary folder
        for (const QString& folder : {out.path(), own.path()})
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), runner, runnersGroup), 0);
        QString settings = settings_;
        if (!asRoot) {
            settings = own.filePath("ensayos.ini");
            QVERIFY(QFile::copy(settings_, settings));
            QCOMPARE(::chown(QFile::encodeName(settings).constData(), runner, runnersGroup), 0);
        }
        const QString file = out.filePath("libro.xlsx");
        writeFile(file, "antes");
        const QByteArray path = QFile::encodeName(file);
        QCOMPARE(::chown(path.constData(), owner.isEmpty() ? runner : users.uid(owner), users.gid(group)), 0);
        QCOMPARE(::chmod(path.constData(), static_cast<mode_t>(mode)), 0);

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("HOME", own.path());
        environment.insert("TMPDIR", own.path());
        program.setProcessEnvironment(environment);
        if (!asRoot)
            program.setChildProcessModifier([runner, runnersGroup] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(runnersGroup) != 0 || ::setuid(runner) != 0)
                    ::_exit(97);
            });
        QStringList arguments = exportArguments(file, "date");
        arguments[1] = settings;
        program.start(builtProgram(ENSAYOS_PROGRAM), arguments);
        program.write(QByteArray(kAccessCode) + "\n");
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(60000));
        QVERIFY2(program.exitCode() == int(ExportStatus::Done), program.readAllStandardError().constData());
        QVERIFY(readFile(file).startsWith("PK"));
        struct stat written {};
        QCOMPARE(::stat(path.constData(), &written), 0);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(written.st_uid, runner);
        QCOMPARE(written.st_gid, group2.isEmpty() ? runnersGroup : users.gid(group2));
        QCOMPARE(written.st_mode & 07777, mode2 < 0 ? (0666 & ~mask) : static_cast<mode_t>(mode2));
#endif
    }

    // As cron runs it: a few variables, with HOME or without, no runtime folder, no
    // display, the code from a file. The workbook is written, nothing is said, and the
    // temporary folder is left as it was (Qt would leave its runtime folder there).
    void asAScheduledJobItSaysNothingAndLeavesNothing_data()
    {
        QTest::addColumn<bool>("home");
#ifndef _WIN32
        QTest::newRow("cron's variables") << true;
        QTest::newRow("no HOME") << false;
#endif
    }
    void asAScheduledJobItSaysNothingAndLeavesNothing()
    {
#ifdef _WIN32
        QSKIP("cron's surroundings are Linux's");
#else
        QFETCH(bool, home);
        QTemporaryDir out;
        QTemporaryDir temporary;
        QTemporaryDir homeFolder;
        QProcessEnvironment cron;
        cron.insert("PATH", "/usr/bin:/bin");
        cron.insert("SHELL", "/bin/sh");
        cron.insert("LOGNAME", QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        if (home)
            cron.insert("HOME", homeFolder.path());
        // Where the system's temporary folder is for the program, to see what stays there.
        cron.insert("TMPDIR", temporary.path());
        QProcess program;
        program.setProcessEnvironment(cron);
        program.start(builtProgram(ENSAYOS_PROGRAM), exportArguments(out.filePath("libro.xlsx"), "date"));
        program.write(QByteArray(kAccessCode) + "\n");
        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(60000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitCode() == int(ExportStatus::Done), qPrintable(errors));
        QCOMPARE(errors, QString());
        QCOMPARE(entriesOf(out.path()), QStringList{"libro.xlsx"});
        QCOMPARE(entriesOf(temporary.path()), QStringList());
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
