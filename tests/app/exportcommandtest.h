#pragma once

#include "sistemas/abm/startup.h"
#include "tests/app/searchfixture.h"
#include "tests/support/filepermissions.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What the tests of the export from the command line share: the fixture's server, and
// the settings file that names it.

// The settings of the fixture's server in a file of its own, the user's alone.
inline QString writeSettings(const QString& folder, unsigned port)
{
    const StartupSettings s = fixtureSettings();
    const QString path = folder + "/ensayos.ini";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nServerPassword=%4\nAccessCodeHash=%5\n")
                   .arg(QString::fromStdString(s.ServerAddress))
                   .arg(port)
                   .arg(QString::fromStdString(s.ServerUser), QString::fromUtf8(s.ServerPassword.c_str()),
                        QString::fromStdString(s.AccessCodeHash))
                   .toUtf8());
    file.close();
    letOnlyTheOwnerRead(path);
    return path;
}

// Everything in `folder`, hidden and system files included.
inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

class ExportCommandTest : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir scratch_;
    QString settings_;

    QStringList exportArguments(const QString& file, const QString& order, const QString& from = "2019-05-01",
                                const QString& to = "2019-06-06")
    {
        return {"--config", settings_, "--export", file, "--assay", "T1", "--from", from, "--to", to, "--order", order};
    }

private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        settings_ = writeSettings(scratch_.path(), testdb::serverSettings().port);
    }
};
