#include "tests/app/errorlog.h"

#include "tests/app/childprocess.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

// Wine's user writes anywhere: a folder where the log would go keeps it out of the
// current folder.
void runWhereTheCurrentFolderRefusesTheLog(const QString& start, QString& shown, QString& log, std::shared_ptr<void>&)
{
    QVERIFY(QDir(start).mkdir("ErrorLog.htm"));
    log = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                   "/ErrorLog.htm");
    QFile::remove(log);
    const ChildRun run = runScenario("unexpectedError", {start});
    QCOMPARE(run.exitCode, 0);
    shown = run.lines.join('\n');
}

// File modes are POSIX's: the log's access list is not looked at here.
void checkTheLogIsTheUsersAlone(const QFile&) {}
