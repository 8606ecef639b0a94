#include "export/exportgrid.h"
#include "export/temporaryfolder.h"
#include "export/xlsxtarget.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"
#include "tests/support/messagecapture.h"
#include "tests/support/progresswatch.h"

#ifndef _WIN32
#include "tests/support/scriptfile.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

class KeepingViewer : public WorkbookViewer {
public:
    bool available() const override { return true; }
    Outcome<void> open(const QString& path) override
    {
        paths << path;
        return {};
    }
    QStringList paths;
};

void fill(GridEnsayos& grid, int rows)
{
    addItems(grid, rows, [](int n) { return assayRow(n, "Una descripci\u00f3n de producto bastante larga para llenar"); });
}

// The child side of fullDiskRemovesThePartialFile: exports under a file size limit into
// the given folder and prints the messages it would show.
int exportOnAFullDisk(const QString& root)
{
#ifndef _WIN32
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
#endif
    GridEnsayos grid;
    fill(grid, 20000);
    MessageCapture messages;
    XlsxOpener opener(std::make_shared<KeepingViewer>(), root);
    exportSheet(gridSheet(grid), opener, &grid);
    for (const QString& text : messages.texts())
        std::printf("%s\n", qPrintable(text));
    std::printf("rows still in the grid: %d\n", grid.itemCount());
    return 0;
}

}  // namespace

class TestXlsxTarget : public QObject {
    Q_OBJECT
private slots:
    void spreadsheetCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("available");
#ifdef _WIN32
        QTest::newRow("program on PATH") << "cmd.exe" << true;
        QTest::newRow("program with arguments") << "cmd.exe /c rem" << true;
        QTest::newRow("absolute path") << "C:\\windows\\system32\\cmd.exe" << true;
#else
        QTest::newRow("program on PATH") << "true" << true;
        QTest::newRow("program with arguments") << "env -i" << true;
        QTest::newRow("absolute path") << "/bin/true" << true;
#endif
        QTest::newRow("no such program") << "no-such-spreadsheet-program" << false;
        QTest::newRow("no such path") << "/nonexistent/calc" << false;
        QTest::newRow("not executable") << QDir::temp().filePath("ensayos-not-a-program") << false;
        QTest::newRow("blank command") << "  " << false;
    }
    void spreadsheetCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, available);
        QFile plain(QDir::temp().filePath("ensayos-not-a-program"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        XlsxOpener opener(makeCommandViewer(command.toStdString()));
        const auto opened = opener.open();
        QCOMPARE(opened.ok(), available);
        if (!available)
            QCOMPARE(opened.error(), std::string("CO_E_CLASSSTRING"));
        plain.remove();
    }

    void eachWorkbookInItsOwnPrivateFolder()
    {
        QTemporaryDir root;
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener(viewer, root.path());
        GridEnsayos grid;
        fill(grid, 3);
        exportSheet(gridSheet(grid), opener, &grid);
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(viewer->paths.size(), 2);
        QVERIFY(viewer->paths[0] != viewer->paths[1]);
        for (const QString& path : viewer->paths) {
            QVERIFY(QFile::exists(path));
            const QFileInfo folder(QFileInfo(path).path());
            QCOMPARE(QDir::cleanPath(folder.path()), QDir::cleanPath(root.path()));
#ifndef _WIN32
            QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                     QFile::Permissions());
#endif
        }
    }

    // Escaping a literal "_xHHHH_" lengthens a text: one at the cell's limit must still
    // fit once stored, else the whole workbook fails.
    void aTextOfEscapesAtTheLimitIsWritten()
    {
        QTemporaryDir root;
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener(viewer, root.path());
        GridEnsayos grid;
        fill(grid, 1);
        MessageCapture messages;
        grid.header(8, QString("_x0041_").repeated(4681));
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(viewer->paths.size(), 1);
    }

    // "Cancelar" at the progress window: no workbook stays in the temporary folder, no
    // viewer starts, nothing is said.
    void aCancelledExportLeavesNothing()
    {
        QTemporaryDir root;
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener(viewer, root.path());
        GridEnsayos grid;
        fill(grid, 300000);
        MessageCapture messages;
        const CancelAtProgress cancel;
        exportSheet(gridSheet(grid), opener, &grid);
        QVERIFY(cancel.pressed());
        QCOMPARE(messages.texts(), QStringList());
        QTRY_COMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                     QStringList());
        QCOMPARE(viewer->paths, QStringList());
        QCOMPARE(grid.itemCount(), 300000);
    }

    void aFolderThatCannotBeMadeIsNotAvailable()
    {
        QTemporaryDir scratch;
        const QString notAFolder = scratch.filePath("archivo");
        QFile file(notAFolder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener(viewer, notAFolder);
        GridEnsayos grid;
        fill(grid, 2);
        MessageCapture messages;
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.texts()[0].startsWith("Error: MS Excel not available. [no se puede crear una carpeta en "),
                 qPrintable(messages.texts()[0]));
        QVERIFY(messages.texts()[0].endsWith("]"));
        QVERIFY(viewer->paths.isEmpty());
        QCOMPARE(grid.itemCount(), 2);
    }

    void aViewerThatCannotStartLeavesNothing()
    {
#ifdef _WIN32
        QSKIP("a script with a missing interpreter is a POSIX matter");
#else
        QTemporaryDir scratch;
        const QString broken = scratch.filePath("planilla");
        writeScript(broken, "#!/nonexistent/interpreter\n");
        XlsxOpener opener(makeCommandViewer(broken.toStdString()), scratch.path());
        GridEnsayos grid;
        fill(grid, 2);
        MessageCapture messages;
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.texts()[0].startsWith("No se pudo abrir la planilla con " + broken),
                 qPrintable(messages.texts()[0]));
        QCOMPARE(QDir(scratch.path()).entryList({"ensayos-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
#endif
    }

    // An export leaves its folder for the spreadsheet program; a day on, an export
    // removes it, and nothing that is not such a folder of the user's own.
    void exportFoldersADayOldGo()
    {
        QTemporaryDir root;
        QTemporaryDir outside;
        const auto make = [&](const QString& name) {
            const QString path = root.filePath(name);
            QDir().mkpath(path + "/dentro");
            return path;
        };
        const QString own = make("ensayos-AbC123");
        const QStringList others = {make("ensayos-antiguo"), make("otro-AbC456")};
#ifndef _WIN32
        QVERIFY(QFile::link(outside.path(), root.filePath("ensayos-LnK000")));
        QVERIFY(QFile(outside.filePath("ajeno.xlsx")).open(QIODevice::WriteOnly));
        QString ofAnotherUser;
        if (::geteuid() == 0) {
            ofAnotherUser = make("ensayos-Otr000");
            QCOMPARE(::chown(ofAnotherUser.toLocal8Bit().constData(), 65534, 65534), 0);
        }
#endif
        const QDateTime now = QDateTime::currentDateTime();
        removeStaleExportFolders(root.path(), now.addSecs(23 * 3600));
        QVERIFY(QFileInfo::exists(own));
        removeStaleExportFolders(root.path(), now.addSecs(25 * 3600));
        QVERIFY(!QFileInfo::exists(own));
        for (const QString& path : others)
            QVERIFY2(QFileInfo::exists(path + "/dentro"), qPrintable(path));
#ifndef _WIN32
        QVERIFY(QFileInfo::exists(outside.filePath("ajeno.xlsx")));
        if (!ofAnotherUser.isEmpty())
            QVERIFY(QFileInfo::exists(ofAnotherUser + "/dentro"));

        // The export itself clears them, before it makes its own folder.
        const QString old = make("ensayos-XyZ789");
        std::filesystem::last_write_time(old.toStdString(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
        const auto viewer = std::make_shared<KeepingViewer>();
        XlsxOpener opener(viewer, root.path());
        GridEnsayos grid;
        fill(grid, 1);
        exportSheet(gridSheet(grid), opener, &grid);
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(viewer->paths.size(), 1);
        QVERIFY(QFileInfo::exists(viewer->paths[0]));
#endif
    }

    // The viewer outlives the program: it must hold nothing of ours but the standard
    // input, output and error.
    void theViewerGetsOnlyTheStandardDescriptors()
    {
#ifdef _WIN32
        QSKIP("descriptors are read from /proc");
#else
        QTemporaryDir scratch;
        const DescriptorListingViewer viewer = writeDescriptorListingViewer(scratch.path());
        // Something of ours that a careless start would hand on.
        const int inherited = ::open("/dev/null", O_RDONLY);
        QVERIFY(inherited > 2);

        XlsxOpener opener(makeCommandViewer(viewer.command.toStdString()), scratch.path());
        GridEnsayos grid;
        fill(grid, 1);
        MessageCapture messages;
        exportSheet(gridSheet(grid), opener, &grid);
        ::close(inherited);
        QVERIFY(messages.shown.isEmpty());
        QTRY_VERIFY(QFileInfo(viewer.listing).size() > 0);
        QFile list(viewer.listing);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // Descriptors 0, 1 and 2, and the one through which ls reads the folder.
        QStringList fds;
        for (const QString& line : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts))
            if (line.contains(" -> "))
                fds << line.section(" -> ", 0, 0).section(' ', -1);
        QVERIFY2(fds.size() == 4 && fds.mid(0, 3) == QStringList({"0", "1", "2"}), qPrintable(fds.join(' ')));
#endif
    }

    // A file that can no longer grow: the message names the cause, the partial workbook
    // goes, and the program goes on with its grid.
    // The folder gone before the workbook is saved: the library's reason and the
    // system's, as one sentence.
    void aWorkbookThatCannotBeSavedIsToldOnce()
    {
#ifdef _WIN32
        QSKIP("Windows keeps a folder while a file in it is open");
#endif
        QTemporaryDir root;
        XlsxOpener opener(std::make_shared<KeepingViewer>(), root.path());
        Outcome<std::unique_ptr<SheetTarget>> target = opener.open();
        QVERIFY(target);
        (*target)->startWorkbook({"Arial", 10, 1});
        (*target)->writeHeaderRow(std::vector<std::string>{"Nº ingreso"});
        for (const QString& folder : QDir(root.path()).entryList({"ensayos-*"}, QDir::Dirs))
            QVERIFY(QDir(root.filePath(folder)).removeRecursively());
        const Outcome<void> shown = (*target)->save();
        QVERIFY(!shown);
        const QString message = QString::fromStdString(shown.error());
        QVERIFY2(message.startsWith("No se pudo escribir la planilla: ") && message.endsWith('.') &&
                     !message.endsWith("..") && !message.contains(".:"),
                 qPrintable(message));
    }

    void fullDiskRemovesThePartialFile()
    {
#ifdef _WIN32
        QSKIP("the file size limit is a POSIX means");
#else
        QTemporaryDir root;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--export-on-a-full-disk"), root.path()});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(output.startsWith(QStringLiteral("No se pudo escribir la planilla: ")), qPrintable(output));
        const QString message = output.section('\n', 0, 0);
        QVERIFY2(message.endsWith('.') && !message.endsWith(".."), qPrintable(message));
        QVERIFY2(output.contains(QStringLiteral("rows still in the grid: 20000")), qPrintable(output));
        QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
#endif
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--export-on-a-full-disk")
        return exportOnAFullDisk(QString::fromLocal8Bit(argv[2]));
    TestXlsxTarget test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_xlsxtarget.moc"
