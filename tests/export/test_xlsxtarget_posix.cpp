#include "core/messages.h"
#include "core/sheet/exportsheet.h"
#include "core/sheet/xlsxtarget.h"
#include "sistemas/abm/planilla.h"
#include "tests/export/xlsxtargetfixture.h"
#include "tests/support/gridaccess.h"
#include "tests/support/messagecapture.h"
#include "tests/support/scriptfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The child side of fullDiskRemovesThePartialFile: exports under a file size limit into
// the given folder and prints the messages it would show.
int exportOnAFullDisk(const QString& root)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{256 * 1024, 256 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    GridEnsayos grid;
    fill(grid, 20000);
    MessageCapture messages;
    XlsxOpener opener({root, {}}, std::make_shared<KeepingViewer>(), root);
    exportSheet(gridSheet(grid), opener, &grid);
    for (const QString& text : messages.texts())
        std::printf("%s\n", qPrintable(text));
    std::printf("rows still in the grid: %d\n", grid.itemCount());
    return 0;
}

}  // namespace

class TestXlsxTargetPosix : public QObject {
    Q_OBJECT
private slots:
    // The workbook is complete and in its place when the viewer cannot start: it stays,
    // and the message says where.
    void aViewerThatCannotStartSaysWhereTheWorkbookIs()
    {
        QTemporaryDir scratch;
        const QString broken = scratch.filePath("planilla");
        writeScript(broken, "#!/nonexistent/interpreter\n");
        QTemporaryDir place;
        XlsxOpener opener({place.path(), {}}, *makeCommandViewer(broken.toStdString()), scratch.path());
        GridEnsayos grid;
        fill(grid, 2);
        MessageCapture messages;
        exportSheet(gridSheet(grid), opener, &grid);
        QCOMPARE(messages.shown.size(), 1);
        const QString message = messages.texts()[0];
        QVERIFY2(message.startsWith("No se pudo abrir la planilla con " + broken), qPrintable(message));
        const QStringList workbooks = contents(place.path());
        QCOMPARE(workbooks.size(), 1);
        QVERIFY2(message.endsWith(" La planilla qued\u00f3 en " + place.filePath(workbooks[0]) + "."),
                 qPrintable(message));
        QCOMPARE(contents(scratch.path()), QStringList{"planilla"});
    }

    // The viewer outlives the program: it must hold nothing of ours but the standard
    // input, output and error.
    void theViewerGetsOnlyTheStandardDescriptors()
    {
        QTemporaryDir scratch;
        const DescriptorListingViewer viewer = writeDescriptorListingViewer(scratch.path());
        // Something of ours that a careless start would hand on.
        const int inherited = ::open("/dev/null", O_RDONLY);
        QVERIFY(inherited > 2);

        XlsxOpener opener({scratch.path(), {}}, *makeCommandViewer(viewer.command.toStdString()), scratch.path());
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
    }

    // A file that can no longer grow: the message names the cause, the partial workbook
    // goes, and the program goes on with its grid.
    void fullDiskRemovesThePartialFile()
    {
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
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--export-on-a-full-disk")
        return exportOnAFullDisk(QString::fromLocal8Bit(argv[2]));
    TestXlsxTargetPosix test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_xlsxtarget_posix.moc"
