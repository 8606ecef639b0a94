#include "startupsettings.h"

#include <QStandardPaths>
#include <QString>

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>

namespace {

const char* const kKeys[] = {"ServerAddress", "ServerPort",  "ServerUser",
                             "ServerPassword", "AccessCodeHash", "SpreadsheetCommand"};

std::string trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string quoted(const std::string& s) { return "\u00ab" + s + "\u00bb"; }

bool ensureSodium() { return sodium_init() >= 0; }

} // namespace

std::string locateSettingsFile(const std::optional<std::string>& configOption)
{
    if (configOption)
        return *configOption;
    if (const char* env = std::getenv("ENSAYOS_CONFIG"); env && *env)
        return env;
    return (QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/ensayos.ini")
        .toStdString();
}

SettingsLoad readStartupSettings(const std::string& path)
{
    const std::string file = quoted(path);
    std::ifstream in(path);
    if (!in)
        return {{}, "No se puede leer el archivo de configuraci\u00f3n " + file +
                        ". Ind\u00edquelo con --config ARCHIVO o con la variable ENSAYOS_CONFIG."};

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)))
        return {{}, "El archivo de configuraci\u00f3n " + file +
                        " guarda una contrase\u00f1a y otros usuarios pueden leerlo. "
                        "Prot\u00e9jalo con: chmod 600 " + path};

    std::map<std::string, std::string> values;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#' || text[0] == ';')
            continue;
        const auto eq = text.find('=');
        const std::string key = eq == std::string::npos ? text : trimmed(text.substr(0, eq));
        bool known = false;
        for (const char* k : kKeys)
            known = known || key == k;
        if (eq == std::string::npos || !known)
            return {{}, "L\u00ednea " + std::to_string(lineNo) + " del archivo de configuraci\u00f3n " +
                            file + ": " + quoted(key) + " no es un valor conocido. Los valores son " +
                            "ServerAddress, ServerPort, ServerUser, ServerPassword, AccessCodeHash y "
                            "SpreadsheetCommand, cada uno como CLAVE=valor."};
        std::string value = trimmed(text.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[key] = value;
    }

    auto missing = [&](const char* key) {
        return SettingsLoad{{}, "Falta el valor " + quoted(key) + " en el archivo de configuraci\u00f3n " +
                                    file + "."};
    };
    auto malformed = [&](const char* key, const std::string& why) {
        return SettingsLoad{{}, "El valor " + quoted(key) + " del archivo de configuraci\u00f3n " + file +
                                    " no es v\u00e1lido: " + why};
    };

    StartupSettings s;
    s.sourceFile = path;
    for (const char* key : {"ServerAddress", "ServerPassword", "AccessCodeHash"})
        if (!values.count(key))
            return missing(key);

    s.ServerAddress = values["ServerAddress"];
    if (s.ServerAddress.empty())
        return malformed("ServerAddress", "debe ser el nombre o la direcci\u00f3n del servidor.");
    s.ServerPassword = values["ServerPassword"];

    if (auto it = values.find("ServerPort"); it != values.end()) {
        unsigned port = 0;
        const auto& v = it->second;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
        if (ec != std::errc{} || end != v.data() + v.size() || port < 1 || port > 65535)
            return malformed("ServerPort", "debe ser un n\u00famero de puerto entre 1 y 65535.");
        s.ServerPort = port;
    }
    if (auto it = values.find("ServerUser"); it != values.end()) {
        if (it->second.empty())
            return malformed("ServerUser", "no puede estar vac\u00edo.");
        s.ServerUser = it->second;
    }

    s.AccessCodeHash = values["AccessCodeHash"];
    if (s.AccessCodeHash.rfind("$argon2", 0) != 0 || s.AccessCodeHash.size() >= crypto_pwhash_STRBYTES)
        return malformed("AccessCodeHash", "debe ser la l\u00ednea que imprime "
                                           "\"ensayos --hash-access-code\".");
    s.SpreadsheetCommand = values["SpreadsheetCommand"];
    return {s, {}};
}

bool accessCodeMatches(const std::string& accessCodeHash, const std::string& typed)
{
    if (!ensureSodium() || accessCodeHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    // crypto_pwhash_str_verify wants a NUL-terminated buffer of this size.
    char stored[crypto_pwhash_STRBYTES] = {};
    accessCodeHash.copy(stored, accessCodeHash.size());
    return crypto_pwhash_str_verify(stored, typed.data(), typed.size()) == 0;
}

HashedCode hashAccessCode(const std::string& code)
{
    const bool wellFormed = code.size() == 7 &&
                            std::all_of(code.begin(), code.begin() + 3, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                            std::all_of(code.begin() + 3, code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!wellFormed)
        return {{}, "La clave de acceso debe tener tres letras may\u00fasculas seguidas de cuatro d\u00edgitos."};
    if (!ensureSodium())
        return {{}, "No se puede iniciar libsodium."};
    // Every search checks the code, each step through the assay list included, so the
    // cost is argon2id's recommended minimum (19 MiB, two passes, about 20 ms here)
    // rather than libsodium's interactive preset (64 MiB, about 80 ms). The parameters
    // travel in the stored line, so a hash made with others still verifies.
    constexpr unsigned long long kPasses = 2;
    constexpr std::size_t kMemory = 19u << 20;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, code.data(), code.size(), kPasses, kMemory, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {{}, "No hay memoria suficiente para calcular el resumen de la clave."};
    return {out, {}};
}
