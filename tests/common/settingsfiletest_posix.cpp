#include "tests/common/settingsfiletest.h"

#include <sys/stat.h>

void SettingsFileTest::othersMayNotReadItOnThisPlatform()
{
    expectRefused(write(kComplete, true), "chmod 600");
    // The group alone is too many.
    const std::string path = write(kComplete);
    QVERIFY(
        QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    expectRefused(path, "otros usuarios pueden leerlo");
}

void SettingsFileTest::onlyAFileWillDoOnThisPlatform()
{
    // A pipe with no writer: refused at once, not waited on.
    const std::string pipe = dir.filePath("tuberia").toStdString();
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    expectRefused(pipe, "no es un archivo");
}
