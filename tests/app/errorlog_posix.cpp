#include "tests/app/errorlog.h"

#include "tests/support/localusers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user of the test's own, since root writes anywhere, and its home.
struct Made {
    const LocalUsers users{{"informe"}};
    const QTemporaryDir home;
};

}  // namespace

void runWhereTheCurrentFolderRefusesTheLog(const QString& start, QString& shown, QString& log,
                                           std::shared_ptr<void>& made)
{
    const auto kept = std::make_shared<Made>();
    made = kept;
    const LocalUsers& users = kept->users;
    if (!users.problem().isEmpty())
        QFAIL(qPrintable(users.problem()));
    const QTemporaryDir& home = kept->home;
    const uid_t uid = users.uid("informe");
    const gid_t gid = users.gid("informe");
    // The start folder stays root's: the user may enter it, not write in it.
    QCOMPARE(::chmod(QFile::encodeName(start).constData(), 0755), 0);
    QCOMPARE(::chown(QFile::encodeName(home.path()).constData(), uid, gid), 0);
    // A runtime folder of the user's own, as a login gives one: without it Qt makes
    // one in the temporary folder, which would outlive the test.
    QVERIFY(QDir(home.path()).mkdir("run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(::chown(QFile::encodeName(home.filePath("run")).constData(), uid, gid), 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.filePath("datos"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    child.setProcessEnvironment(environment);
    child.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(97);
    });
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--scenario", "unexpectedError", start});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    shown = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY(!QFile::exists(QDir(start).filePath("ErrorLog.htm")));
    QDirIterator logs(home.filePath("datos"), {"ErrorLog.htm"}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(logs.hasNext(), qPrintable(shown));
    log = logs.next();
}

void checkTheLogIsTheUsersAlone(const QFile& log)
{
    QCOMPARE(log.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}
