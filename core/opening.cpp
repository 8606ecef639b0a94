#include "core/opening.h"

#include "common/texthelpers.h"
#include "common/username.h"
#include "core/search/sqltexts.h"

Outcome<ReadSettings, std::string> readSettings(const std::optional<std::string>& configFile)
{
    const SettingsFiles files = locateSettingsFiles(configFile);
    Outcome<StartupSettings, std::string> settings = readStartupSettings(files);
    if (!settings)
        return Outcome<ReadSettings, std::string>::failure(settings.error());
    return ReadSettings{std::move(*settings), files.user};
}

Outcome<StartupSettings, SettingsFailure> loadSettings(const std::optional<std::string>& configFile)
{
    using Loaded = Outcome<StartupSettings, SettingsFailure>;
    Outcome<ReadSettings, std::string> read = readSettings(configFile);
    if (!read)
        return Loaded::failure({read.error()});
    StartupSettings& settings = read->settings;
    if (settings.ServerLogin == LoginMethod::Kerberos) {
        // The user's own logon stands in for the password: none is looked for, in a file or
        // in the keyring, and one that a file still holds goes unused.
        settings.ServerPassword = Secret();
        if (!settings.ServerUserGiven)
            settings.ServerUser = currentUserName();
        if (settings.ServerUser.empty())
            return Loaded::failure({"No se pudo saber el nombre del usuario de esta sesi\u00f3n, que es la cuenta con "
                                    "la que se entra con ServerLogin=kerberos. Ind\u00edquela con ServerUser en " +
                                    quoted(read->userFile) + "."});
        return std::move(settings);
    }
    Outcome<Secret, PasswordFailure> password = startupPassword(settings, configFile, read->userFile);
    if (!password)
        return Loaded::failure({password.error()});
    settings.ServerPassword = std::move(*password);
    return std::move(settings);
}

ConnectionOptions connectionOptions(const StartupSettings& settings)
{
    ConnectionOptions options;
    options.port = settings.ServerPort;
    options.timeoutSeconds = settings.ServerTimeout;
    options.tls = settings.ServerTls;
    options.caFile = settings.ServerCaFile;
    options.login = settings.ServerLogin;
    return options;
}

std::vector<SortOption> sortOptions()
{
    return {
        {"Fecha/Hora", "fecha, hora"}, {"Producto/Formula", "codi_prod, codi_form"}, {"Descripci\u00f3n", "desc_prod"}};
}

Outcome<std::vector<CatalogEntry>, SessionFailure> readCatalogue(DbSession& session, Cancellation* cancellation)
{
    static constexpr ColumnNeed kNeeds[] = {{"desc_ensayo", {}}, {"codi_ensayo", {}}};
    Outcome<QueryResult, SessionFailure> read = session.run(kCatalogueQuery, kNeeds, cancellation);
    if (!read)
        return Outcome<std::vector<CatalogEntry>, SessionFailure>::failure(read.error());
    std::vector<CatalogEntry> entries;
    QueryResult& result = *read;
    while (!result.Eof()) {
        const std::optional<ResultRow> row = result.GetRow();
        if (!row)
            break;
        entries.push_back({row->FieldGet("desc_ensayo"), row->FieldGet("codi_ensayo")});
        result.Skip();
    }
    return entries;
}

Outcome<std::vector<CatalogEntry>, OpeningFailure> openSession(DbSession& session, const StartupSettings& settings,
                                                               Cancellation* cancellation)
{
    using Opened = Outcome<std::vector<CatalogEntry>, OpeningFailure>;
    Outcome<DbSession, SessionFailure> connected =
        DbSession::connect(settings.ServerAddress, settings.ServerUser, settings.ServerPassword,
                           connectionOptions(settings), cancellation);
    if (!connected)
        return Opened::failure({OpeningFailure::Step::Server, connected.error()});
    session = std::move(*connected);
    if (const Outcome<void, SessionFailure> selected = session.selectDatabase(kAssayDatabase, cancellation); !selected)
        return Opened::failure({OpeningFailure::Step::Database, selected.error()});
    Outcome<std::vector<CatalogEntry>, SessionFailure> catalogue = readCatalogue(session, cancellation);
    if (!catalogue)
        return Opened::failure({OpeningFailure::Step::Catalogue, catalogue.error()});
    return std::move(*catalogue);
}
