#include "settingslocation.h"

#include <QDir>
#include <QStandardPaths>

std::string userSettingsFile()
{
    // The roaming profile, so the settings follow the user from desk to desk.
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                    QStringLiteral("/ensayos.ini"))
        .toStdString();
}

std::string ownerOnlyCommand(const std::string& path)
{
    return "icacls \"" + path + "\" /inheritance:r /grant:r %USERNAME%:F";
}
