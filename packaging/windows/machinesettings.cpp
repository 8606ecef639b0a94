// The installers' helper, run elevated, with the program's own rules for its settings.
//
//   machinesettings [--check] [--interactive] -- SETUP-OPTIONS...
//       setup.exe: its command line after "--", words as the C runtime splits them.
//   machinesettings --properties<LF>/Key=value<LF>...
//       the MSI: one option a line, taken whole, since Windows Installer cannot escape a
//       quote in a property it puts on a command line.
//   machinesettings --add-to-path FOLDER | --remove-from-path FOLDER
//       setup.exe and its uninstaller: FOLDER in the machine's PATH, for the console's
//       ensayos.com.
//   machinesettings --keep-at-restart FOLDER
//       setup.exe: a removal left for the next restart by an earlier uninstall no longer
//       takes what is being installed in FOLDER.
//
// The options change the machine-wide settings file, %ProgramData%\ensayos\ensayos.ini:
// only the keys given change, and those named by /RemoveSettings= go; every other line
// of the file, its comments among them, stays as it was. A key that is not one of those
// the installers take, one given twice, or a file the program would refuse after the
// change ends it with a message and exit status 1, the file untouched. The file gets an
// access list under which Users read it and only SYSTEM and Administrators change it; it
// never holds a password. --check only checks, and also refuses setup.exe on a PC where
// the MSI installed the program; --interactive also shows a failure in a message box.

#include "common/settingslocation.h"
#include "common/startupsettings.h"
#include "common/texthelpers.h"
#include "common/widetext_windows.h"

#include <QByteArray>
#include <QCoreApplication>

#include <windows.h>

#include <aclapi.h>
#include <msi.h>
#include <sddl.h>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<const char*, 9> kInstallerKeys{"ServerAddress",  "ServerPort",         "ServerUser",
                                                    "ServerTls",      "ServerCaFile",       "ServerTimeout",
                                                    "AccessCodeHash", "SpreadsheetCommand", "ServerLogin"};
constexpr std::string_view kRemoveOption = "RemoveSettings";

// Who passed the options, so that a message names them as they were typed.
enum class Installer { Setup, Msi };

std::string optionName(std::string_view key, Installer installer)
{
    if (installer == Installer::Setup)
        return "/" + std::string(key) + "=";
    return QByteArray::fromStdString(std::string(key)).toUpper().toStdString();
}

std::string keyList()
{
    std::string list;
    for (std::size_t i = 0; i < kInstallerKeys.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == kInstallerKeys.size() ? " y " : ", ") + kInstallerKeys[i];
    return list;
}

std::string optionList(Installer installer)
{
    std::string list;
    for (const char* key : kInstallerKeys)
        list += optionName(key, installer) + ", ";
    return list.substr(0, list.size() - 2) + " y " + optionName(kRemoveOption, installer);
}

// The words of a command line as the C runtime of Visual C++ 2008 and later splits them:
// blanks part words outside quotes; "" inside quotes is a quote; 2n backslashes before a
// quote are n backslashes and the quote opens or closes, 2n+1 are n and a quote; other
// backslashes stay. CommandLineToArgvW and older runtimes read "" otherwise, so setup.exe
// reads its options here, the same way on every Windows. The first word, the program, is
// split as Windows does: up to the closing quote, or the first blank.
std::vector<std::wstring> commandLineWords(std::wstring_view line)
{
    std::vector<std::wstring> words;
    std::size_t i = 0;
    const auto blank = [&](std::size_t at) { return at < line.size() && (line[at] == L' ' || line[at] == L'\t'); };
    if (i < line.size() && line[i] == L'"') {
        const std::size_t end = line.find(L'"', 1);
        words.emplace_back(line.substr(1, end == std::wstring_view::npos ? std::wstring_view::npos : end - 1));
        i = end == std::wstring_view::npos ? line.size() : end + 1;
    } else {
        while (i < line.size() && !blank(i))
            ++i;
        words.emplace_back(line.substr(0, i));
    }
    while (true) {
        while (blank(i))
            ++i;
        if (i >= line.size())
            break;
        std::wstring word;
        bool quoted = false;
        while (i < line.size() && (quoted || !blank(i))) {
            if (line[i] == L'\\') {
                std::size_t slashes = 0;
                while (i < line.size() && line[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < line.size() && line[i] == L'"') {
                    word.append(slashes / 2, L'\\');
                    if (slashes % 2 == 1) {
                        word += L'"';
                        ++i;
                    }
                } else {
                    word.append(slashes, L'\\');
                }
            } else if (line[i] == L'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    word += L'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// setup.exe's own switches, which reach us with its command line.
bool isSetupSwitch(const QString& argument)
{
    return argument.compare(QStringLiteral("/S"), Qt::CaseInsensitive) == 0 ||
           argument.compare(QStringLiteral("/NCRC"), Qt::CaseInsensitive) == 0;
}

const char* installerKey(const QString& name)
{
    for (const char* candidate : kInstallerKeys)
        if (name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return candidate;
    return nullptr;
}

struct Given {
    std::map<std::string, std::string> values;  // by the key's own spelling
    std::set<std::string> removed;
};

// A program path with blanks given without quotes: the program would split it at the
// first blank and look for another program (C:\Program, or C:\Program.exe where someone
// put one). Told by a later word that goes on with a relative path; quoting the program
// always passes.
bool unquotedProgramPath(const std::string& command)
{
    if (command.empty() || command.front() == '"')
        return false;
    const std::size_t blank = command.find_first_of(" \t");
    if (blank == std::string::npos || command.substr(0, blank).find('\\') == std::string::npos)
        return false;
    std::istringstream rest(command.substr(blank));
    std::string word;
    while (rest >> word) {
        const bool absolute = word.front() == '\\' || (word.size() >= 2 && word[1] == ':');
        if (!absolute && word.find('\\') != std::string::npos)
            return true;
    }
    return false;
}

std::string pathWithBlanksText(Installer installer)
{
    const std::string example = installer == Installer::Setup
                                    ? "\"/SpreadsheetCommand=\\\"C:\\Program Files\\LibreOffice\\program\\scalc.exe\\\""
                                      " --calc\""
                                    : "SPREADSHEETCOMMAND=\"\"\"C:\\Program Files\\LibreOffice\\program\\scalc.exe\"\""
                                      " --calc\"";
    return "El valor de la opci\u00f3n " + optionName("SpreadsheetCommand", installer) +
           " del instalador tiene la ruta de un programa con espacios y sin comillas: el programa la cortar\u00eda en "
           "el primer espacio. Escriba la ruta entre comillas, as\u00ed: " +
           example;
}

// The keys and values of the options, or why they are none. A value is never repeated
// in a message: a mistyped option may hold a password.
Outcome<Given, std::string> givenSettings(const std::vector<QString>& options, Installer installer)
{
    using Failure = Outcome<Given, std::string>;
    Given given;
    for (const QString& option : options) {
        if (installer == Installer::Setup && isSetupSwitch(option))
            continue;
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        const QString name = option.left(eq < 0 ? option.size() : eq);
        const bool slashed = name.startsWith(QLatin1Char('/'));
        const QString bare = name.mid(1);
        const char* key = slashed && eq > 0 ? installerKey(bare) : nullptr;
        const std::string value = option.mid(eq + 1).toStdString();
        if (slashed && eq > 0 && bare.compare(QLatin1String(kRemoveOption), Qt::CaseInsensitive) == 0) {
            for (const QString& item : QString::fromStdString(value).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const char* removed = installerKey(item.trimmed());
                if (!removed)
                    return Failure::failure("La opci\u00f3n " + optionName(kRemoveOption, installer) +
                                            " del instalador nombra " + quoted(item.trimmed().toStdString()) +
                                            ", que no es una de las claves que cambia: " + keyList() + ".");
                given.removed.insert(removed);
            }
            continue;
        }
        if (!key) {
            if (bare.compare(QStringLiteral("ServerPassword"), Qt::CaseInsensitive) == 0)
                return Failure::failure(
                    "El instalador no guarda contrase\u00f1as en la configuraci\u00f3n del equipo. Cada usuario guarda "
                    "la suya con: echo CONTRASE\u00d1A | ensayos --store-password");
            return Failure::failure("Opci\u00f3n desconocida del instalador: " + quoted(name.toStdString()) +
                                    ". Las opciones son " + optionList(installer) + ".");
        }
        if (value.find_first_of("\r\n") != std::string::npos)
            return Failure::failure("El valor de la opci\u00f3n " + optionName(key, installer) +
                                    " del instalador ocupa m\u00e1s de una l\u00ednea.");
        if (!given.values.emplace(key, value).second)
            return Failure::failure("La opci\u00f3n " + optionName(key, installer) +
                                    " del instalador se dio m\u00e1s de una vez.");
    }
    for (auto& [key, value] : given.values) {
        if (given.removed.count(key))
            return Failure::failure("La opci\u00f3n " + optionName(key, installer) +
                                    " del instalador da un valor a la clave que " +
                                    optionName(kRemoveOption, installer) + " quita.");
        // The line --hash-access-code prints, pasted whole: its key and the hash.
        static constexpr std::string_view kHashLine = "AccessCodeHash=";
        if (key == "AccessCodeHash" && value.size() > kHashLine.size() &&
            equalIgnoringAsciiCase(std::string_view(value).substr(0, kHashLine.size()), kHashLine))
            value.erase(0, kHashLine.size());
        if (key == "SpreadsheetCommand" && unquotedProgramPath(value))
            return Failure::failure(pathWithBlanksText(installer));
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

// A value as a line of the file gives it back to the program, which takes a value
// enclosed in quotes without them: "C:\...\scalc.exe" alone is written in a second pair.
std::string lineValue(const std::string& value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return '"' + value + '"';
    return value;
}

// The file's text with each given key's line replaced in place, the removed keys' lines
// left out and the keys it lacked added at its end.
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
            const std::string key = QByteArray::fromStdString(line.substr(0, eq)).trimmed().toStdString();
            if (given.removed.count(key))
                continue;
            const auto found = pending.find(key);
            if (found != pending.end()) {
                const bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
                line = found->first + "=" + lineValue(found->second) + (crlf || line.back() != '\n' ? "\r\n" : "\n");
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
            merged += found->first + "=" + lineValue(found->second) + "\r\n";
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

// setup.exe and the MSI would install the program twice over, with two uninstall
// entries: setup.exe leaves a PC with the MSI's installation to the MSI.
std::optional<std::string> installedByTheMsi()
{
    wchar_t product[39] = {};
    if (MsiEnumRelatedProductsW(L"{" ENSAYOS_MSI_UPGRADE_CODE "}", 0, 0, product) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t version[64] = {};
    DWORD size = static_cast<DWORD>(std::size(version));
    MsiGetProductInfoW(product, INSTALLPROPERTY_VERSIONSTRING, version, &size);
    return "Ensayos " + utf8Text(version) +
           " ya est\u00e1 instalado en este equipo con su paquete MSI. Instale las versiones nuevas con el MSI "
           "(msiexec /i ensayos-VERSI\u00d3N-windows-x64.msi), o qu\u00edtelo antes con: msiexec /x " +
           utf8Text(product) + " /qn";
}

constexpr wchar_t kEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The machine's PATH as the registry holds it, %SystemRoot% and all.
std::optional<std::wstring> machinePath(HKEY key, DWORD& type)
{
    DWORD size = 0;
    const LSTATUS sized = RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &size);
    if (sized == ERROR_FILE_NOT_FOUND) {
        type = REG_EXPAND_SZ;
        return std::wstring();
    }
    if (sized != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

bool sameFolder(std::wstring a, std::wstring b)
{
    while (!a.empty() && a.back() == L'\\')
        a.pop_back();
    while (!b.empty() && b.back() == L'\\')
        b.pop_back();
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// FOLDER added at the end of the machine's PATH, or each entry that names it taken out;
// every other entry stays as it was written.
std::optional<std::string> changeMachinePath(const std::wstring& folder, bool add)
{
    const std::string failed = "No se pudo cambiar el PATH del equipo.";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return failed;
    DWORD type = REG_EXPAND_SZ;
    const std::optional<std::wstring> path = machinePath(key, type);
    if (!path) {
        RegCloseKey(key);
        return failed;
    }
    std::vector<std::wstring> entries;
    bool there = false;
    for (std::size_t start = 0; start <= path->size();) {
        const std::size_t end = std::min(path->find(L';', start), path->size());
        std::wstring entry = path->substr(start, end - start);
        start = end + 1;
        if (sameFolder(entry, folder)) {
            there = true;
            if (!add)
                continue;
        }
        entries.push_back(std::move(entry));
    }
    if (add && !there) {
        if (!entries.empty() && entries.back().empty())
            entries.pop_back();
        entries.push_back(folder);
    }
    if (add == there) {
        RegCloseKey(key);
        return std::nullopt;
    }
    std::wstring changed;
    for (std::size_t i = 0; i < entries.size(); ++i)
        changed += (i == 0 ? L"" : L";") + entries[i];
    const LSTATUS written = RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(changed.c_str()),
                                           static_cast<DWORD>((changed.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (written != ERROR_SUCCESS)
        return failed;
    // Consoles opened from now on see it; running ones keep the PATH they started with.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                        5000, nullptr);
    return std::nullopt;
}

// The running uninstaller cannot remove its own file, so it leaves it, and the folder, to
// the next restart; an installation into that folder meanwhile takes both back.
std::optional<std::string> keepAtRestart(const std::wstring& folder)
{
    constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::string> problem;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ) {
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                         &size);
        // Pairs of strings: what is moved, where to, nothing for a removal.
        std::vector<std::wstring> strings;
        for (std::size_t start = 0; start < value.size() && start < size / sizeof(wchar_t);) {
            const std::size_t end = value.find(L'\0', start);
            strings.push_back(value.substr(start, end - start));
            start = end + 1;
        }
        while (!strings.empty() && strings.back().empty() && strings.size() % 2 == 1)
            strings.pop_back();
        std::wstring kept;
        bool changed = false;
        for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
            std::wstring path = strings[i];
            if (path.rfind(L"\\??\\", 0) == 0)
                path.erase(0, 4);
            const bool ours =
                strings[i + 1].empty() && !path.empty() &&
                (sameFolder(path, folder) || sameFolder(path.substr(0, path.find_last_of(L'\\')), folder));
            if (ours) {
                changed = true;
                continue;
            }
            kept += strings[i] + L'\0' + strings[i + 1] + L'\0';
        }
        if (changed) {
            const LSTATUS written = kept.empty()
                                        ? RegDeleteValueW(key, L"PendingFileRenameOperations")
                                        : RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                                                         reinterpret_cast<const BYTE*>((kept + L'\0').c_str()),
                                                         static_cast<DWORD>((kept.size() + 1) * sizeof(wchar_t)));
            if (written != ERROR_SUCCESS)
                problem = "No se pudo anular el borrado pendiente de la instalaci\u00f3n anterior.";
        }
    }
    RegCloseKey(key);
    return problem;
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

struct Request {
    bool check = false;
    bool interactive = false;
    Installer installer = Installer::Setup;
    std::vector<QString> options;
    std::wstring addToPath, removeFromPath, keepFolder;
};

// Our own switches come first; setup.exe's command line after "--", the MSI's options
// on the lines after the first.
Request requestOf(std::wstring_view line)
{
    Request request;
    const std::size_t feed = line.find(L'\n');
    const std::vector<std::wstring> words = commandLineWords(line.substr(0, feed));
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        const auto folderAfter = [&](std::wstring& folder) {
            if (i + 1 < words.size())
                folder = words[++i];
        };
        if (word == L"--") {
            for (++i; i < words.size(); ++i)
                request.options.push_back(QString::fromStdWString(words[i]));
            break;
        }
        if (word == L"--check")
            request.check = true;
        else if (word == L"--interactive")
            request.interactive = true;
        else if (word == L"--properties")
            request.installer = Installer::Msi;
        else if (word == L"--add-to-path")
            folderAfter(request.addToPath);
        else if (word == L"--remove-from-path")
            folderAfter(request.removeFromPath);
        else if (word == L"--keep-at-restart")
            folderAfter(request.keepFolder);
        else
            request.options.push_back(QString::fromStdWString(word));
    }
    if (request.installer == Installer::Msi && feed != std::wstring_view::npos)
        for (const QString& option :
             QString::fromStdWString(std::wstring(line.substr(feed + 1))).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            request.options.push_back(option);
    return request;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Request request = requestOf(GetCommandLineW());
    const auto done = [&](const std::optional<std::string>& why) {
        if (!why)
            return 0;
        tell(*why, request.interactive);
        return 1;
    };
    if (!request.addToPath.empty())
        return done(changeMachinePath(request.addToPath, true));
    if (!request.removeFromPath.empty())
        return done(changeMachinePath(request.removeFromPath, false));
    if (!request.keepFolder.empty())
        return done(keepAtRestart(request.keepFolder));

    const Outcome<Given, std::string> given = givenSettings(request.options, request.installer);
    if (!given)
        return done(given.error());
    if (request.check && request.installer == Installer::Setup)
        if (const auto msi = installedByTheMsi())
            return done(msi);
    if (given->values.empty() && given->removed.empty())
        return 0;
    const std::string path = machineSettingsFile();
    const Outcome<std::optional<std::string>, std::string> existing = fileContent(path);
    if (!existing)
        return done(existing.error());
    if (!*existing && given->values.empty())
        return 0;
    const std::string text = mergedText(*existing, *given);
    if (const auto why = refusal(text, path))
        return done(why);
    if (request.check || *existing == text)
        return 0;
    return done(write(path, text));
}
