#include "tests/app/searchfixture.h"

#include "common/accesscode.h"
#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/support/filepermissions.h"
#include "tests/support/testdb.h"
#include "ui/messagebox.h"

#include <QFile>
#include <QTest>

// The deletions come first, so loading it again gives the same rows. For T1 from 2019-05-01 to
// 2019-06-06 the dates admit entries 12345, 2, 3 and 6; the join with prodvtas then drops 6, whose
// product PX does not exist, and three rows are left. Titles and measurements mix NULL, empty,
// blank and zero values, so that each can be told from the others.
const char kSearchFixture[] = R"SQL(
DELETE FROM ensayos_ingresos;
DELETE FROM ensayos_configuracion;
DELETE FROM prodvtas;
INSERT INTO ensayos_configuracion (codi_ensayo, desc_ensayo, desc_medicion_1, desc_medicion_2, desc_medicion_3,
    desc_medicion_4, desc_medicion_5, desc_medicion_6, desc_medicion_7, desc_medicion_8, desc_medicion_9) VALUES
 ('T1', 'Ensayo de tres', '  Viscosidad (KU) ', 'pH', 'Densidad', NULL, '', NULL, NULL, NULL, NULL),
 ('T2', 'Ensayo con blancos', 'Brillo', '    ', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 ('Q''1', 'Con comilla', 'Único', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO prodvtas (codi_prod, codi_form, desc_prod) VALUES
 ('P1', '001', 'Pintura látex blanca'),
 ('P2', 'A12', 'Barniz marino'),
 ('P3', '001', 'Antióxido gris');
INSERT INTO ensayos_ingresos (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form,
    medicion_1, medicion_2, medicion_3, medicion_4) VALUES
 (12345, '2019-05-01', '08:30:15', 'usuario.de.laborat', 'T1', 'P2', 'A12', 1234.5, 0, -12.5, 7),
 (2, '2019-06-06', '10:00:00', 'ana', 'T1', 'P1', '001', 1, 2, 3, NULL),
 (3, '2019-05-15', '09:00:00', 'luis', 'T1', 'P3', '001', 999999.999, -99999.999, NULL, NULL),
 (4, '2019-06-07', '07:00:00', 'ana', 'T1', 'P1', '001', 1, 1, 1, NULL),
 (5, '2019-04-30', '23:59:59', 'ana', 'T1', 'P1', '001', 1, 1, 1, NULL),
 (6, '2019-05-20', '12:00:00', 'ana', 'T1', 'PX', '001', 1, 1, 1, NULL),
 (7, '2019-05-10', '11:11:11', 'eva', 'Q''1', 'P1', '001', 5, NULL, NULL, NULL),
 (8, '2019-05-11', '11:11:11', 'eva', 'T2', 'P1', '001', 5, 6, NULL, NULL);
)SQL";

QString bigAssay(int rows)
{
    return QStringLiteral(R"SQL(
INSERT INTO ensayos_configuracion (codi_ensayo, desc_ensayo, desc_medicion_1) VALUES ('BIG', 'Muchos ensayos', 'Brillo');
INSERT INTO ensayos_ingresos (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form, medicion_1)
SELECT 100000 + seq, '2019-05-01' + INTERVAL (seq MOD 30) DAY, '08:00:00', 'laboratorio', 'BIG', 'P1', '001',
       seq / 1000 FROM seq_1_to_%1;
)SQL")
        .arg(rows);
}

StartupSettings fixtureSettings()
{
    // Static, so the hash is worked out once, on the first call, and shared by all later settings.
    static const std::string hash = *hashAccessCode(kAccessCode);
    const testdb::ServerSettings server = testdb::serverSettings();
    StartupSettings settings;
    settings.ServerAddress = server.host;
    settings.ServerPort = server.port;
    settings.ServerUser = server.user;
    settings.ServerPassword = server.password;
    settings.AccessCodeHash = hash;
    return settings;
}

QString writeSettings(const QString& folder, unsigned port)
{
    const StartupSettings s = fixtureSettings();
    const QString path = folder + "/ensayos.ini";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("ServerAddress=%1\nServerPort=%2\nServerUser=%3\nServerPassword=%4\nAccessCodeHash=%5\n")
                   .arg(QString::fromStdString(s.ServerAddress))
                   .arg(port)
                   .arg(QString::fromStdString(s.ServerUser), QString::fromUtf8(s.ServerPassword.c_str()),
                        QString::fromStdString(s.AccessCodeHash))
                   .toUtf8());
    file.close();
    letOnlyTheOwnerRead(path);
    return path;
}

void SearchHarness::start()
{
    TESTDB_REQUIRE_SERVER();
    // An empty text means the fixture was loaded. A failed check returns from start() only; the
    // test that called it goes on unless it looks for the failure itself.
    QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
    const testdb::ServerSettings server = testdb::serverSettings();
    ConnectionOptions options;
    options.port = server.port;
    startOn(server.host, server.user, server.password, options);
}

void SearchHarness::startOn(const std::string& host, const std::string& user, const std::string& password,
                            const ConnectionOptions& options)
{
    stop();
    state = std::make_unique<AppState>();
    state->settings = fixtureSettings();
    state->OSERVER = FlaggedSession::New(host, user, password, options);
    QVERIFY2(!state->OSERVER.NetErr(), state->OSERVER.Error().c_str());
    QVERIFY(state->OSERVER.SelectDB(kAssayDatabase));
    state->AORDEN = sortOptions();
    Outcome<std::vector<CatalogEntry>, SessionFailure> catalogue = readCatalogue(state->OSERVER.session());
    QVERIFY2(catalogue, catalogue ? "" : catalogue.error().text.c_str());
    state->AENSAYOS = std::move(*catalogue);
    state->OFORMMAIN = buildMainWindow(*state);
    messages.clear();
    setMessageBoxHandler([this](MessageIcon, const QString&, const QString& text) { messages << text; });
}

void SearchHarness::stop()
{
    // The handler is taken away first, then the window and last the state the window refers to.
    // With no state there is nothing to delete, so calling it twice or before a start does no
    // harm.
    setMessageBoxHandler({});
    if (state)
        delete state->OFORMMAIN;
    state.reset();
}
