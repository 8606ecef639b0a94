#include "core/messages.h"

#include "data/dbsession.h"

std::string queryFailureText(const char* whatWasRead, const SessionFailure& failure)
{
    const auto lost = [](const std::string& why) {
        return "Se perdi\u00f3 la conexi\u00f3n con el servidor (" + why +
               "). La pr\u00f3xima b\u00fasqueda volver\u00e1 a conectarse.";
    };
    switch (failure.kind) {
    case SessionFailure::Kind::Lost:
    case SessionFailure::Kind::Cancelled:
        return lost(failure.text);
    case SessionFailure::Kind::Malformed:
        return lost("respuesta mal formada: " + failure.text);
    case SessionFailure::Kind::Refused:
        break;
    }
    return std::string(whatWasRead) + " El servidor respondi\u00f3: " + failure.text;
}
