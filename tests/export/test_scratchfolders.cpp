// The scratch folders of the export and their cleanup: only folders the program made,
// judged by the newest thing in them, never following a link, never taking a file that
// someone else put there.

#include "core/sheet/exportsheet.h"
#include "core/sheet/temporaryfolder.h"
#include "core/sheet/xlsxtarget.h"
#include "sistemas/abm/planilla.h"
#include "tests/export/plantduringremoval.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

enum class Mark {
    Ours,          // made by makeScratchFolder
    None,          // a folder of the user's
    OtherContent,  // a file of the mark's name that the program did not write
    SameLength,    // the same, as long as the mark
    LinkToAMark,   // the mark's name a link to a real mark
    FolderALink,   // the folder's name a link to a marked folder elsewhere
    OtherUser,     // a marked folder of another user
};

const QString kMarkName = QString::fromUtf8(kScratchMarkName.data(), static_cast<qsizetype>(kScratchMarkName.size()));

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

QByteArray markContent() { return QByteArray(kScratchMark.data(), static_cast<qsizetype>(kScratchMark.size())); }

// Sets the last change of the folder itself, as if nothing happened in it since.
void ageFolder(const QString& folder, int hoursAgo)
{
#ifdef _WIN32
    // The C runtime cannot set a folder's times; the folder's own handle can.
    const HANDLE handle = CreateFileW(QDir::toNativeSeparators(folder).toStdWString().c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    QVERIFY(handle != INVALID_HANDLE_VALUE);
    const auto ticks = static_cast<unsigned long long>(
        (QDateTime::currentDateTime().addSecs(-hoursAgo * 3600).toMSecsSinceEpoch() + 11644473600000LL) * 10000);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(handle, nullptr, nullptr, &time);
    CloseHandle(handle);
    QVERIFY(set);
#else
    std::filesystem::last_write_time(folder.toStdString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
#endif
}

// A marked folder as an export makes it, its mark last changed `hoursAgo` before the
// file system's now.
QString ownFolder(const QString& root, int hoursAgo)
{
    const Outcome<QString, SheetFailure> made = makeScratchFolder(root);
    if (!made)
        return {};
    std::filesystem::last_write_time(QDir(*made).filePath(kMarkName).toStdWString(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    return *made;
}

}  // namespace

Q_DECLARE_METATYPE(Mark)

class TestScratchFolders : public QObject {
    Q_OBJECT
private slots:
    // Names x contents x ages. The folder's own time is now; `folderAge` moves the
    // cleanup's now on, so the folder is that old, and the mark is `markAge` old.
    void onlyTheProgramsOwnStaleFoldersGo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Mark>("mark");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("folderAge");
        QTest::addColumn<int>("markAge");
        QTest::addColumn<bool>("removed");
        QTest::newRow("an export's own, two days untouched") << "" << Mark::Ours << "" << 48 << 48 << true;
        QTest::newRow("an export's own, untouched for less than a day") << "" << Mark::Ours << "" << 23 << 23 << false;
        QTest::newRow("an old folder whose mark changed today") << "" << Mark::Ours << "" << 48 << 2 << false;
        QTest::newRow("an old mark in a folder changed today") << "" << Mark::Ours << "" << 2 << 48 << false;
        QTest::newRow("a user's ensayos-backup") << "ensayos-backup" << Mark::None << "datos.xlsx" << 48 << 0 << false;
        QTest::newRow("a user's ensayos-agosto, an export's name")
            << "ensayos-agosto" << Mark::None << "datos.xlsx" << 48 << 0 << false;
        QTest::newRow("a user's empty ensayos-2025Q3") << "ensayos-2025Q3" << Mark::None << "" << 48 << 0 << false;
        QTest::newRow("marked, with a user's file") << "" << Mark::Ours << "informe.xlsx" << 48 << 48 << false;
        QTest::newRow("marked, with a folder inside") << "" << Mark::Ours << "dentro/" << 48 << 48 << false;
        QTest::newRow("a mark the program did not write")
            << "ensayos-Otr001" << Mark::OtherContent << "" << 48 << 48 << false;
        QTest::newRow("a mark of the mark's length the program did not write")
            << "ensayos-Otr003" << Mark::SameLength << "" << 48 << 48 << false;
#ifndef _WIN32
        QTest::newRow("the mark a link to a mark") << "ensayos-Lnk001" << Mark::LinkToAMark << "" << 48 << 48 << false;
        QTest::newRow("the folder a link to an export's folder")
            << "ensayos-Lnk002" << Mark::FolderALink << "" << 48 << 48 << false;
        QTest::newRow("another user's marked folder") << "ensayos-Otr002" << Mark::OtherUser << "" << 48 << 48 << false;
#endif
    }
    void onlyTheProgramsOwnStaleFoldersGo()
    {
        QFETCH(QString, name);
        QFETCH(Mark, mark);
        QFETCH(QString, extra);
        QFETCH(int, folderAge);
        QFETCH(int, markAge);
        QFETCH(bool, removed);
        QTemporaryDir root;
        QTemporaryDir outside;
        QString folder;
        QString elsewhere;  // what a link points to
        switch (mark) {
        case Mark::Ours:
            folder = ownFolder(root.path(), markAge - folderAge);
            break;
        case Mark::None:
        case Mark::OtherContent:
        case Mark::SameLength:
        case Mark::LinkToAMark:
        case Mark::OtherUser:
            folder = root.filePath(name);
            QVERIFY(QDir().mkpath(folder));
            if (mark == Mark::OtherContent)
                writeFile(QDir(folder).filePath(kMarkName), "Carpeta de trabajo.\n");
            if (mark == Mark::SameLength)
                writeFile(QDir(folder).filePath(kMarkName), QByteArray(markContent().size(), '-'));
            if (mark == Mark::OtherUser)
                writeFile(QDir(folder).filePath(kMarkName), markContent());
            if (mark == Mark::LinkToAMark) {
                elsewhere = outside.filePath(kMarkName);
                writeFile(elsewhere, markContent());
                QVERIFY(QFile::link(elsewhere, QDir(folder).filePath(kMarkName)));
            }
            break;
        case Mark::FolderALink:
            elsewhere = ownFolder(outside.path(), 48);
            folder = root.filePath(name);
            QVERIFY(QFile::link(elsewhere, folder));
            break;
        }
        QVERIFY(!folder.isEmpty());
        if (extra.endsWith('/'))
            QVERIFY(QDir(folder).mkdir(extra));
        else if (!extra.isEmpty())
            writeFile(QDir(folder).filePath(extra), "de la usuaria");
#ifndef _WIN32
        if (mark == Mark::OtherUser) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
#endif

        removeStaleScratchFolders(root.path(), QDateTime::currentDateTime().addSecs(folderAge * 3600));

        QCOMPARE(!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink(), removed);
        if (!removed && !extra.isEmpty())
            QVERIFY(QFileInfo::exists(QDir(folder).filePath(extra)));
        // A folder that stays keeps everything in it, its mark included.
        const QFileInfo markLeft(QDir(folder).filePath(kMarkName));
        if (!removed && mark != Mark::None && mark != Mark::FolderALink)
            QVERIFY(markLeft.exists() || markLeft.isSymLink());
        if (!elsewhere.isEmpty())
            QVERIFY(QFileInfo::exists(mark == Mark::FolderALink ? QDir(elsewhere).filePath(kMarkName) : elsewhere));
    }

    // Something put in place while a folder is being removed, after its checks: a link
    // in the folder's place, a user's file in it, another folder in its place. The
    // removal touches only what it checked, so all of it stays.
    void whatIsPutInPlaceDuringTheRemovalStays_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to the user's folder in its place") << "link";
        QTest::newRow("a user's file put in it") << "file";
        QTest::newRow("another folder in its place") << "folder";
    }
    void whatIsPutInPlaceDuringTheRemovalStays()
    {
#ifdef _WIN32
        QSKIP("the moment is made with the C library's unlinkat");
#else
        QFETCH(QString, planted);
        QTemporaryDir root;
        QTemporaryDir outside;
        const QString folder = ownFolder(root.path(), 48);
        QVERIFY(!folder.isEmpty());
        // The user's folder, with a mark of its own for a careless removal to take.
        const QString users = outside.filePath("de-la-usuaria");
        QVERIFY(QDir().mkpath(users));
        writeFile(QDir(users).filePath(kMarkName), markContent());
        writeFile(QDir(users).filePath("datos.xlsx"), "de la usuaria");
        const QString movedAway = root.filePath("apartada");
        bool plantedInTime = false;
        plantBeforeNextRemoval([&] {
            plantedInTime = true;
            if (planted == "file") {
                writeFile(QDir(folder).filePath("datos.xlsx"), "de la usuaria");
                return;
            }
            QVERIFY(QDir().rename(folder, movedAway));
            if (planted == "link") {
                QVERIFY(QFile::link(users, folder));
            } else {
                QVERIFY(QDir().mkdir(folder));
            }
        });

        removeStaleScratchFolders(root.path(), QDateTime::currentDateTime().addSecs(48 * 3600));

        QVERIFY(plantedInTime);
        QVERIFY(QFileInfo::exists(QDir(users).filePath(kMarkName)));
        QVERIFY(QFileInfo::exists(QDir(users).filePath("datos.xlsx")));
        if (planted == "file")
            QVERIFY(QFileInfo::exists(QDir(folder).filePath("datos.xlsx")));
        if (planted == "link")
            QVERIFY(QFileInfo(folder).isSymLink());
        if (planted == "folder")
            QVERIFY(QFileInfo(folder).isDir());
#endif
    }

    // The export clears what earlier runs left before it makes its own folder, and its own
    // goes as soon as the workbook is written.
    void theExportClearsTheOldOnesAndItsOwn()
    {
        QTemporaryDir root;
        QTemporaryDir place;
        const QString old = ownFolder(root.path(), 25);
        ageFolder(old, 25);
        const QString users = root.filePath("ensayos-agosto");
        QVERIFY(QDir().mkpath(users));
        XlsxOpener opener({place.path(), {}}, nullptr, root.path());
        GridEnsayos grid;
        addItem(grid, assayRow(1));
        exportSheet(gridSheet(grid), opener, &grid);
        QVERIFY(!QFileInfo::exists(old));
        QCOMPARE(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"ensayos-agosto"});
        QCOMPARE(QDir(place.path()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestScratchFolders)
#include "test_scratchfolders.moc"
