#include "cli/commandline.h"
#include "common/accesscode.h"
#include "tests/app/commandlinerows.h"
#include "tests/support/builtprogram.h"
#include "tests/support/filepermissions.h"
#include "tests/support/typedline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// QTest keeps the cells of a table as QVariant, so addColumn and QFETCH need Command registered as
// a metatype. The macro has to stand at global scope and before the first use of the type.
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
        QTest::newRow("a file given twice") << QStringList{"--config", "a.ini", "--config=b.ini"} << Command::Run << ""
                                            << "La opci\u00f3n --config se dio m\u00e1s de una vez.";
        QTest::newRow("a command given twice")
            << QStringList{"--forget-password", "--forget-password"} << Command::Run << ""
            << "La opci\u00f3n --forget-password se dio m\u00e1s de una vez.";
    }
    void parsing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Command, command);
        QFETCH(QString, config);
        QFETCH(QString, error);
        const Outcome<CommandLine, std::string> line = parseCommandLine(QStringList{"ensayos"} + arguments);
        if (!error.isEmpty()) {
            QVERIFY(!line);
            QVERIFY2(QString::fromStdString(line.error()).contains(error), line.error().c_str());
            return;
        }
        QVERIFY2(line.ok(), line.ok() ? "" : line.error().c_str());
        QCOMPARE(line->command, command);
        QCOMPARE(QString::fromStdString(line->configFile.value_or(std::string())), config);
    }

    // The search of --export: the window's defaults where an option is left out, each
    // option's mistake told by its name.
    void exportRequests_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");  // file|assay|from|to|order, or a part of the message

        QTest::newRow("all given") << QStringList{"--export",   "a b.xlsx", "--assay",    " T1 ",    "--from",
                                                  "2026-02-28", "--to",     "2026-03-01", "--order", "description"}
                                   << "a b.xlsx|T1|2026-2-28|2026-3-1|2";
        QTest::newRow("the window's defaults") << QStringList{"--export=x.xlsx", "--assay=T1"} << "x.xlsx|T1|||0";
        QTest::newRow("by product") << QStringList{"--export", "x.xlsx", "--assay", "T1", "--order", "product"}
                                    << "x.xlsx|T1|||1";
        QTest::newRow("a leap day") << QStringList{"--export", "x", "--assay", "T1", "--to", "2028-02-29"}
                                    << "x|T1||2028-2-29|0";
        QTest::newRow("no assay") << QStringList{"--export", "x.xlsx"} << "necesita el c\u00f3digo";
        QTest::newRow("a blank assay") << QStringList{"--export", "x.xlsx", "--assay", "  "}
                                       << "necesita el c\u00f3digo";
        QTest::newRow("no file") << QStringList{"--export", "", "--assay", "T1"} << "Falta el nombre del libro";
        QTest::newRow("a day that is not")
            << QStringList{"--export", "x", "--assay", "T1", "--from", "2026-02-29"} << "--from debe ser una fecha";
        QTest::newRow("another form of date")
            << QStringList{"--export", "x", "--assay", "T1", "--to", "1/11/2026"} << "--to debe ser una fecha";
        QTest::newRow("an order in Spanish") << QStringList{"--export", "x", "--assay", "T1", "--order", "fecha"}
                                             << "--order debe ser date, product o description";
        QTest::newRow("a search without --export") << QStringList{"--assay", "T1"} << "van con --export";
        QTest::newRow("--list-assays with a search")
            << QStringList{"--list-assays", "--from", "2026-01-01"} << "van con --export";
        QTest::newRow("two commands") << QStringList{"--export", "x", "--assay", "T1", "--list-assays"}
                                      << "Indique una sola";
        QTest::newRow("a day given twice")
            << QStringList{"--export", "x", "--assay", "T1", "--to", "2026-03-01", "--to", "2026-03-08"}
            << "La opci\u00f3n --to se dio m\u00e1s de una vez.";
        QTest::newRow("two workbooks") << QStringList{"--export", "x", "--assay", "T1", "--export", "y"}
                                       << "La opci\u00f3n --export se dio m\u00e1s de una vez.";
    }
    void exportRequests()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const Outcome<CommandLine, std::string> line = parseCommandLine(QStringList{"ensayos"} + arguments);
        if (!expected.contains('|')) {
            QVERIFY(!line);
            QVERIFY2(QString::fromStdString(line.error()).contains(expected), line.error().c_str());
            return;
        }
        QVERIFY2(line.ok(), line.ok() ? "" : line.error().c_str());
        QCOMPARE(line->command, Command::Export);
        const ExportRequest& r = line->exportRequest;
        const auto day = [](const std::optional<Date>& d) {
            return d ? QStringLiteral("%1-%2-%3").arg(d->year).arg(d->month).arg(d->day) : QString();
        };
        QCOMPARE(QStringList({QString::fromStdString(r.file), QString::fromStdString(r.assay), day(r.from), day(r.to),
                              QString::number(r.order)})
                     .join('|'),
                 expected);
    }

    // The days an export searches on a given day: the window's where one is left out, and
    // a first day after the last refused by naming both, whichever were given.
    void exportRanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");  // first|last, or a part of the message

        QTest::newRow("both given") << "2026-11-01"
                                    << "2026-11-30"
                                    << "2026-11-01|2026-11-30";
        QTest::newRow("one day") << "2026-11-30"
                                 << "2026-11-30"
                                 << "2026-11-30|2026-11-30";
        QTest::newRow("the window's") << ""
                                      << ""
                                      << "2026-10-01|2026-11-20";
        QTest::newRow("from today on") << "2026-11-20"
                                       << ""
                                       << "2026-11-20|2026-11-20";
        QTest::newRow("up to the window's first day") << ""
                                                      << "2026-10-01"
                                                      << "2026-10-01|2026-10-01";
        QTest::newRow("the first after the last") << "2026-11-30"
                                                  << "2026-11-01"
                                                  << "--from (2026-11-30) es posterior a --to (2026-11-01).";
        QTest::newRow("a first day after today") << "2026-11-21"
                                                 << ""
                                                 << "--from (2026-11-21) es posterior a hoy (2026-11-20)";
        QTest::newRow("a last day before the window's first") << ""
                                                              << "2026-09-30"
                                                              << "--to (2026-09-30) es anterior al 2026-10-01";
    }
    void exportRanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QStringList arguments{"ensayos", "--export", "x.xlsx", "--assay", "T1"};
        if (!from.isEmpty())
            arguments << "--from" << from;
        if (!to.isEmpty())
            arguments << "--to" << to;
        const Outcome<CommandLine, std::string> line = parseCommandLine(arguments);
        QVERIFY2(line.ok(), line.ok() ? "" : line.error().c_str());
        const Outcome<DateRange, std::string> range = exportRange(line->exportRequest, QDate(2026, 11, 20));
        if (!expected.contains('|')) {
            QVERIFY(!range);
            QVERIFY2(QString::fromStdString(range.error()).contains(expected), range.error().c_str());
            return;
        }
        QVERIFY2(range.ok(), range.ok() ? "" : range.error().c_str());
        const auto day = [](const Date& d) { return QDate(d.year, d.month, d.day).toString(Qt::ISODate); };
        QCOMPARE(day(range->first) + '|' + day(range->last), expected);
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
        // If QT_QPA_PLATFORM stayed set, a value such as offscreen would let the program open a
        // window without a display, and the test would no longer prove that these options need
        // none.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ENSAYOS_CONFIG"})
            environment.remove(name);
        environment.insert("ENSAYOS_CONFIG", "ninguno.ini");
        program.setProcessEnvironment(environment);
        program.start(builtProgram(ENSAYOS_PROGRAM), {option});
        QVERIFY(program.waitForFinished(30000));
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // The carriage returns of Windows line ends are dropped before the whole text is compared.
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).remove('\r'), answer);
        // Nothing at all may reach standard error, so even a warning from a library would fail
        // here.
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }

    // The access code piped in as the documented command types it, in the platform's
    // shell: trimmed as the code box trims it, so cmd.exe's blank before "|" does no harm.
    void theCodeIsHashedAsTheBoxTrimsIt_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("error");  // a part of the message; empty when the code is hashed
        QTest::newRow("echo CODE | ensayos") << "echo DEM2026 | {ensayos} --hash-access-code"
                                             << "";
        QTest::newRow("echo CODE| ensayos") << "echo DEM2026| {ensayos} --hash-access-code"
                                            << "";
        addShellOnlyCodeRows();
        QTest::newRow("small letters") << "echo dem2026 | {ensayos} --hash-access-code"
                                       << "tres letras may\u00fasculas";
    }
    void theCodeIsHashedAsTheBoxTrimsIt()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        const TypedRun run = runTypedLine(line, builtProgram(ENSAYOS_PROGRAM));
        if (!error.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(error), qPrintable(run.err));
            return;
        }
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.startsWith("AccessCodeHash=") && run.out.count('\n') == 1, qPrintable(run.out));
        QVERIFY(accessCodeMatches(run.out.mid(15).trimmed().toStdString(), "DEM2026"));
    }

    // Every option the parser takes is in the help, and the help holds no line longer
    // than a terminal shows.
    void theHelpListsEveryOption()
    {
        const QString help = helpText();
        for (const char* option : {"--config <archivo>", "--hash-access-code", "--store-password", "--forget-password",
                                   "-h, --help", "-v, --version"})
            QVERIFY2(help.contains(QString::fromUtf8(option)), option);
        // QString counts UTF-16 units and not bytes, so an accented letter counts as one place. A
        // line of exactly 80 still passes.
        for (const QString& line : help.split('\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }
};

// This main makes a QCoreApplication, so the tests themselves need no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
