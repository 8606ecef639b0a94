#pragma once

#include "common/startupsettings.h"
#include "tests/support/filepermissions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

// What the tests of the settings files share: files of their own in a folder of their
// own, read as --config names them, and refused.

inline const char kHash[] = "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA";

inline const QByteArray kComplete =
    QByteArray("ServerAddress = db.local\nServerPassword=\"p@ss;word,16ch\"\nAccessCodeHash=") + kHash + "\n";

class SettingsFileTest : public QObject {
protected:
    QTemporaryDir dir;

    std::string write(const QByteArray& content, bool everybodyReads = false, const QString& name = "ensayos.ini")
    {
        return writeFile(name, content, everybodyReads ? letEverybodyRead : letOnlyTheOwnerRead);
    }

    std::string writeFile(const QString& name, const QByteArray& content, bool (*access)(const QString&))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.remove();
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qFatal("cannot write the settings file");
        f.close();
        if (!access(path))
            qFatal("cannot set who reads the settings file");
        return QDir::toNativeSeparators(path).toStdString();
    }

    std::string absent(const QString& name)
    {
        QFile::remove(dir.filePath(name));
        return QDir::toNativeSeparators(dir.filePath(name)).toStdString();
    }

    // The user's file alone, named as --config names it.
    Outcome<StartupSettings, std::string> readUsers(const std::string& path)
    {
        return readStartupSettings({absent("equipo-ausente.ini"), path, true});
    }

    // A refused file: the message names the file and holds the expected part, and never
    // a value of the file.
    void expectRefused(const Outcome<StartupSettings, std::string>& read, const std::string& path, const QString& part)
    {
        QVERIFY(!read);
        const QString message = QString::fromStdString(read.error());
        QVERIFY2(message.contains(part), qPrintable(message));
        QVERIFY2(message.contains(QString::fromStdString(path)), qPrintable(message));
        for (const char* value : {"p@ss", "SECRET", "db.local", "equipo.local", "\u00abPassword"})
            QVERIFY2(!message.contains(QString::fromUtf8(value)), qPrintable(message));
    }
    void expectRefused(const std::string& path, const QString& part) { expectRefused(readUsers(path), path, part); }

    // The platform's part (settingsfiletest_posix.cpp, settingsfiletest_windows.cpp):
    // the fix for a file others may read, with the ways besides everybody's that others
    // may read it; the things besides a folder that are no file.
    void othersMayNotReadItOnThisPlatform();
    void onlyAFileWillDoOnThisPlatform();
};
