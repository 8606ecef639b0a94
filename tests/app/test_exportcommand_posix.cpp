// The export from the command line where only POSIX goes: signals, gdb at the rename,
// links and other users, devices and mount namespaces, modes and groups, cron.

#include "cli/exportcommand.h"
#include "tests/app/exportcommandtest.h"
#include "tests/app/searchfixture.h"
#include "tests/support/builtprogram.h"
#include "tests/support/closedport.h"
#include "tests/support/filecontent.h"
#include "tests/support/filepermissions.h"
#include "tests/support/localusers.h"
#include "tests/support/silentport.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

}  // namespace

class TestExportCommandPosix : public ExportCommandTest {
    Q_OBJECT

private slots:
    // A signal at any moment of the work: Ctrl+C, a kill, the terminal gone. Nothing is
    // left and the status says so, promptly, also while the program waits on a server;
    // under nohup the hangup changes nothing.
    void aSignalLeavesNothing_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignoredAtStart");
        QTest::newRow("SIGTERM as it starts") << "starting" << int(SIGTERM) << false;
        QTest::newRow("SIGTERM while a silent server is awaited") << "connecting" << int(SIGTERM) << false;
        QTest::newRow("SIGINT while the search waits for its rows") << "searching" << int(SIGINT) << false;
        QTest::newRow("SIGINT while writing") << "writing" << int(SIGINT) << false;
        QTest::newRow("SIGTERM while writing") << "writing" << int(SIGTERM) << false;
        QTest::newRow("SIGHUP while writing") << "writing" << int(SIGHUP) << false;
        QTest::newRow("SIGHUP under nohup") << "writing" << int(SIGHUP) << true;
    }
    void aSignalLeavesNothing()
    {
        QFETCH(QString, moment);
        QFETCH(int, signal);
        QFETCH(bool, ignoredAtStart);
        const bool writing = moment == "writing";
        if (writing)
            QCOMPARE(testdb::loadFixture(bigAssay()), QString());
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
    }

    // A signal as the complete workbook takes its name (the program held there by gdb,
    // the kill from outside): the workbook was written, and the status says so.
    void aSignalAsTheWorkbookTakesItsNameLeavesItWritten()
    {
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
        QTest::newRow("by another user who may write the folder") << "intruder" << int(ExportStatus::Done) << QString();
        QTest::newRow("by the user who runs the export")
            << "inside" << int(ExportStatus::NotWritable)
            << "otro archivo tom\u00f3 el lugar del libro a medio escribir";
        QTest::newRow("at the workbook's own name")
            << "name" << int(ExportStatus::NotWritable) << "es un enlace simb\u00f3lico, no un archivo";
    }
    void aLinkPlantedWhileWritingWritesNothingThrough()
    {
        QFETCH(QString, where);
        QFETCH(int, status);
        QFETCH(QString, said);
        const LocalUsers users({"intruso"});
        if (!users.problem().isEmpty())
            QFAIL(qPrintable(users.problem()));
        QCOMPARE(testdb::loadFixture(bigAssay()), QString());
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
        // The program held still once the workbook's file is made in its hidden folder,
        // long before the rows are all written and that file opened again. The folder
        // comes a moment before the file, a moment a slow machine can stop in.
        QString hidden;
        const auto made = [&] {
            hidden = hiddenEntry(out.path());
            return !hidden.isEmpty() && QFileInfo::exists(out.filePath(hidden) + "/libro.xlsx");
        };
        for (QDeadlineTimer deadline(60000); !made();)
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
    }
    void whatIsNotAFileIsNeverReplaced()
    {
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
        QTest::newRow("the user's own, for a group") << true << ""
                                                     << "lector" << 0640 << "lector" << 0640;
        QTest::newRow("another user's, open to all") << true << "lector"
                                                     << "lector" << 0666 << "" << -1;
        QTest::newRow("the user's own, for a group the user is not in") << false << "lector"
                                                                        << "otro" << 0640 << "" << 0600;
    }
    void aReplacedFileGivesItsModeOnlyWhenItIsTheUsers()
    {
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
    }

    // As cron runs it: a few variables, with HOME or without, no runtime folder, no
    // display, the code from a file. The workbook is written, nothing is said, and the
    // temporary folder is left as it was (Qt would leave its runtime folder there).
    void asAScheduledJobItSaysNothingAndLeavesNothing_data()
    {
        QTest::addColumn<bool>("home");
        QTest::newRow("cron's variables") << true;
        QTest::newRow("no HOME") << false;
    }
    void asAScheduledJobItSaysNothingAndLeavesNothing()
    {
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
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestExportCommandPosix test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_exportcommand_posix.moc"
