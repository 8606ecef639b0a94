#pragma once

#include "core/serverpassword.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/support/builtprogram.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// What the tests of the keyring share: a settings file without a password for the test
// server, the program run on it, and start-up from it.

inline const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

inline const std::map<QString, Scenario> kScenarios = {
    {"start", [](const QStringList& arguments) { startFromSettings(arguments.at(0).toStdString()); }},
};

class KeyringTest : public QObject {
    Q_OBJECT

protected:
    QTemporaryDir dir;
    QString settingsFile;
    StartupSettings settings;

    // The program itself, with `input` on its standard input; `environment` changes or,
    // for a value of null, removes variables.
    Run program(const QStringList& arguments, const QByteArray& input = {},
                const QList<QPair<QString, QString>>& environment = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const auto& [name, value] : environment) {
            if (value.isNull())
                env.remove(name);
            else
                env.insert(name, value);
        }
        process.setProcessEnvironment(env);
        process.start(builtProgram(ENSAYOS_PROGRAM), arguments);
        process.write(input);
        process.closeWriteChannel();
        Run run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput()).remove('\r');
        run.err = QString::fromUtf8(process.readAllStandardError()).remove('\r');
        return run;
    }

    // Start-up from the settings file with no password anywhere: it ends with exit code 1
    // after one box, whose line this returns.
    QString startupMessage()
    {
        const ChildRun run = runScenario("start", {settingsFile});
        if (run.exitCode != 1 || run.lines.size() != 1)
            return QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.lines.join('\n'));
        return run.lines[0];
    }

    static void expectNoSecret(const QString& text, const std::string& password)
    {
        QVERIFY2(!text.contains(QString::fromStdString(password)), qPrintable(text));
    }

private slots:
    void initTestCase()
    {
        TESTDB_REQUIRE_SERVER();
        const testdb::ServerSettings server = testdb::serverSettings();
        settings.ServerAddress = server.host;
        settings.ServerPort = server.port;
        settings.ServerUser = server.user;
        settings.AccessCodeHash = kHash;
        // No password in it, so anyone may read it.
        settingsFile = dir.filePath("ensayos.ini");
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nAccessCodeHash=%4\n")
                       .arg(QString::fromStdString(server.host))
                       .arg(server.port)
                       .arg(QString::fromStdString(server.user), kHash)
                       .toUtf8());
    }
};
