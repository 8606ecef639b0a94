#include "cli/commandline.h"
#include "common/accesscode.h"
#include "tests/support/builtprogram.h"
#include "tests/support/filepermissions.h"
#include "tests/support/terminal.h"
#include "tests/support/typedline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A settings file of the user's own in `folder`, for a server nobody reaches: for what
// the program does before it connects.
QString settingsWithoutServer(const QString& folder)
{
    const QString path = folder + "/ensayos.ini";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("ServerAddress=127.0.0.1\nServerPassword=ninguna\nAccessCodeHash=" +
               QByteArray::fromStdString(*hashAccessCode("ABC1234")) + "\n");
    file.close();
    letOnlyTheOwnerRead(path);
    return path;
}

}  // namespace

class TestCommandLinePosix : public QObject {
    Q_OBJECT
private slots:
    // Ctrl+C at the code's prompt on a terminal ends the program at once, the export as
    // interrupted, and the terminal echoes again: the shell after it shows what is typed.
    void ctrlCAtThePromptGivesTheEchoBack_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("--export") << QStringList{"--export", "{out}/libro.xlsx", "--assay", "T1"} << 7
                                  << QByteArray("Interrumpido: no se escribi\u00f3");
        QTest::newRow("--hash-access-code") << QStringList{"--hash-access-code"} << 128 + SIGINT << QByteArray();
    }
    void ctrlCAtThePromptGivesTheEchoBack()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, said);
        QTemporaryDir out;
        arguments.replaceInStrings("{out}", out.path());
        TerminalProgram program(builtProgram(ENSAYOS_PROGRAM),
                                QStringList{"--config", settingsWithoutServer(out.path())} + arguments);
        QVERIFY(program.started());
        QVERIFY2(program.waitForShown("Clave de acceso: ", 30000), program.shown().constData());
        QVERIFY(!program.echoes());
        program.type("\x03");
        const std::optional<int> ended = program.waitForEnd(10000);
        QVERIFY2(ended, program.shown().constData());
        QCOMPARE(*ended, status);
        QVERIFY(program.echoes());
        QVERIFY2(program.shown().contains(said), program.shown().constData());
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"ensayos.ini"});
    }

    // Qt's note on a missing XDG_RUNTIME_DIR, which every program started outside a
    // desktop session gets and its user can do nothing about, stays out of the window's
    // output, where the program's own messages go.
    void theWindowsOutputHoldsNoRuntimeFolderNote()
    {
        QTemporaryDir work;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Qt's own runtime folder goes here, and with the test's folder.
        environment.insert("TMPDIR", work.path());
        environment.insert("ENSAYOS_CONFIG", work.filePath("ninguno.ini"));
        environment.insert("ENSAYOS_MESSAGE_LOG", work.filePath("mensajes"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(builtProgram(ENSAYOS_PROGRAM), QStringList());
        // Its box about the missing settings file is up, the same text on its output.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(work.filePath("mensajes")).size() > 0, 30000);
        program.kill();
        program.waitForFinished();
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(errors.contains("ninguno.ini"), qPrintable(errors));
        QVERIFY2(!errors.contains("XDG_RUNTIME_DIR"), qPrintable(errors));
    }

    // The blanks dropped from a piped password are told in the platform's words: the
    // shell whose echo leaves one behind is Windows' own.
    void droppedBlanksAreToldInThePlatformsWords()
    {
        QTemporaryDir work;
        // No keyring answers: the note comes before the keyring is asked.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + work.filePath("sin-bus")));
        const TypedRun run = runTypedLine("echo ' clave ' | {ensayos} --store-password", builtProgram(ENSAYOS_PROGRAM),
                                          {"--config", settingsWithoutServer(work.path())});
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY2(run.err.contains("al principio o al final: no forman parte de la contrase\u00f1a"),
                 qPrintable(run.err));
        QVERIFY2(!run.err.contains("cmd.exe"), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCommandLinePosix)
#include "test_commandline_posix.moc"
