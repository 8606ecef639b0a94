#include "common/settingslocation.h"

#include <QStandardPaths>

std::string userSettingsFile()
{
    return (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/ensayos.ini"))
        .toStdString();
}

std::string ownerOnlyCommand(const std::string& path) { return "chmod 600 " + path; }

std::string machineSettingsFile() { return "/etc/ensayos/ensayos.ini"; }

std::string administratorsOnlyCommand(const std::string& path)
{
    return "chown root:$USER " + path + " && chmod 640 " + path;
}
