// machinesettings [--check] [--interactive] [/Key=value ...]
// The installers' writer of the machine-wide settings file,
// %ProgramData%\ensayos\ensayos.ini. setup.exe hands it its own command line and the MSI
// its public properties. Only the keys given change: every other line of the file, its
// comments among them, stays as it was. A key that is not one of those the installers
// take, one given twice, or a file the program would refuse after the change ends it with
// a message and exit status 1, the file untouched. The file gets an access list under
// which Users read it and only SYSTEM and Administrators change it; it never holds a
// password. --check only checks; --interactive also shows a failure in a message box.

#include "common/settingslocation.h"
#include "common/startupsettings.h"
#include "common/texthelpers.h"
#include "common/widetext_windows.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::array<const char*, 8> kInstallerKeys{"ServerAddress",  "ServerPort",        "ServerUser",
                                                    "ServerTls",      "ServerCaFile",      "ServerTimeout",
                                                    "AccessCodeHash", "SpreadsheetCommand"};

// setup.exe's own switches, which reach us with its command line.
bool isSetupSwitch(const QString& argument)
{
    return argument.compare(QStringLiteral("/S"), Qt::CaseInsensitive) == 0 ||
           argument.compare(QStringLiteral("/NCRC"), Qt::CaseInsensitive) == 0;
}

std::string optionList()
{
    std::string list;
    for (std::size_t i = 0; i < kInstallerKeys.size(); ++i)
        list += std::string(i == 0                           ? ""
                            : i + 1 == kInstallerKeys.size() ? " y "
                                                             : ", ") +
                "/" + kInstallerKeys[i] + "=";
    return list;
}

struct Given {
    std::map<std::string, std::string> values;  // by the key's own spelling
};

// The keys and values of the arguments, or why they are none. A value is never repeated
// in a message: a mistyped option may hold a password.
Outcome<Given, std::string> givenSettings(const QStringList& arguments)
{
    Given given;
    for (const QString& argument : arguments) {
        if (isSetupSwitch(argument))
            continue;
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        const QString name = argument.left(eq < 0 ? argument.size() : eq);
        const char* key = nullptr;
        if (name.startsWith(QLatin1Char('/')) && eq > 0)
            for (const char* candidate : kInstallerKeys)
                if (name.mid(1).compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
                    key = candidate;
        if (!key) {
            if (name.mid(1).compare(QStringLiteral("ServerPassword"), Qt::CaseInsensitive) == 0)
                return Outcome<Given, std::string>::failure(
                    "El instalador no guarda contrase\u00f1as en la configuraci\u00f3n del equipo. Cada usuario guarda "
                    "la suya con: echo CONTRASE\u00d1A | ensayos.exe --store-password");
            return Outcome<Given, std::string>::failure(
                "Opci\u00f3n desconocida del instalador: " + quoted(name.toStdString()) + ". Las opciones son " +
                optionList() + ".");
        }
        const std::string value = argument.mid(eq + 1).toStdString();
        if (value.find_first_of("\r\n") != std::string::npos)
            return Outcome<Given, std::string>::failure("El valor de la opci\u00f3n /" + std::string(key) +
                                                        "= del instalador ocupa m\u00e1s de una l\u00ednea.");
        if (!given.values.emplace(key, value).second)
            return Outcome<Given, std::string>::failure("La opci\u00f3n /" + std::string(key) +
                                                        "= del instalador se dio m\u00e1s de una vez.");
    }
    return given;
}

// The file's content; nothing when there is no file yet.
Outcome<std::optional<std::string>, std::string> fileContent(const std::string& path)
{
    const std::wstring file = wideText(path);
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES &&
        (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND))
        return std::optional<std::string>();
    std::ifstream in(file.c_str(), std::ios::binary);
    std::ostringstream content;
    if (!in || !(content << in.rdbuf()))
        return Outcome<std::optional<std::string>, std::string>::failure(
            "No se puede leer la configuraci\u00f3n del equipo " + quoted(path) + ".");
    return std::optional<std::string>(content.str());
}

// The file's text with each given key's line replaced in place and the keys it lacked
// added at its end.
std::string mergedText(const std::optional<std::string>& existing, const Given& given)
{
    std::string text =
        existing ? *existing : "# Configuraci\u00f3n del equipo, escrita por el instalador de Ensayos.\r\n";
    std::map<std::string, std::string> pending = given.values;
    std::string merged;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, end - start);
        start = end;
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const auto found = pending.find(QByteArray::fromStdString(line.substr(0, eq)).trimmed().toStdString());
            if (found != pending.end()) {
                const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
                line = found->first + "=" + found->second + (crlf || line.back() != '\n' ? "\r\n" : "\n");
                pending.erase(found);
            }
        }
        merged += line;
    }
    if (!merged.empty() && merged.back() != '\n')
        merged += "\r\n";
    // In the order the installers list them.
    for (const char* key : kInstallerKeys)
        if (const auto found = pending.find(key); found != pending.end())
            merged += found->first + "=" + found->second + "\r\n";
    return merged;
}

// The program's own reading of the file, on its own: the keys a user's file would
// give stand in for those it lacks.
std::optional<std::string> refusal(const std::string& text, const std::string& path)
{
    static const std::string kUserKeys = "ServerAddress=localhost\n"
                                         "AccessCodeHash=$argon2id$v=19$m=19456,t=2,p=1$AAAAAAAAAAAAAAAAAAAAAA$"
                                         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n";
    const Outcome<StartupSettings, std::string> read = parseStartupSettings({{kUserKeys, "-"}, {text, path}});
    if (read)
        return std::nullopt;
    return read.error();
}

bool protect(const std::wstring& path, bool folder)
{
    // Full control for SYSTEM and Administrators, reading for Users, nothing inherited.
    const wchar_t* sddl = folder ? L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)"
                                 : L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFX;;;BU)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    bool done = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) &&
                SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                      dacl, nullptr) == ERROR_SUCCESS;
    LocalFree(descriptor);
    return done;
}

// The new text in the file's place: written beside it, protected, then moved over it.
std::optional<std::string> write(const std::string& path, const std::string& text)
{
    const std::wstring file = wideText(path);
    const std::wstring folder = file.substr(0, file.find_last_of(L'\\'));
    const std::string failed = "No se pudo escribir la configuraci\u00f3n del equipo " + quoted(path);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return failed + ": no se pudo crear su carpeta.";
    if (!protect(folder, true))
        return failed + ": no se pudo fijar la lista de acceso de su carpeta.";
    const std::wstring fresh = file + L".new";
    {
        std::ofstream out(fresh.c_str(), std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            DeleteFileW(fresh.c_str());
            return failed + ".";
        }
    }
    if (!protect(fresh, false) ||
        !MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(fresh.c_str());
        return failed + ".";
    }
    return std::nullopt;
}

// Where a silent installation's failure is found: the console, when there is one, and
// the Application event log; with --interactive also a message box.
void tell(const std::string& message, bool interactive)
{
    const std::wstring wide = wideText(message);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (!WriteConsoleW(err, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
        const std::string line = message + "\r\n";
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } else {
        WriteConsoleW(err, L"\r\n", 2, &written, nullptr);
    }
    if (const HANDLE log = RegisterEventSourceW(nullptr, L"Ensayos")) {
        const wchar_t* strings[] = {wide.c_str()};
        ReportEventW(log, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, strings, nullptr);
        DeregisterEventSource(log);
    }
    if (interactive)
        MessageBoxW(nullptr, wide.c_str(), L"Ensayos", MB_OK | MB_ICONERROR);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool interactive = arguments.removeAll(QStringLiteral("--interactive")) > 0;
    const bool checkOnly = arguments.removeAll(QStringLiteral("--check")) > 0;

    const Outcome<Given, std::string> given = givenSettings(arguments);
    if (!given) {
        tell(given.error(), interactive);
        return 1;
    }
    if (given->values.empty())
        return 0;
    const std::string path = machineSettingsFile();
    const Outcome<std::optional<std::string>, std::string> existing = fileContent(path);
    if (!existing) {
        tell(existing.error(), interactive);
        return 1;
    }
    const std::string text = mergedText(*existing, *given);
    if (const auto why = refusal(text, path)) {
        tell(*why, interactive);
        return 1;
    }
    if (checkOnly || *existing == text)
        return 0;
    if (const auto why = write(path, text)) {
        tell(*why, interactive);
        return 1;
    }
    return 0;
}
