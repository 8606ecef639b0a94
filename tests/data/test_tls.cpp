#include "common/texthelpers.h"
#include "data/dbsession.h"
#include "tests/data/tlscertificates.h"
#include "tests/support/closedport.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The encryption of the connection against the private server, which a test gives a
// certificate of its own: FLUSH SSL makes the server take it.
class TestTls : public QObject {
    Q_OBJECT
    QTemporaryDir scratch_;
    // Where the server reads server-cert.pem and server-key.pem from. Empty means that no
    // certificate can be swapped.
    QString serverFolder_;

    // Puts the certificate `name` in the server's place for it.
    void serve(const QString& name)
    {
        // For "servidor", servidor.pem becomes server-cert.pem and servidor-key.pem becomes
        // server-key.pem.
        for (const char* part : {"cert", "key"}) {
            const QString target = serverFolder_ + "/server-" + part + ".pem";
            // QFile::copy doesn't overwrite an existing file, so the old one has to go first.
            QFile::remove(target);
            const QString source = scratch_.filePath(name + (QString(part) == "key" ? "-key.pem" : ".pem"));
            QVERIFY2(QFile::copy(source, target), qPrintable(source));
        }
        // Comes after the loop because certificate and key belong together: a reload between the
        // two copies would meet a key that doesn't fit. Comparing with an empty text makes a
        // failure print what the server answered.
        QCOMPARE(testdb::adminExec("FLUSH SSL"), QString());
    }

    Outcome<DbSession, SessionFailure> connect(TlsMode tls, const QString& caFile = {})
    {
        const testdb::ServerSettings server = testdb::serverSettings();
        ConnectionOptions options;
        options.port = server.port;
        options.tls = tls;
        options.caFile = caFile.toStdString();
        return DbSession::connect(server.host, server.user, server.password, options);
    }

    static bool encrypted(DbSession& session)
    {
        QueryResult result = testdb::query(session, "SHOW SESSION STATUS LIKE 'Ssl_cipher'");
        const std::optional<ResultRow> row = result.GetRow();
        return row && !IsBlankValue(row->FieldGet("Value"));
    }

private slots:
    // Certificates of the test's own are made with openssl, on the Linux side only.
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        makeTestCertificates(scratch_.path(), serverFolder_);
    }

    // With the certificate the server started with, on every platform: on Windows this
    // is the system's own TLS (Schannel).
    void requiredEncrypts()
    {
        Outcome<DbSession, SessionFailure> session = connect(TlsMode::Required);
        QVERIFY2(session, testdb::why(session));
        QVERIFY(encrypted(*session));
    }

    // The server's own certificate again, for whoever comes next.
    void cleanupTestCase()
    {
        if (serverFolder_.isEmpty())
            return;
        for (const char* part : {"cert", "key"}) {
            const QString target = serverFolder_ + "/server-" + part + ".pem";
            QFile::remove(target);
            QFile::copy(scratch_.filePath(QString("original-") + part + ".pem"), target);
        }
        // Putting the files back isn't enough: the running server keeps the last test's
        // certificate until it is told to reload.
        testdb::adminExec("FLUSH SSL");
    }

    void modes_data()
    {
        if (serverFolder_.isEmpty())
            QSKIP("certificates of the test's own are made on the Linux side");
        QTest::addColumn<QString>("certificate");  // the server's
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("authority");  // ServerCaFile
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("refusal");  // empty: connects
        const int off = int(TlsMode::Off), preferred = int(TlsMode::Preferred), required = int(TlsMode::Required),
                  verify = int(TlsMode::Verify);
        QTest::newRow("off") << "servidor" << off << "" << false << "";
        QTest::newRow("preferred") << "servidor" << preferred << "" << true << "";
        QTest::newRow("required, the certificate not checked") << "otro-nombre" << required << "" << true << "";
        QTest::newRow("verify against its authority") << "servidor" << verify << "laboratorio-ca" << true << "";
        QTest::newRow("verify against another authority")
            << "servidor" << verify << "otra-ca" << false << "No connection to server\n";
        QTest::newRow("verify, a certificate for another name")
            << "otro-nombre" << verify << "laboratorio-ca" << false << "No connection to server\n";
    }
    void modes()
    {
        QFETCH(QString, certificate);
        QFETCH(int, mode);
        QFETCH(QString, authority);
        QFETCH(bool, encrypted);
        QFETCH(QString, refusal);
        serve(certificate);
        Outcome<DbSession, SessionFailure> session = connect(
            static_cast<TlsMode>(mode), authority.isEmpty() ? QString() : scratch_.filePath(authority + ".pem"));
        if (!refusal.isEmpty()) {
            QVERIFY(!session);
            const QString error = QString::fromStdString(session.error().text);
            QVERIFY2(error.startsWith(refusal) && error.size() > refusal.size(), qPrintable(error));
            return;
        }
        QVERIFY2(session, testdb::why(session));
        QCOMPARE(TestTls::encrypted(*session), encrypted);
    }

    // Of a list, the server reached is the second (nothing answers on the first), and its
    // certificate is checked against its own name, not the first one's.
    void verifyChecksTheServerReached_data()
    {
        if (serverFolder_.isEmpty())
            QSKIP("certificates of the test's own are made on the Linux side");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("connects");
        QTest::newRow("a certificate for the server reached") << "servidor" << true;
        QTest::newRow("a certificate for the first server of the list") << "primero-de-la-lista" << false;
    }
    void verifyChecksTheServerReached()
    {
        QFETCH(QString, certificate);
        QFETCH(bool, connects);
        serve(certificate);
        const testdb::ServerSettings server = testdb::serverSettings();
        ConnectionOptions options;
        options.tls = TlsMode::Verify;
        options.caFile = scratch_.filePath("laboratorio-ca.pem").toStdString();
        const std::string list =
            "127.0.0.2:" + std::to_string(closedPort()) + ",127.0.0.1:" + std::to_string(server.port);
        Outcome<DbSession, SessionFailure> session = DbSession::connect(list, server.user, server.password, options);
        if (connects) {
            QVERIFY2(session, testdb::why(session));
            QVERIFY(encrypted(*session));
            return;
        }
        QVERIFY(!session);
        const QString error = QString::fromStdString(session.error().text);
        QVERIFY2(error.startsWith("No connection to server\n") && error.contains("certificate"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTls)
#include "test_tls.moc"
