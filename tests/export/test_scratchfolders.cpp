// The scratch folders of the export and their cleanup: only folders the program made,
// judged by the newest thing in them, never following a link, never taking a file that
// someone else put there.

#include "core/sheet/exportsheet.h"
#include "core/sheet/temporaryfolder.h"
#include "core/sheet/xlsxtarget.h"
#include "sistemas/abm/planilla.h"
#include "tests/export/scratchfolders.h"
#include "tests/support/filepermissions.h"
#include "tests/support/folderage.h"
#include "tests/support/gridaccess.h"
#include "tests/support/gridrows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <filesystem>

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
        addLinkAndOwnerCases();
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
        if (mark == Mark::OtherUser) {
            if (!runsAsAdministrator())
                QSKIP("giving a folder to another user needs root");
            QVERIFY(giveToAnotherUser(folder));
        }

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
