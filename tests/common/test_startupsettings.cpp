#include "filepermissions.h"
#include "startupsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";
const QByteArray kComplete =
    QByteArray("ServerAddress = db.local\nServerPassword=\"p@ss;word,16ch\"\nAccessCodeHash=") + kHash + "\n";

}  // namespace

class TestStartupSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    std::string write(const QByteArray& content, bool everybodyReads = false)
    {
        const QString path = dir.filePath("ensayos.ini");
        QFile f(path);
        f.remove();
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write the settings file");
        f.close();
        if (!(everybodyReads ? letEverybodyRead(path) : letOnlyTheOwnerRead(path)))
            qFatal("cannot set who reads the settings file");
        return QDir::toNativeSeparators(path).toStdString();
    }

    // A refused file: the message names the file and holds the expected part, and never
    // a value of the file.
    void expectRefused(const std::string& path, const QString& part)
    {
        const Outcome<StartupSettings> read = readStartupSettings(path);
        QVERIFY(!read);
        const QString message = QString::fromStdString(read.error());
        QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(message.contains(QString::fromStdString(path)), qPrintable(message));
        for (const char* value : {"p@ss", "SECRET", "db.local", "\u00abPassword"})
            QVERIFY2(!message.contains(QString::fromUtf8(value)), qPrintable(message));
    }

private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");  // a part of the message; empty when the file is good
        QTest::newRow("complete") << kComplete << "";
        QTest::newRow("comments and all keys")
            << QByteArray("# lab\n; server\n") + kComplete +
                   "ServerPort=3307\nServerUser=lab\nSpreadsheetCommand=localc\nServerTimeout=30\nServerTls=verify\n"
                   "ServerCaFile=/etc/ca.pem\n"
            << "";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + kComplete << "";
        QTest::newRow("Windows line ends") << QByteArray(kComplete).replace("\n", "\r\n") << "";
        QTest::newRow("no password") << QByteArray("ServerAddress=db.local\nAccessCodeHash=") + kHash
                                     << "Falta el valor \u00abServerPassword\u00bb";
        QTest::newRow("no address") << QByteArray("ServerPassword=p@ss\nAccessCodeHash=") + kHash
                                    << "Falta el valor \u00abServerAddress\u00bb";
        QTest::newRow("code in the clear") << kComplete + "AccessCode=ABC1234\n"
                                           << "L\u00ednea 4 del archivo de configuraci\u00f3n";
        QTest::newRow("an unknown key by its line alone") << kComplete + "Password=p@ss;word\n"
                                                          << "L\u00ednea 4 del archivo de configuraci\u00f3n";
        QTest::newRow("a password holding \"=\" on a line of its own")
            << kComplete + "ServerPassword p@ss-SECRET=xyz\n"
            << "L\u00ednea 4 del archivo de configuraci\u00f3n";
        QTest::newRow("a colon for an equals sign") << QByteArray("ServerAddress=db.local\nServerPassword: p@ss\n")
                                                    << "L\u00ednea 2 del archivo de configuraci\u00f3n";
        QTest::newRow("a key given twice") << kComplete + "ServerPassword=p@ss2\n"
                                           << "\u00abServerPassword\u00bb ya se dio antes";
        QTest::newRow("port not a number") << kComplete + "ServerPort=33o6\n"
                                           << "\u00abServerPort\u00bb";
        QTest::newRow("port out of range") << kComplete + "ServerPort=70000\n"
                                           << "\u00abServerPort\u00bb";
        QTest::newRow("timeout of nothing") << kComplete + "ServerTimeout=0\n"
                                            << "\u00abServerTimeout\u00bb";
        QTest::newRow("unknown encryption") << kComplete + "ServerTls=yes\n"
                                            << "\u00abServerTls\u00bb";
        QTest::newRow("an address list with an empty entry")
            << QByteArray("ServerAddress=db.local,,db2.local\nServerPassword=p@ss\nAccessCodeHash=") + kHash
            << "\u00abServerAddress\u00bb";
        QTest::newRow("hash not a hash") << QByteArray(
                                                "ServerAddress=db.local\nServerPassword=p@ss\nAccessCodeHash=ABC1234\n")
                                         << "\u00abAccessCodeHash\u00bb";
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        const std::string path = write(content);
        if (!error.isEmpty()) {
            expectRefused(path, error);
            return;
        }
        const Outcome<StartupSettings> read = readStartupSettings(path);
        QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
        QCOMPARE(read->ServerAddress, std::string("db.local"));
        QCOMPARE(read->ServerPassword, std::string("p@ss;word,16ch"));
        QCOMPARE(read->AccessCodeHash, std::string(kHash));
    }

    void defaults()
    {
        const Outcome<StartupSettings> read = readStartupSettings(write(kComplete));
        QVERIFY(read.ok());
        QCOMPARE(read->ServerPort, 3306u);
        QCOMPARE(read->ServerUser, std::string("usuario_sistemas"));
        QCOMPARE(read->SpreadsheetCommand, std::string());
        QCOMPARE(read->ServerTimeout, 600u);
        QVERIFY(read->ServerTls == TlsMode::Preferred);
        QCOMPARE(read->ServerCaFile, std::string());
    }

    void everyKeyIsRead()
    {
        const Outcome<StartupSettings> read =
            readStartupSettings(write(kComplete + "ServerPort=3307\nServerUser=lab\nSpreadsheetCommand=localc --calc\n"
                                                  "ServerTimeout=30\nServerTls=required\nServerCaFile=/etc/ca.pem\n"));
        QVERIFY(read.ok());
        QCOMPARE(read->ServerPort, 3307u);
        QCOMPARE(read->ServerUser, std::string("lab"));
        QCOMPARE(read->SpreadsheetCommand, std::string("localc --calc"));
        QCOMPARE(read->ServerTimeout, 30u);
        QVERIFY(read->ServerTls == TlsMode::Required);
        QCOMPARE(read->ServerCaFile, std::string("/etc/ca.pem"));
    }

    // The file holds a password: only its owner may read it.
    void othersMayNotReadIt()
    {
        expectRefused(write(kComplete, true), "otros usuarios pueden leerlo");
#ifdef _WIN32
        expectRefused(write(kComplete, true), "icacls");
#else
        expectRefused(write(kComplete, true), "chmod 600");
        // The group alone is too many.
        const std::string path = write(kComplete);
        QVERIFY(QFile::setPermissions(QString::fromStdString(path),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        expectRefused(path, "otros usuarios pueden leerlo");
#endif
    }

    void aFileOfAnotherUserIsRefused()
    {
#ifdef _WIN32
        QSKIP("the owner is checked through the access list on Windows");
#else
        if (::geteuid() != 0)
            QSKIP("only root can give a file away");
        const std::string path = write(kComplete);
        QCOMPARE(::chown(path.c_str(), 65534, 65534), 0);
        expectRefused(path, "pertenece a otro usuario");
#endif
    }

    void onlyAFileWillDo()
    {
        expectRefused(QDir::toNativeSeparators(dir.path()).toStdString(), "no es un archivo");
        expectRefused(QDir::toNativeSeparators(dir.filePath("ninguno.ini")).toStdString(), "No se puede leer");
#ifndef _WIN32
        // A pipe with no writer: refused at once, not waited on.
        const std::string pipe = dir.filePath("tuberia").toStdString();
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        expectRefused(pipe, "no es un archivo");
#endif
    }
};

QTEST_APPLESS_MAIN(TestStartupSettings)
#include "test_startupsettings.moc"
