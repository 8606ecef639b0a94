#include "common/startupsettings.h"

#include "common/accesscode.h"
#include "common/safefile.h"
#include "common/serveraddress.h"
#include "common/settingslocation.h"
#include "common/texthelpers.h"

#include <charconv>
#include <cstdlib>
#include <map>

namespace {

using Read = Outcome<StartupSettings, std::string>;
// The text of each key that a file gives; one may be the password, so every one is wiped
// when the map goes.
class Values : public std::map<std::string, std::string> {
public:
    // Declaring the moves rules out copying, so no second set of values can arise by accident.
    // Moving a map hands over its nodes and leaves the strings where they are.
    Values() = default;
    Values(Values&&) = default;
    Values& operator=(Values&&) = default;
    ~Values()
    {
        for (auto& [key, text] : *this)
            wipe(text);
    }
};
// The keys of one file.
struct FileValues {
    std::string path;
    Values values;
};
// Whether a key's text is a valid setting, or a file may be read as it is; when not, why.
using Check = Outcome<void, std::string>;
// `why` from a key's check completes the sentence "... no es válido: ", so it starts in lower
// case; the file checks pass whole sentences.
Check refused(std::string why) { return Check::failure(std::move(why)); }

// In seconds: 24 hours.
constexpr unsigned kLongestTimeout = 86400;

std::optional<unsigned> wholeNumberIn(const std::string& text, unsigned low, unsigned high)
{
    unsigned n = 0;
    // from_chars takes no sign or leading blank and stops at the first other character. "33a6"
    // stops at "a" and fails the test of `end`; a number too large for unsigned sets `ec`, as does
    // an empty text.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

std::optional<TlsMode> tlsModeOf(const std::string& text)
{
    // The match is exact, so "Verify" or "OFF" is refused.
    if (text == "off")
        return TlsMode::Off;
    if (text == "preferred")
        return TlsMode::Preferred;
    if (text == "required")
        return TlsMode::Required;
    if (text == "verify")
        return TlsMode::Verify;
    return std::nullopt;
}

// The keys of the file, each with how its text becomes its setting.
struct Key {
    const char* name;
    // Required of the files together: either one may give it.
    bool required;
    // Stores the setting when the text is valid, else returns the reason and leaves the setting
    // alone.
    Check (*take)(StartupSettings& settings, const std::string& text);
};

constexpr Key kKeys[] = {
    {"ServerAddress", true,
     [](StartupSettings& s, const std::string& text) -> Check {
         if (Check address = checkServerAddress(text); !address)
             return address;
         s.ServerAddress = text;
         return {};
     }},
    {"ServerPort", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         const auto port = wholeNumberIn(text, 1, 65535);
         if (!port)
             return refused("debe ser un n\u00famero de puerto entre 1 y 65535.");
         s.ServerPort = *port;
         return {};
     }},
    {"ServerUser", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         if (text.empty())
             return refused("no puede estar vac\u00edo.");
         s.ServerUser = text;
         s.ServerUserGiven = true;
         return {};
     }},
    {"ServerPassword", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         s.ServerPassword = Secret(text);
         // Tells "ServerPassword=" with an empty value, a password given as empty, from a file
         // without the key.
         s.ServerPasswordGiven = true;
         return {};
     }},
    {"AccessCodeHash", true,
     [](StartupSettings& s, const std::string& text) -> Check {
         if (!looksLikeAccessCodeHash(text))
             return refused("debe ser la l\u00ednea que imprime \"ensayos --hash-access-code\".");
         s.AccessCodeHash = text;
         return {};
     }},
    {"SpreadsheetCommand", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         s.SpreadsheetCommand = text;
         return {};
     }},
    {"ServerTimeout", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         const auto seconds = wholeNumberIn(text, 1, kLongestTimeout);
         if (!seconds)
             return refused("debe ser un n\u00famero de segundos entre 1 y " + std::to_string(kLongestTimeout) + ".");
         s.ServerTimeout = *seconds;
         return {};
     }},
    {"ServerTls", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         const auto mode = tlsModeOf(text);
         if (!mode)
             return refused("debe ser off, preferred, required o verify.");
         s.ServerTls = *mode;
         return {};
     }},
    {"ServerCaFile", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         s.ServerCaFile = text;
         return {};
     }},
    {"ServerLogin", false,
     [](StartupSettings& s, const std::string& text) -> Check {
         if (text == "password")
             s.ServerLogin = LoginMethod::Password;
         else if (text == "kerberos")
             s.ServerLogin = LoginMethod::Kerberos;
         else
             return refused("debe ser password o kerberos.");
         return {};
     }},
};

bool isKnownKey(const std::string& name)
{
    for (const Key& key : kKeys)
        if (name == key.name)
            return true;
    return false;
}

// "A, B y C".
std::string keyList()
{
    std::string list;
    const std::size_t count = std::size(kKeys);
    // The first name is tested before the last, so a list of one gets no " y ".
    for (std::size_t i = 0; i < count; ++i)
        list += (i == 0 ? "" : i + 1 == count ? " y " : ", ") + std::string(kKeys[i].name);
    return list;
}

// "«a»", "«a» y «b»".
std::string quotedList(const std::vector<std::string>& items)
{
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? " y " : ", ") + quoted(items[i]);
    return list;
}

std::string problemText(FileProblem problem, const std::string& path)
{
    // Missing and CannotOpen share the second message.
    if (problem == FileProblem::NotAFile)
        return "La configuraci\u00f3n " + quoted(path) +
               " no es un archivo. Ind\u00edquela con --config ARCHIVO o con la variable ENSAYOS_CONFIG.";
    return "No se puede leer el archivo de configuraci\u00f3n " + quoted(path) +
           ". Ind\u00edquelo con --config ARCHIVO o con la variable ENSAYOS_CONFIG.";
}

// Starts with a full stop because it closes the sentence or command it is appended to.
constexpr char kKeyringHint[] = ". Tambi\u00e9n puede guardar la contrase\u00f1a en el llavero del sistema con "
                                "ensayos --store-password y quitarla del archivo.";

// Whether a file that holds the password may be read as it is.
Check checkPasswordFile(const FileAccess& access, const std::string& path, bool machineWide)
{
    if (machineWide) {
        // Ownership by administrators is already part of onlyAdministratorsWrite, so the owner
        // needs no test of its own here.
        if (access.onlyAdministratorsWrite && access.onlyReaderAndAdministratorsRead)
            return {};
        return refused("El archivo de configuraci\u00f3n del equipo " + quoted(path) +
                       " guarda una contrase\u00f1a y otros usuarios pueden leerlo o cambiarlo. Un administrador lo "
                       "protege con: " +
                       administratorsOnlyCommand(path, access.extendedAccessList) + kKeyringHint);
    }
    const std::string file = "El archivo de configuraci\u00f3n " + quoted(path);
    // The owner comes first because othersMayRead does not count the file's owner: with a file of
    // another user it can be false although that user reads it. Administrators are refused as
    // owners here too.
    if (access.owner != FileOwner::Reader)
        return refused(file + " guarda una contrase\u00f1a y pertenece a otro usuario. Use un archivo propio" +
                       kKeyringHint);
    if (access.othersMayRead)
        return refused(file + " guarda una contrase\u00f1a y otros usuarios pueden leerlo. Prot\u00e9jalo con: " +
                       ownerOnlyCommand(path) + kKeyringHint);
    return {};
}

// Whether a file is safe from anyone else's writing, else it may not be read.
// Whoever writes it chooses the program that opens the workbooks and the server the
// keyring's password goes to.
Check checkNotPlanted(const FileAccess& access, const std::string& path, bool machineWide)
{
    if (access.onlyReaderAndAdministratorsWrite)
        return {};
    const std::string file =
        std::string(machineWide ? "archivo de configuraci\u00f3n del equipo " : "archivo de configuraci\u00f3n ") +
        quoted(path);
    const bool someoneElses = access.owner == FileOwner::SomeoneElse;
    const std::string what =
        someoneElses ? "El " + file + " pertenece a otro usuario" : "Otros usuarios pueden cambiar el " + file;
    const std::string why = "; quien lo cambie elige el programa que abre las planillas y el servidor al que va la "
                            "contrase\u00f1a. ";
    // No command is offered: someone who does not own the file is not expected to be able to
    // protect it, so the advice is to use another one.
    if (someoneElses && !machineWide)
        return refused(what + why + "Use un archivo suyo, o uno que solo un administrador pueda cambiar.");
    // A user's file that administrators own also gets the administrator's command, not just the
    // machine's file.
    const bool byAdministrator = machineWide || access.owner == FileOwner::Administrators;
    return refused(what + why + (byAdministrator ? "Un administrador lo protege con: " : "Prot\u00e9jalo con: ") +
                   othersMayNotChangeCommand(path, byAdministrator));
}

// Blanks at both ends, as QByteArray::trimmed() takes them.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    // A text of blanks alone has no first character to start from, and substr would throw on npos.
    if (first == std::string_view::npos)
        return {};
    // For "  a b " the first other character is at 2 and the last at 4, so 4 - 2 + 1 = 3
    // characters remain: "a b".
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The KEY=value lines of the file's text. A line that is not one of them is named by its
// number alone: it may be a password typed on a line of its own, or one that holds "=".
// The text is read in place: a value's one copy is the one kept, to be wiped.
Outcome<Values, std::string> keyValues(std::string_view text, const std::string& path)
{
    const auto atLine = [&](int line) {
        return "L\u00ednea " + std::to_string(line) + " del archivo de configuraci\u00f3n " + quoted(path) + ": ";
    };
    // Windows editors often start a UTF-8 file with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    Values values;
    int lineNo = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNo;
        if (line.empty() || line.starts_with('#') || line.starts_with(';'))
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return Outcome<Values, std::string>::failure(atLine(lineNo) + "no tiene la forma CLAVE=valor.");
        const std::string key(trimmed(line.substr(0, eq)));
        if (!isKnownKey(key))
            return Outcome<Values, std::string>::failure(atLine(lineNo) +
                                                         "no empieza por un valor conocido. Los valores son " +
                                                         keyList() + ", cada uno como CLAVE=valor.");
        if (values.count(key))
            return Outcome<Values, std::string>::failure(atLine(lineNo) + quoted(key) +
                                                         " ya se dio antes; cada valor se da una sola vez.");
        std::string_view value = trimmed(line.substr(eq + 1));
        if (value.size() >= 2 && value.starts_with('"') && value.ends_with('"'))
            value = value.substr(1, value.size() - 2);
        // In place: a temporary would leave a short value's copy on the stack.
        values[key].assign(value.data(), value.size());
    }
    return values;
}

// The settings that the keys of the files give, a later file's key replacing an earlier
// one's; the defaults for the others.
Read settingsFrom(const std::vector<FileValues>& files)
{
    // Pointers into `files`, so that merging copies no password. `files` must stay unchanged while
    // `merged` is in use.
    struct Given {
        const std::string* text;
        const std::string* path;
    };
    std::map<std::string, Given> merged;
    std::vector<std::string> paths;
    for (const FileValues& file : files) {
        paths.push_back(file.path);
        // With ServerPort=3306 in the first file and 3307 in the second, 3307 stays. The replaced
        // text is never validated, so a bad value in an earlier file does no harm once a later one
        // gives the key.
        for (const auto& [key, text] : file.values)
            merged[key] = Given{&text, &file.path};
    }

    StartupSettings settings;
    // Missing keys are looked for before any value is validated, so an absent key is reported
    // ahead of an invalid one.
    for (const Key& key : kKeys)
        if (key.required && !merged.count(key.name))
            return Read::failure("Falta el valor " + quoted(key.name) +
                                 (paths.size() == 1 ? " en el archivo de configuraci\u00f3n "
                                                    : " en los archivos de configuraci\u00f3n ") +
                                 quotedList(paths) + ".");
    for (const Key& key : kKeys) {
        const auto given = merged.find(key.name);
        if (given == merged.end())
            continue;
        if (const Check taken = key.take(settings, *given->second.text); !taken)
            return Read::failure("El valor " + quoted(key.name) + " del archivo de configuraci\u00f3n " +
                                 quoted(*given->second.path) + " no es v\u00e1lido: " + taken.error());
    }
    return settings;
}

}  // namespace

SettingsFiles locateSettingsFiles(const std::optional<std::string>& configOption)
{
    SettingsFiles files{machineSettingsFile(), {}, true};
    if (configOption)
        files.user = *configOption;
    else if (const char* env = std::getenv("ENSAYOS_CONFIG"); env && *env)
        files.user = env;
    else {
        files.user = userSettingsFile();
        // Lets readStartupSettings pass over this file when it does not exist; one that the user
        // named must be there.
        files.userNamed = false;
    }
    return files;
}

Read parseStartupSettings(const std::vector<SettingsText>& texts)
{
    std::vector<FileValues> files;
    for (const SettingsText& text : texts) {
        Outcome<Values, std::string> values = keyValues(text.text, text.path);
        if (!values)
            return Read::failure(values.error());
        files.push_back({text.path, std::move(*values)});
    }
    return settingsFrom(files);
}

Read readStartupSettings(const SettingsFiles& paths)
{
    std::vector<FileValues> files;
    for (const bool machineWide : {true, false}) {
        const std::string& path = machineWide ? paths.machine : paths.user;
        Outcome<CheckedFile, FileProblem> file = readCheckedFile(path);
        if (!file) {
            if (file.error() == FileProblem::Missing && (machineWide || !paths.userNamed))
                continue;
            return Read::failure(problemText(file.error(), path));
        }
        Outcome<Values, std::string> values = keyValues(file->content, path);
        wipe(file->content);
        if (!values)
            return Read::failure(values.error());
        if (values->count("ServerPassword"))
            if (const Check safe = checkPasswordFile(file->access, path, machineWide); !safe)
                return Read::failure(safe.error());
        if (const Check safe = checkNotPlanted(file->access, path, machineWide); !safe)
            return Read::failure(safe.error());
        files.push_back({path, std::move(*values)});
    }
    if (files.empty())
        return Read::failure("No hay ning\u00fan archivo de configuraci\u00f3n: ni " + quoted(paths.machine) + " ni " +
                             quoted(paths.user) +
                             ". Cree uno, o ind\u00edquelo con --config ARCHIVO o con la variable ENSAYOS_CONFIG.");
    return settingsFrom(files);
}
