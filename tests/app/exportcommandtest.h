#pragma once

#include "sistemas/abm/startup.h"
#include "tests/app/searchfixture.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// What the tests of the export from the command line share: the fixture's server, and
// the settings file that names it.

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
