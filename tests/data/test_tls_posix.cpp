#include "data/dbsession.h"
#include "tests/support/standinserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTlsPosix : public QObject {
    Q_OBJECT
    QTemporaryDir scratch_;

private slots:
    // A server that offers no TLS: preferred goes on in the clear; required and verify
    // refuse it before the account and the password's hashed answer leave.
    void aServerWithoutTls_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("connects");
        QTest::newRow("preferred goes on in the clear") << int(TlsMode::Preferred) << true;
        QTest::newRow("required refuses") << int(TlsMode::Required) << false;
        QTest::newRow("verify refuses") << int(TlsMode::Verify) << false;
    }
    void aServerWithoutTls()
    {
        QFETCH(int, mode);
        QFETCH(bool, connects);
        const QString record = scratch_.filePath(QStringLiteral("handshake-%1").arg(mode));
        StandinServer standin;
        standin.start({"--handshake-record", record});
        ConnectionOptions options;
        options.port = standin.port();
        options.tls = static_cast<TlsMode>(mode);
        const Outcome<DbSession, SessionFailure> session =
            DbSession::connect("127.0.0.1", "cuenta_del_programa", "y", options);
        QCOMPARE(session.ok(), connects);
        QFile sent(record);
        const QByteArray response = sent.open(QIODevice::ReadOnly) ? sent.readAll() : QByteArray();
        if (connects) {
            QVERIFY2(response.contains("cuenta_del_programa"), response.toHex().constData());
            return;
        }
        QVERIFY2(response.isEmpty(), response.toHex().constData());
        const QString error = QString::fromStdString(session.error().text);
        QVERIFY2(error.startsWith("No connection to server\n") && error.contains("does not support"),
                 qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTlsPosix)
#include "test_tls_posix.moc"
