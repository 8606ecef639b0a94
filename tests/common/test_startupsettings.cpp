#include "startupsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";

} // namespace

class TestStartupSettings : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    std::string write(const QByteArray& content, QFile::Permissions permissions)
    {
        const QString path = dir.filePath("ensayos.ini");
        QFile f(path);
        f.remove();
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write the settings file");
        f.close();
        f.setPermissions(permissions);
        return path.toStdString();
    }

private slots:
    void reading_data()
    {
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        const QByteArray complete = QByteArray("ServerAddress = db.local\nServerPassword=\"p@ss;word,16ch\"\nAccessCodeHash=") +
                                    kHash + "\n";
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("error");  // a part of the message; empty when the file is good
        QTest::newRow("complete") << complete << int(owner) << "";
        QTest::newRow("comments and all keys")
            << QByteArray("# lab\n; server\n") + complete + "ServerPort=3307\nServerUser=lab\nSpreadsheetCommand=localc\n"
            << int(owner) << "";
        QTest::newRow("others may read it") << complete << int(owner | QFile::ReadOther) << "chmod 600";
        QTest::newRow("group may read it") << complete << int(owner | QFile::ReadGroup) << "otros usuarios";
        QTest::newRow("no password") << QByteArray("ServerAddress=db\nAccessCodeHash=") + kHash << int(owner)
                                     << "Falta el valor \u00abServerPassword\u00bb";
        QTest::newRow("no address") << QByteArray("ServerPassword=x\nAccessCodeHash=") + kHash << int(owner)
                                    << "Falta el valor \u00abServerAddress\u00bb";
        QTest::newRow("code in the clear") << complete + "AccessCode=ABC1234\n" << int(owner)
                                           << "\u00abAccessCode\u00bb no es un valor conocido";
        QTest::newRow("port not a number") << complete + "ServerPort=33o6\n" << int(owner) << "\u00abServerPort\u00bb";
        QTest::newRow("port out of range") << complete + "ServerPort=70000\n" << int(owner) << "\u00abServerPort\u00bb";
        QTest::newRow("hash not a hash") << QByteArray("ServerAddress=db\nServerPassword=x\nAccessCodeHash=ABC1234\n")
                                         << int(owner) << "\u00abAccessCodeHash\u00bb";
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, permissions);
        QFETCH(QString, error);
        const std::string path = write(content, QFile::Permissions(permissions));
        const SettingsLoad load = readStartupSettings(path);
        if (error.isEmpty()) {
            QVERIFY2(load.settings.has_value(), load.error.c_str());
            QCOMPARE(load.settings->ServerAddress, std::string("db.local"));
            QCOMPARE(load.settings->ServerPassword, std::string("p@ss;word,16ch"));
            return;
        }
        QVERIFY(!load.settings);
        const QString message = QString::fromStdString(load.error);
        QVERIFY2(message.contains(error), qPrintable(message));
        QVERIFY2(message.contains(QString::fromStdString(path)), qPrintable(message));
        QVERIFY(!message.contains("p@ss"));
    }

    void defaults()
    {
        const std::string path = write(QByteArray("ServerAddress=db\nServerPassword=x\nAccessCodeHash=") + kHash,
                                       QFile::ReadOwner | QFile::WriteOwner);
        const SettingsLoad load = readStartupSettings(path);
        QVERIFY(load.settings);
        QCOMPARE(load.settings->ServerPort, 3306u);
        QCOMPARE(load.settings->ServerUser, std::string("usuario_sistemas"));
        QCOMPARE(load.settings->SpreadsheetCommand, std::string());
    }

    void missingFile()
    {
        const SettingsLoad load = readStartupSettings(dir.filePath("ninguno.ini").toStdString());
        QVERIFY(!load.settings);
        QVERIFY(QString::fromStdString(load.error).contains("ninguno.ini"));
    }

    void accessCodeAgainstItsHash_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("the code") << "ABC1234" << true;
        QTest::newRow("lower case") << "abc1234" << false;
        QTest::newRow("one digit off") << "ABC1235" << false;
        QTest::newRow("longer") << "ABC12345" << false;
        QTest::newRow("prefix") << "ABC123" << false;
        QTest::newRow("empty") << "" << false;
    }
    void accessCodeAgainstItsHash()
    {
        static const HashedCode hashed = hashAccessCode("ABC1234");
        QVERIFY(hashed.error.empty());
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(accessCodeMatches(hashed.hash, typed.toStdString()), matches);
    }

    void onlyWellFormedCodesAreHashed_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("lower case letters") << "abc1234";
        QTest::newRow("too short") << "AB1234";
        QTest::newRow("letters last") << "1234ABC";
        QTest::newRow("blank inside") << "ABC 234";
    }
    void onlyWellFormedCodesAreHashed()
    {
        QFETCH(QString, code);
        const HashedCode hashed = hashAccessCode(code.toStdString());
        QVERIFY(hashed.hash.empty());
        QVERIFY(!hashed.error.empty());
    }
};

QTEST_APPLESS_MAIN(TestStartupSettings)
#include "test_startupsettings.moc"
