#include "common/settingslocation.h"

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
std::string administratorsOnlyCommand(const std::string& path)
{
    return "icacls \"" + path + "\" /inheritance:r /grant:r *S-1-5-18:F *S-1-5-32-544:F %USERNAME%:R";
}
