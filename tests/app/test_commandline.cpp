#include "builtprogram.h"
#include "commandline.h"

#include <QProcess>
#include <QTest>

Q_DECLARE_METATYPE(Command)

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void parsing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("config");  // the file --config names; empty for none
        QTest::addColumn<QString>("error");   // a part of the message; empty when the line is good

        QTest::newRow("nothing: the window") << QStringList{} << Command::Run << ""
                                             << "";
        QTest::newRow("a file") << QStringList{"--config", "a b.ini"} << Command::Run << "a b.ini"
                                << "";
        QTest::newRow("a file after =") << QStringList{"--config=lab.ini"} << Command::Run << "lab.ini"
                                        << "";
        QTest::newRow("the hash with a file")
            << QStringList{"--config", "lab.ini", "--hash-access-code"} << Command::HashAccessCode << "lab.ini"
            << "";
        QTest::newRow("store") << QStringList{"--store-password"} << Command::StorePassword << ""
                               << "";
        QTest::newRow("forget with a file")
            << QStringList{"--forget-password", "--config", "x.ini"} << Command::ForgetPassword << "x.ini"
            << "";
        QTest::newRow("help wins over everything")
            << QStringList{"--store-password", "--config", "x.ini", "-h"} << Command::Help << ""
            << "";
        QTest::newRow("version") << QStringList{"--version"} << Command::Version << ""
                                 << "";
        QTest::newRow("-v") << QStringList{"-v"} << Command::Version << ""
                            << "";

        QTest::newRow("an unknown option") << QStringList{"--store"} << Command::Run << ""
                                           << "Opci\u00f3n desconocida: --store.";
        QTest::newRow("no file after --config") << QStringList{"--config"} << Command::Run << ""
                                                << "Falta el nombre del archivo despu\u00e9s de --config.";
        QTest::newRow("an empty file name") << QStringList{"--config", ""} << Command::Run << ""
                                            << "Falta el nombre del archivo despu\u00e9s de --config.";
        QTest::newRow("a stray argument") << QStringList{"lab.ini"} << Command::Run << ""
                                          << "Argumento de m\u00e1s: lab.ini.";
        QTest::newRow("two commands") << QStringList{"--store-password", "--forget-password"} << Command::Run << ""
                                      << "Indique una sola";
    }
    void parsing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Command, command);
        QFETCH(QString, config);
        QFETCH(QString, error);
        const Outcome<CommandLine> line = parseCommandLine(QStringList{"ensayos"} + arguments);
        if (!error.isEmpty()) {
            QVERIFY(!line);
            QVERIFY2(QString::fromStdString(line.error()).contains(error), line.error().c_str());
            return;
        }
        QVERIFY2(line.ok(), line.ok() ? "" : line.error().c_str());
        QCOMPARE(line->command, command);
        QCOMPARE(QString::fromStdString(line->configFile.value_or(std::string())), config);
    }

    // The program itself answers --help and --version on its standard output, with no
    // display to draw on and no settings to read.
    void theProgramAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("answer");
        QTest::newRow("--help") << "--help" << helpText();
        QTest::newRow("--version") << "--version" << versionText();
    }
    void theProgramAnswersWithoutADisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, answer);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ENSAYOS_CONFIG"})
            environment.remove(name);
        environment.insert("ENSAYOS_CONFIG", "ninguno.ini");
        program.setProcessEnvironment(environment);
        program.start(builtProgram(ENSAYOS_PROGRAM), {option});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).remove('\r'), answer);
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }

    void theVersionIsTheBuildsOwn() { QCOMPARE(versionText(), QStringLiteral("ensayos " ENSAYOS_VERSION "\n")); }

    // Every option the parser takes is in the help, and the help holds no line longer
    // than a terminal shows.
    void theHelpListsEveryOption()
    {
        const QString help = helpText();
        for (const char* option : {"--config <archivo>", "--hash-access-code", "--store-password", "--forget-password",
                                   "-h, --help", "-v, --version"})
            QVERIFY2(help.contains(QString::fromUtf8(option)), option);
        for (const QString& line : help.split('\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
