#include "startupsettings.h"

#include "accesscode.h"
#include "safefile.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <array>
#include <charconv>
#include <cstdlib>
#include <map>

namespace {

using Read = Outcome<StartupSettings>;

constexpr std::array<const char*, 9> kKeys = {"ServerAddress",  "ServerPort",     "ServerUser",
                                              "ServerPassword", "AccessCodeHash", "SpreadsheetCommand",
                                              "ServerTimeout",  "ServerTls",      "ServerCaFile"};
constexpr unsigned kLongestTimeout = 86400;

std::string quoted(const std::string& s) { return "\u00ab" + s + "\u00bb"; }

bool isKnownKey(const std::string& key)
{
    for (const char* k : kKeys)
        if (key == k)
            return true;
    return false;
}

// "A, B y C".
std::string keyList()
{
    std::string list;
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        list += (i == 0 ? "" : i + 1 == kKeys.size() ? " y " : ", ") + std::string(kKeys[i]);
    return list;
}

std::string problemText(PrivateFileProblem problem, const std::string& path)
{
    const std::string file = "El archivo de configuraci\u00f3n " + quoted(path);
    switch (problem) {
    case PrivateFileProblem::CannotOpen:
        break;
    case PrivateFileProblem::NotAFile:
        return "La configuraci\u00f3n " + quoted(path) +
               " no es un archivo. Ind\u00edquela con --config ARCHIVO o con la variable ENSAYOS_CONFIG.";
    case PrivateFileProblem::OthersCanRead:
#ifdef _WIN32
        return file + " guarda una contrase\u00f1a y otros usuarios pueden leerlo. Prot\u00e9jalo con: icacls \"" +
               path + "\" /inheritance:r /grant:r %USERNAME%:F";
#else
        return file + " guarda una contrase\u00f1a y otros usuarios pueden leerlo. Prot\u00e9jalo con: chmod 600 " +
               path;
#endif
    case PrivateFileProblem::OtherOwner:
        return file + " guarda una contrase\u00f1a y pertenece a otro usuario. Use un archivo propio.";
    }
    return "No se puede leer el archivo de configuraci\u00f3n " + quoted(path) +
           ". Ind\u00edquelo con --config ARCHIVO o con la variable ENSAYOS_CONFIG.";
}

std::optional<unsigned> wholeNumberIn(const std::string& text, unsigned low, unsigned high)
{
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

std::optional<TlsMode> tlsModeOf(const std::string& text)
{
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

}  // namespace

std::string locateSettingsFile(const std::optional<std::string>& configOption)
{
    if (configOption)
        return *configOption;
    if (const char* env = std::getenv("ENSAYOS_CONFIG"); env && *env)
        return env;
#ifdef _WIN32
    // The roaming profile, so the settings follow the user from desk to desk.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
    return QDir::toNativeSeparators(folder + QStringLiteral("/ensayos.ini")).toStdString();
}

Read readStartupSettings(const std::string& path)
{
    const std::string file = quoted(path);
    const Outcome<std::string, PrivateFileProblem> content = readPrivateFile(path);
    if (!content)
        return Read::failure(problemText(content.error(), path));

    const auto atLine = [&](int line) {
        return "L\u00ednea " + std::to_string(line) + " del archivo de configuraci\u00f3n " + file + ": ";
    };
    QByteArray text = QByteArray::fromStdString(*content);
    // Windows editors often start a UTF-8 file with a byte-order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);

    std::map<std::string, std::string> values;
    int lineNo = 0;
    for (const QByteArray& rawLine : text.split('\n')) {
        ++lineNo;
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        const qsizetype eq = line.indexOf('=');
        // A line without "=" may be a value typed on its own: it is named by its number only.
        if (eq < 0)
            return Read::failure(atLine(lineNo) + "no tiene la forma CLAVE=valor.");
        const std::string key = line.left(eq).trimmed().toStdString();
        if (!isKnownKey(key))
            return Read::failure(atLine(lineNo) + quoted(key) + " no es un valor conocido. Los valores son " +
                                 keyList() + ", cada uno como CLAVE=valor.");
        if (values.count(key))
            return Read::failure(atLine(lineNo) + quoted(key) + " ya se dio antes; cada valor se da una sola vez.");
        QByteArray value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        values[key] = value.toStdString();
    }

    const auto missing = [&](const char* key) {
        return Read::failure("Falta el valor " + quoted(key) + " en el archivo de configuraci\u00f3n " + file + ".");
    };
    const auto malformed = [&](const char* key, const std::string& why) {
        return Read::failure("El valor " + quoted(key) + " del archivo de configuraci\u00f3n " + file +
                             " no es v\u00e1lido: " + why);
    };
    const auto given = [&](const char* key) -> const std::string* {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };

    StartupSettings s;
    for (const char* key : {"ServerAddress", "ServerPassword", "AccessCodeHash"})
        if (!given(key))
            return missing(key);

    s.ServerAddress = *given("ServerAddress");
    if (s.ServerAddress.empty())
        return malformed("ServerAddress", "debe ser el nombre o la direcci\u00f3n del servidor.");
    s.ServerPassword = *given("ServerPassword");
    if (const std::string* port = given("ServerPort")) {
        const auto n = wholeNumberIn(*port, 1, 65535);
        if (!n)
            return malformed("ServerPort", "debe ser un n\u00famero de puerto entre 1 y 65535.");
        s.ServerPort = *n;
    }
    if (const std::string* user = given("ServerUser")) {
        if (user->empty())
            return malformed("ServerUser", "no puede estar vac\u00edo.");
        s.ServerUser = *user;
    }
    s.AccessCodeHash = *given("AccessCodeHash");
    if (!looksLikeAccessCodeHash(s.AccessCodeHash))
        return malformed("AccessCodeHash", "debe ser la l\u00ednea que imprime \"ensayos --hash-access-code\".");
    if (const std::string* command = given("SpreadsheetCommand"))
        s.SpreadsheetCommand = *command;
    if (const std::string* timeout = given("ServerTimeout")) {
        const auto n = wholeNumberIn(*timeout, 1, kLongestTimeout);
        if (!n)
            return malformed("ServerTimeout",
                             "debe ser un n\u00famero de segundos entre 1 y " + std::to_string(kLongestTimeout) + ".");
        s.ServerTimeout = *n;
    }
    if (const std::string* tls = given("ServerTls")) {
        const auto mode = tlsModeOf(*tls);
        if (!mode)
            return malformed("ServerTls", "debe ser off, preferred, required o verify.");
        s.ServerTls = *mode;
    }
    if (const std::string* ca = given("ServerCaFile"))
        s.ServerCaFile = *ca;
    return s;
}
