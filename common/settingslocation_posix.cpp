/*
 * Gives the default places of the settings files on Linux and the shell commands, as text to show
 * the user, that restrict access to them.
 */
#include "common/settingslocation.h"

#include "common/username.h"

#include <QStandardPaths>

std::string userSettingsFile()
{
    return (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/ensayos.ini"))
        .toStdString();
}

std::string ownerOnlyCommand(const std::string& path) { return "chmod 600 " + path; }

std::string machineSettingsFile() { return "/etc/ensayos/ensayos.ini"; }

std::string administratorsOnlyCommand(const std::string& path, bool extendedAccessList)
{
    // The user's own group, by name: $USER would name the administrator under sudo.
    std::string command = "sudo chown root:" + currentUserName() + " " + path + " && sudo chmod 640 " + path;
    // chown and chmod leave extended entries in place; -b removes them.
    if (extendedAccessList)
        command += " && sudo setfacl -b " + path;
    return command;
}

std::string othersMayNotChangeCommand(const std::string& path, bool byAdministrator)
{
    // With nothing after its colon, "root:" also sets the group to root's login group.
    return byAdministrator ? "sudo chown root: " + path + " && sudo chmod go-w " + path : "chmod go-w " + path;
}
