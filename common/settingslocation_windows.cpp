#include "common/settingslocation.h"

#include "common/username.h"
#include "common/widetext_windows.h"

#include <QDir>
#include <QStandardPaths>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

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

std::string machineSettingsFile()
{
    wchar_t* folder = nullptr;
    std::string path = "C:\\ProgramData";
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK)
        path = utf8Text(folder);
    CoTaskMemFree(folder);
    return path + "\\ensayos\\ensayos.ini";
}

// By well-known identifiers, which every language of Windows understands.
std::string administratorsOnlyCommand(const std::string& path, bool)
{
    // The user by name: %USERNAME% would name the administrator in an administrator's
    // console.
    return "icacls \"" + path + "\" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F \"" + currentUserName() +
           "\":R";
}

std::string othersMayNotChangeCommand(const std::string& path, bool byAdministrator)
{
    if (!byAdministrator)
        return ownerOnlyCommand(path);
    return "icacls \"" + path + "\" /setowner *S-1-5-32-544 && icacls \"" + path +
           "\" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F *S-1-5-32-545:R";
}
