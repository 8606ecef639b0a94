#include "core/messages.h"

#include "common/programerror.h"
#include "common/texthelpers.h"
#include "core/opening.h"
#include "core/search/assaysearch.h"
#include "data/dbsession.h"

std::string queryFailureText(const char* whatWasRead, const SessionFailure& failure)
{
    const auto lost = [](const std::string& why) {
        return "Se perdi\u00f3 la conexi\u00f3n con el servidor (" + why +
               "). La pr\u00f3xima b\u00fasqueda volver\u00e1 a conectarse.";
    };
    switch (failure.kind) {
    case SessionFailure::Kind::Lost:
        return lost(failure.text);
    case SessionFailure::Kind::Malformed:
        return lost("respuesta mal formada: " + failure.text);
    case SessionFailure::Kind::Cancelled:
        throw ProgramError("DbSession", "a cancelled step was to be told as a failure");
    case SessionFailure::Kind::Refused:
        break;
    }
    return std::string(whatWasRead) + " El servidor respondi\u00f3: " + failure.text;
}

std::vector<std::string> openingFailureTexts(const OpeningFailure& failure)
{
    switch (failure.step) {
    case OpeningFailure::Step::Server:
        return noServerTexts(failure.session.text);
    case OpeningFailure::Step::Database:
        return {noDatabaseText()};
    case OpeningFailure::Step::Catalogue:
        break;
    }
    return {catalogueFailureText(failure.session)};
}

std::vector<std::string> noServerTexts(const std::string& why)
{
    return {"ERROR => No se puede conectar con servidor ", "ERROR;" + why};
}

std::string noDatabaseText() { return "ERROR;No se puede conectar con; base de datos"; }

std::string catalogueFailureText(const SessionFailure& failure)
{
    return queryFailureText("No se pudo leer el cat\u00e1logo de ensayos.", failure);
}

std::string searchFailureText(const SearchFailure& failure)
{
    switch (failure.step) {
    case SearchFailure::Step::AccessCode:
        return "Clave incorrecta";
    case SearchFailure::Step::Configuration:
        return queryFailureText("No se pudo leer la configuraci\u00f3n del ensayo.", failure.session);
    case SearchFailure::Step::Entries:
        break;
    }
    return queryFailureText("No se pudieron leer los ensayos.", failure.session);
}

std::string readingText(long long rows) { return "Leyendo ensayos\u2026 " + groupedCount(rows) + " filas"; }

std::string copyingText(int written, int rows)
{
    return "Copiando a la planilla\u2026 " + groupedCount(written) + " de " + groupedCount(rows) + " filas";
}

std::string rowLimitMessage(int mostDataRows, int copied, int leftOut)
{
    return "Una hoja de c\u00e1lculo admite " + groupedCount(mostDataRows) + " filas de datos: se copiaron " +
           groupedCount(copied) + " y quedaron fuera " + groupedCount(leftOut) + ".";
}
