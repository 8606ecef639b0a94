#include "data/dbsession.h"
#include "tests/data/dbsessionfixture.h"
#include "tests/support/closedport.h"
#include "tests/support/loopbackbalancer.h"
#include "tests/support/silentport.h"
#include "tests/support/standinserver.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

class TestDbSessionPosix : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theServerThatAnsweredLastIsGivenAMoment();
    void passwordsNeverGoInTheClear();
    void theConnectionIsNotHandedToOtherPrograms();
    void aStepOnAStoppedServerIsCancelled_data();
    void aStepOnAStoppedServerIsCancelled();
    void aCancelEndsTheWaitForAServer_data();
    void aCancelEndsTheWaitForAServer();

private:
    DbSession session_;
};

void TestDbSessionPosix::initTestCase()
{
    TESTDB_REQUIRE_SERVER();
    openScratchDatabase(session_);
}

void TestDbSessionPosix::cleanupTestCase() { dropScratchDatabase(); }

// After a lost link the server that answered last is asked first, but it was up a
// moment ago: frozen since, it is given two seconds, not the whole connect timeout, before
// the list is tried from its start.
void TestDbSessionPosix::theServerThatAnsweredLastIsGivenAMoment()
{
    const testdb::ServerSettings settings = testdb::serverSettings();
    LoopbackBalancer first({closedPort()});
    LoopbackBalancer second({settings.port});
    QVERIFY(first.port() != 0 && second.port() != 0);
    const std::string list =
        "127.0.0.1:" + std::to_string(first.port()) + ",127.0.0.1:" + std::to_string(second.port());
    Outcome<DbSession, SessionFailure> connected = DbSession::connect(list, settings.user, settings.password);
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    const std::optional<ResultRow> before = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow();
    QVERIFY(before);

    first.setServers({settings.port});
    second.setServers({});
    QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(before->FieldGet("id").asNumber(), 0, 'f', 0)), QString());
    QElapsedTimer clock;
    clock.start();
    const std::optional<ResultRow> after = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow();
    const qint64 took = clock.elapsed();
    QVERIFY(after);
    QVERIFY(after->FieldGet("id") != before->FieldGet("id"));
    QVERIFY2(took >= 2000 && took < 5000, qPrintable(QString::number(took)));
}

// A server, or something posing as one, that asks for the password in the clear does
// not get it: not a byte goes out after it asks.
void TestDbSessionPosix::passwordsNeverGoInTheClear()
{
    QTemporaryDir dir;
    const QString record = dir.filePath("after-the-request");
    StandinServer standin;
    standin.start({"--clear-text", record});
    ConnectionOptions options;
    options.port = standin.port();
    const Outcome<DbSession, SessionFailure> session =
        DbSession::connect("127.0.0.1", "usuario_sistemas", "s3cretPW", options);
    QVERIFY(!session);
    QVERIFY(session.error().text.starts_with("No connection to server\n"));
    QTRY_VERIFY(QFileInfo::exists(record));
    QCOMPARE(QFileInfo(record).size(), 0);
}

// A program started later, the spreadsheet among them, must not hold our session open.
void TestDbSessionPosix::theConnectionIsNotHandedToOtherPrograms()
{
    const Outcome<DbSession, SessionFailure> session = testdb::connectAsProgram();
    QVERIFY2(session, testdb::why(session));
    int sockets = 0;
    for (const QString& name : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const int fd = name.toInt();
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        ++sockets;
        QVERIFY2(fcntl(fd, F_GETFD) & FD_CLOEXEC, qPrintable("socket descriptor " + name + " is inherited"));
    }
    QVERIFY(sockets > 0);
}

namespace {

bool everyThreadStopped(pid_t process)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(process);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + "/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The state follows the command's name, which is in parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0 || end + 2 >= line.size() || line[end + 2] != 'T')
            return false;
    }
    return true;
}

}  // namespace

// A step on a server that has stopped, and takes connections but says nothing, ends at
// the cancel, not after a timeout: connecting again after a lost link, or selecting the
// database (start-up's second step).
void TestDbSessionPosix::aStepOnAStoppedServerIsCancelled_data()
{
    QTest::addColumn<bool>("selecting");
    QTest::newRow("connecting again") << false;
    QTest::newRow("selecting the database") << true;
}

void TestDbSessionPosix::aStepOnAStoppedServerIsCancelled()
{
    QFETCH(bool, selecting);
    const pid_t server = testdb::serverPid();
    QVERIFY(server > 0);
    const testdb::ServerSettings settings = testdb::serverSettings();
    ConnectionOptions options;
    options.port = settings.port;
    // Without the cancel the step would fail here, after the timeout.
    options.timeoutSeconds = 5;
    Outcome<DbSession, SessionFailure> connected =
        DbSession::connect(settings.host, settings.user, settings.password, options);
    QVERIFY2(connected, testdb::why(connected));
    DbSession& session = *connected;
    const double id = testdb::query(session, "SELECT CONNECTION_ID() AS id").GetRow()->FieldGet("id").asNumber();
    if (!selecting)
        QCOMPARE(testdb::adminExec(QStringLiteral("KILL %1").arg(id, 0, 'f', 0)), QString());

    Cancellation cancellation;
    QElapsedTimer clock;
    ::kill(server, SIGSTOP);
    const auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
    // The server's threads stop one by one; one still running could answer yet.
    QTRY_VERIFY(everyThreadStopped(server));
    clock.start();
    std::optional<SessionFailure::Kind> kind;
    {
        const CancelLater cancel(cancellation, std::chrono::milliseconds(500));
        if (selecting) {
            if (const auto selected = session.selectDatabase("ensayos_pruebas", &cancellation); !selected)
                kind = selected.error().kind;
        } else if (const auto outcome = session.run("SELECT 1", {}, &cancellation); !outcome) {
            kind = outcome.error().kind;
        }
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(kind, std::optional(SessionFailure::Kind::Cancelled));
    QVERIFY2(took < 1500, qPrintable(QString::number(took)));
}

// Start-up's connect to a server that does not answer, broken off from another thread:
// the wait ends at the cancel, not after the connect timeout, whether TLS is asked for
// or not.
void TestDbSessionPosix::aCancelEndsTheWaitForAServer_data()
{
    QTest::addColumn<bool>("takesTheConnection");
    QTest::addColumn<int>("tls");
    QTest::newRow("no connection taken, in the clear") << false << int(TlsMode::Off);
    QTest::newRow("no connection taken, TLS asked for") << false << int(TlsMode::Required);
    QTest::newRow("taken and never answered, in the clear") << true << int(TlsMode::Off);
    QTest::newRow("taken and never answered, TLS asked for") << true << int(TlsMode::Required);
}

void TestDbSessionPosix::aCancelEndsTheWaitForAServer()
{
    QFETCH(bool, takesTheConnection);
    QFETCH(int, tls);
    const SilentPort quiet;
    const MutePort mute;
    ConnectionOptions options;
    options.port = takesTheConnection ? mute.port() : quiet.port();
    options.tls = static_cast<TlsMode>(tls);
    QVERIFY(options.port != 0);

    Cancellation cancellation;
    QElapsedTimer clock;
    clock.start();
    std::optional<SessionFailure::Kind> kind;
    {
        const CancelLater cancel(cancellation, std::chrono::milliseconds(500));
        if (const auto session = DbSession::connect("127.0.0.1", "usuario_sistemas", "x", options, &cancellation);
            !session)
            kind = session.error().kind;
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(kind, std::optional(SessionFailure::Kind::Cancelled));
    QVERIFY2(took < 1500, qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(TestDbSessionPosix)
#include "test_dbsession_posix.moc"
