#include "core/messages.h"

#include "common/programerror.h"
#include "common/texthelpers.h"
#include "core/opening.h"
#include "core/search/assaysearch.h"
#include "core/serverpassword.h"
#include "core/sheet/sheettarget.h"
#include "data/dbsession.h"

#include <algorithm>

namespace {

// "El llavero…" from "el llavero…".
std::string capitalized(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string withDetail(std::string message, const KeyringFailure& failure)
{
    if (!failure.detail.empty())
        message += " Detalle: " + failure.detail;
    return message;
}

std::string inTheFileInstead(const std::string& userFile)
{
    return "escriba la contrase\u00f1a como ServerPassword en el archivo de configuraci\u00f3n " + quoted(userFile) +
           ", que solo su due\u00f1o debe poder leer.";
}

// Why the keyring gave nothing, with the other way of giving the password.
std::string keyringFailureText(const KeyringFailure& failure, const std::string& action, const std::string& userFile)
{
    if (failure.problem == KeyringProblem::Locked) {
        const std::string message = capitalized(keyringName()) + " est\u00e1 bloqueado, as\u00ed que no se pudo " +
                                    action +
                                    ". Desbloqu\u00e9elo (se desbloquea al iniciar la sesi\u00f3n del escritorio, o "
                                    "desde su programa de contrase\u00f1as) y repita la orden, o ";
        return withDetail(message + inTheFileInstead(userFile), failure);
    }
    if (failure.problem == KeyringProblem::Refused)
        return withDetail(capitalized(keyringName()) + " no permiti\u00f3 " + action +
                              ": est\u00e1 bloqueado o neg\u00f3 el acceso. Desbloqu\u00e9elo, o " +
                              inTheFileInstead(userFile),
                          failure);
    return withDetail("No responde " + keyringName() + " para " + action +
                          ". Inicie una sesi\u00f3n con su llavero, o " + inTheFileInstead(userFile),
                      failure);
}

}  // namespace

std::string settingsFailureText(const SettingsFailure& failure)
{
    if (const PasswordFailure* password = std::get_if<PasswordFailure>(&failure.why))
        return passwordFailureText(*password);
    return std::get<std::string>(failure.why);
}

std::string passwordFailureText(const PasswordFailure& failure)
{
    if (failure.kind == PasswordFailure::Kind::Missing) {
        const std::string config = failure.configFile ? " --config \"" + *failure.configFile + "\"" : "";
        return "Falta la contrase\u00f1a de " + failure.entry + ": la configuraci\u00f3n no trae ServerPassword y " +
               keyringName() + " no la tiene. Gu\u00e1rdela con: echo CONTRASE\u00d1A | ensayos" + config +
               " --store-password";
    }
    std::string action = "guardar la contrase\u00f1a";
    if (failure.action == PasswordFailure::Action::Read)
        action = "leer la contrase\u00f1a de " + failure.entry;
    else if (failure.action == PasswordFailure::Action::Forget)
        action = "quitar la contrase\u00f1a de " + failure.entry;
    return keyringFailureText(failure.keyring, action, failure.userFile);
}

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
    case SessionFailure::Kind::SignOn:
        return signOnFailureText(failure);
    case SessionFailure::Kind::Refused:
        break;
    }
    return std::string(whatWasRead) + " El servidor respondi\u00f3: " + failure.text;
}

std::vector<std::string> openingFailureTexts(const OpeningFailure& failure)
{
    switch (failure.step) {
    case OpeningFailure::Step::Server:
        return connectFailureTexts(failure.session);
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

std::vector<std::string> connectFailureTexts(const SessionFailure& failure)
{
    if (failure.kind == SessionFailure::Kind::SignOn)
        return {signOnFailureText(failure)};
    return noServerTexts(failure.text);
}

std::string signOnFailureText(const SessionFailure& failure)
{
    // The library's lines after its "No connection to server", each server's on its own.
    std::string detail = failure.text.substr(std::min(failure.text.find('\n'), failure.text.size()));
    std::replace(detail.begin(), detail.end(), '\n', ' ');
    detail = " Detalle:" + detail;
    const std::string account = quoted(failure.account);
    switch (failure.signOn) {
    case SignOnProblem::NoTicket:
        return "No hay un ticket de Kerberos con el que entrar al servidor sin contrase\u00f1a: la sesi\u00f3n de "
               "este equipo no se inici\u00f3 con un usuario del dominio, o su ticket ya no est\u00e1. Vuelva a "
               "iniciar la sesi\u00f3n con su usuario del dominio (en Linux tambi\u00e9n puede pedir un ticket con "
               "la orden kinit) y abra el programa otra vez.";
    case SignOnProblem::TicketExpired:
        return "Su ticket de Kerberos venci\u00f3, as\u00ed que el servidor no puede reconocerlo sin "
               "contrase\u00f1a. Vuelva a iniciar la sesi\u00f3n en el equipo (en Linux basta con la orden kinit) y "
               "abra el programa otra vez.";
    case SignOnProblem::NoClientPlugin:
        return "Falta en este equipo el complemento de MariaDB para entrar con Kerberos (auth_gssapi_client). Un "
               "administrador lo instala con: sudo apt install mariadb-plugin-gssapi-client." +
               detail;
    case SignOnProblem::NotAccepted:
        return "El servidor no acepta la cuenta " + account +
               " con Kerberos: no tiene esa cuenta para entrar sin contrase\u00f1a, o no tiene el complemento "
               "gssapi. El departamento de sistemas crea la cuenta en el servidor con db/grants-kerberos.sql; si la "
               "cuenta no lleva el nombre de usuario de la sesi\u00f3n, se indica con ServerUser.";
    case SignOnProblem::NoServerPlugin:
        return "La cuenta " + account +
               " entra con Kerberos, pero el servidor no tiene cargado el complemento gssapi (auth_gssapi). Pida "
               "al departamento de sistemas que lo cargue en el servidor.";
    case SignOnProblem::Denied:
        return "El servidor no dej\u00f3 entrar a la cuenta " + account +
               " con el ticket de Kerberos de esta sesi\u00f3n, que puede ser de otro usuario." + detail;
    case SignOnProblem::Failed:
        break;
    }
    return "No se pudo entrar al servidor con Kerberos. Compruebe que el equipo llega al servidor de Kerberos del "
           "dominio y que su reloj est\u00e1 en hora." +
           detail;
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

namespace {

std::string standingText(Standing standing)
{
    const char* kind = "un socket";
    switch (standing) {
    case Standing::SymbolicLink:
        kind = "un enlace simb\u00f3lico";
        break;
    case Standing::Link:
        kind = "un enlace";
        break;
    case Standing::Folder:
        kind = "una carpeta";
        break;
    case Standing::Device:
        kind = "un dispositivo";
        break;
    case Standing::Pipe:
        kind = "una tuber\u00eda";
        break;
    case Standing::Socket:
        break;
    }
    return std::string("es ") + kind + ", no un archivo";
}

}  // namespace

std::string sheetFailureText(const SheetFailure& failure)
{
    using Kind = SheetFailure::Kind;
    const auto notWritten = [](const std::string& why) {
        return "No se pudo escribir la planilla: " + withoutFullStop(why) + ".";
    };
    const auto notSaved = [&](const std::string& why) {
        return notWritten("no se puede guardar como " + failure.path + ": " + why);
    };
    const std::string standing = failure.standing ? standingText(*failure.standing) : std::string();
    switch (failure.kind) {
    case Kind::NoSpreadsheet:
        return failure.reason;
    case Kind::NoDocumentsFolder:
        return "no hay una carpeta de documentos donde guardar la planilla";
    case Kind::FolderNotMade:
        return "no se puede crear la carpeta " + failure.path;
    case Kind::NotReplaceable:
        return "no se puede guardar como " + failure.path + ": " + standing;
    case Kind::FolderNotWritable:
        return "no se puede escribir en " + failure.path + ": " + failure.reason;
    case Kind::ScratchNotMade:
        return "no se puede crear una carpeta en " + failure.path + ": " + failure.reason;
    case Kind::FileNotCreated:
        return notWritten("no se puede crear el archivo " + failure.path + ": " + failure.reason);
    case Kind::SheetNotAdded:
        return notWritten("no se puede agregar la hoja");
    case Kind::WriterFailed:
        return notWritten(failure.reason);
    case Kind::ScratchNotWritten:
        return notWritten("no se pudo escribir en " + failure.path + ": " + failure.reason);
    case Kind::NotSavedAs:
        return notSaved(failure.standing ? standing : failure.reason);
    case Kind::Displaced:
        return notSaved("otro archivo tom\u00f3 el lugar del libro a medio escribir");
    case Kind::NamesTaken:
        return notSaved("ya existe");
    case Kind::NoProgramNamed:
        return "SpreadsheetCommand, en la configuraci\u00f3n, no indica ning\u00fan programa; la planilla no se "
               "escribi\u00f3.";
    case Kind::ProgramMissing:
        return "No se encuentra el programa " + quoted(failure.program) +
               " que indica SpreadsheetCommand en la configuraci\u00f3n; la planilla no se escribi\u00f3.";
    case Kind::NotOpened:
        break;
    }
    return "No se pudo abrir la planilla con " + failure.program + " (" +
           (failure.reason.empty() ? std::string("no se pudo crear el proceso") : failure.reason) +
           "). La planilla qued\u00f3 en " + failure.path + ".";
}

std::string notAvailableText(const SheetFailure& failure)
{
    return "Error: MS Excel not available. [" + sheetFailureText(failure) + "]";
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

namespace {

std::string seeHelp(const std::string& text) { return text + " Vea: ensayos --help"; }

}  // namespace

std::string unknownOptionText(const std::string& option) { return seeHelp("Opci\u00f3n desconocida: " + option + "."); }

std::string extraArgumentText(const std::string& argument)
{
    return seeHelp("Argumento de m\u00e1s: " + argument + ".");
}

std::string oneCommandOnlyText()
{
    return "Indique una sola de --export, --list-assays, --hash-access-code, --store-password y --forget-password.";
}

std::string givenTwiceText(const std::string& option)
{
    return seeHelp("La opci\u00f3n " + option + " se dio m\u00e1s de una vez.");
}

std::string missingConfigFileText() { return "Falta el nombre del archivo despu\u00e9s de --config."; }

std::string searchWithoutExportText() { return seeHelp("--assay, --from, --to y --order van con --export."); }

std::string missingWorkbookNameText() { return seeHelp("Falta el nombre del libro despu\u00e9s de --export."); }

std::string missingAssayText() { return seeHelp("--export necesita el c\u00f3digo del tipo de ensayo en --assay."); }

std::string notADateText(const std::string& option) { return seeHelp(option + " debe ser una fecha como 2026-11-01."); }

std::string unknownOrderText() { return seeHelp("--order debe ser date, product o description."); }

std::string reversedDaysText(DaysGiven given, const std::string& first, const std::string& last)
{
    const std::string from = "--from (" + first + ")";
    const std::string to = "--to (" + last + ")";
    switch (given) {
    case DaysGiven::Both:
        return seeHelp(from + " es posterior a " + to + ".");
    case DaysGiven::FirstOnly:
        return seeHelp(from + " es posterior a hoy (" + last + "), el \u00faltimo d\u00eda cuando falta --to.");
    case DaysGiven::LastOnly:
        break;
    }
    return seeHelp(to + " es anterior al " + first + ", el primer d\u00eda cuando falta --from.");
}

std::string secretPrompt(SecretLine what)
{
    return what == SecretLine::AccessCode ? "Clave de acceso: " : "Contrase\u00f1a: ";
}

std::string secretTooLongText(SecretLine what, std::size_t longestLine)
{
    if (what == SecretLine::AccessCode)
        return "La clave de acceso que lleg\u00f3 por la entrada est\u00e1ndar es demasiado larga: son tres letras "
               "may\u00fasculas y cuatro d\u00edgitos en una l\u00ednea.";
    return "La contrase\u00f1a que lleg\u00f3 por la entrada est\u00e1ndar es demasiado larga: se admiten hasta " +
           std::to_string(longestLine) + " bytes en una l\u00ednea.";
}

std::string connectingText() { return "Conectando\u2026"; }

std::string workbookIsFolderText(const std::string& file)
{
    return seeHelp("--export debe nombrar un libro, no una carpeta: " + quoted(file) + ".");
}

std::string unknownAssayText(const std::string& assay)
{
    return "No hay ning\u00fan tipo de ensayo de c\u00f3digo " + quoted(assay) + ". Los muestra: ensayos --list-assays";
}

std::string writingText(int written, int rows)
{
    return "Escribiendo\u2026 " + groupedCount(written) + " de " + groupedCount(rows) + " filas";
}

std::string interruptedText(const std::string& file)
{
    return "Interrumpido: no se escribi\u00f3 " + quoted(file) + ".";
}

std::string noPasswordNeededText()
{
    return "No hace falta guardar ninguna contrase\u00f1a: la configuraci\u00f3n trae ServerLogin=kerberos, as\u00ed "
           "que el programa entra al servidor con la sesi\u00f3n del usuario y no usa contrase\u00f1a.";
}

std::string noPasswordReadText()
{
    return "No lleg\u00f3 ninguna contrase\u00f1a por la entrada est\u00e1ndar. Escr\u00edbala as\u00ed: echo "
           "CONTRASE\u00d1A | ensayos --store-password";
}

std::string blanksDroppedText(BlankCause cause)
{
    const std::string why = cause == BlankCause::CmdEcho ? " (cmd.exe deja el espacio anterior a \u00ab|\u00bb)" : "";
    return "La l\u00ednea le\u00edda tiene espacios en blanco al principio o al final" + why +
           ": no forman parte de la contrase\u00f1a y no se guardan.";
}

std::string passwordStoredText(const std::string& entry, bool settingsGiveOne)
{
    std::string text = "La contrase\u00f1a de " + entry + " qued\u00f3 guardada en " + keyringName() + '.';
    if (settingsGiveOne)
        text += " La configuraci\u00f3n todav\u00eda trae ServerPassword, que tiene prioridad: qu\u00edtelo para usar "
                "la del llavero.";
    return text;
}

std::string passwordForgottenText(const std::string& entry)
{
    return "La contrase\u00f1a de " + entry + " ya no est\u00e1 en " + keyringName() + ".";
}

std::string noPasswordToForgetText(const std::string& entry)
{
    return "En " + keyringName() + " no hab\u00eda ninguna contrase\u00f1a de " + entry + ".";
}

std::string errorNotLoggedText(const std::string& logName)
{
    return "No se pudo anotar este error en ning\u00fan " + logName + ": copie este mensaje (Ctrl+C) para informarlo.";
}

std::string errorLoggedElsewhereText(const std::string& path)
{
    return "La carpeta actual no admite escritura: este error qued\u00f3 anotado en " + quoted(path) + ".";
}
