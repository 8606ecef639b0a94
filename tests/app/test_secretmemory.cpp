// What becomes of secrets in memory: each copy on its way is wiped before its memory is
// let go, watched where it happens, in every block the process frees.

#include "common/secret.h"
#include "common/startupsettings.h"
#include "data/dbsession.h"
#include "tests/support/freedmemory.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// Long enough that nothing else the process frees holds it by chance.
const QByteArray kMarker = "marca-7f3c-de-la-clave-que-no-queda";

QByteArray filledTo(qsizetype size) { return kMarker + QByteArray(size - kMarker.size(), 'x'); }

}  // namespace

class TestSecretMemory : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
            file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

private slots:
    // A string that shrank keeps its old bytes past its end, up to its capacity.
    void aWipedStringLeavesNothingWhenItsBufferGoes()
    {
        std::string text = "clave: " + kMarker.toStdString();
        text.resize(5);
        FreedMemoryWatch watch(kMarker);
        wipe(text);
        std::string().swap(text);
        const QString found = watch.stop();
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // A whole file read into a buffer that doubles as it fills: each buffer it outgrew
    // is wiped before it goes.
    void aFileIsReadWithoutLeavingCopies_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("within the first 4 KiB") << 4095;
        QTest::newRow("exactly 4 KiB, which grows to see the end") << 4096;
        QTest::newRow("outgrowing it several times") << 40000;
    }
    void aFileIsReadWithoutLeavingCopies()
    {
        QFETCH(int, size);
        const QByteArray content = filledTo(size);
        qsizetype at = 0;
        std::optional<std::string> read;
        {
            FreedMemoryWatch watch(kMarker);
            read = readLeavingNoCopies([&](char* into, std::size_t room) -> long long {
                const qsizetype n = std::min<qsizetype>(qsizetype(room), std::min<qsizetype>(1000, size - at));
                std::memcpy(into, content.constData() + at, std::size_t(n));
                at += n;
                return n;
            });
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QVERIFY(read);
        QVERIFY(*read == content.toStdString());
        wipe(*read);
    }

    // The settings file's text and each value taken from it are wiped once read, whether
    // the file is taken or refused.
    void theSettingsTextIsWiped_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("othersRead");
        QTest::addColumn<bool>("taken");
        const QByteArray settings = "ServerAddress=db.local\nServerPassword=" + kMarker +
                                    "\nAccessCodeHash=$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA\n";
        QTest::newRow("a short file") << settings << false << true;
        QTest::newRow("a file past the first read's 4 KiB")
            << QByteArray(5000, '#') + "\n" + settings + QByteArray(5000, ';') << false << true;
        QTest::newRow("a file refused: others may read it") << settings << true << false;
        QTest::newRow("a file refused: a line without a key") << settings + kMarker + "\n" << false << false;
    }
    void theSettingsTextIsWiped()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, othersRead);
        QFETCH(bool, taken);
        const QString path = writeFile("ensayos.ini", content);
        if (othersRead)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const SettingsFiles files{dir.filePath("equipo-ausente.ini").toStdString(), path.toStdString(), true};
        Outcome<StartupSettings> read = Outcome<StartupSettings>::failure({});
        {
            FreedMemoryWatch watch(kMarker);
            read = readStartupSettings(files);
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QCOMPARE(read.ok(), taken);
        if (taken)
            QCOMPARE(QByteArray(read->ServerPassword.c_str()), kMarker);
    }

    // A cancelled statement is ended over a second connection, made with the password:
    // the client library's copy of it goes wiped with that connection.
    void theKillConnectionLeavesNoPassword()
    {
        TESTDB_REQUIRE_SERVER();
        const testdb::ServerSettings server = testdb::serverSettings();
        ConnectionOptions options;
        options.port = server.port;
        const Secret password(server.password);
        DbSession session = DbSession::New(server.host, server.user, password, options);
        QVERIFY2(!session.NetErr(), session.Error().c_str());
        // Made before the watch: its own connection copies no marker, but looking
        // the account up again would.
        DbSession watcher = DbSession::New(server.host, server.adminUser, Secret(server.adminPassword), options);
        QVERIFY2(!watcher.NetErr(), watcher.Error().c_str());
        const std::string sleeping = "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE INFO = "
                                     "'SELECT SLEEP(30) AS s'";

        Cancellation cancellation;
        Outcome<QueryResult, SessionFailure> outcome = QueryResult();
        bool seen = false;
        {
            FreedMemoryWatch watch(server.password);
            std::thread canceller([&] {
                // Only a statement the server is running is ended over the second connection.
                for (int i = 0; i < 100 && !seen; ++i) {
                    const std::optional<ResultRow> row = watcher.Query(sleeping).GetRow();
                    seen = row && row->FieldGet("n").asNumber() > 0;
                    if (!seen)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                cancellation.cancel();
            });
            outcome = session.run("SELECT SLEEP(30) AS s", {}, &cancellation);
            canceller.join();
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QVERIFY(seen);
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().kind, SessionFailure::Kind::Cancelled);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Query(sleeping).GetRow()->FieldGet("n").asNumber(), 0.0, 3000);
    }

};

QTEST_APPLESS_MAIN(TestSecretMemory)
#include "test_secretmemory.moc"
