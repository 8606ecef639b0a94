// The cleanup of the scratch folders against what is put in place in the middle of a
// removal, a moment made with the C library's unlinkat.

#include "core/sheet/temporaryfolder.h"
#include "tests/export/plantduringremoval.h"
#include "tests/export/scratchfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestScratchFoldersPosix : public QObject {
    Q_OBJECT
private slots:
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
    }
};

QTEST_MAIN(TestScratchFoldersPosix)
#include "test_scratchfolders_posix.moc"
