#include "core/serverpassword.h"

#include "common/texthelpers.h"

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

ServerAccount serverAccount(const StartupSettings& settings)
{
    return {settings.ServerUser, settings.ServerAddress, settings.ServerPort};
}

Outcome<Secret> startupPassword(const StartupSettings& settings, const std::optional<std::string>& configFile,
                                const std::string& userFile)
{
    if (settings.ServerPasswordGiven)
        return settings.ServerPassword;
    const ServerAccount account = serverAccount(settings);
    Outcome<Secret, KeyringFailure> kept = readKeyringPassword(account);
    if (kept)
        return std::move(*kept);
    const std::string entry = keyringEntryName(account);
    if (kept.error().problem != KeyringProblem::NotFound)
        return Outcome<Secret>::failure(
            keyringFailureText({kept.error().problem, {}}, "leer la contrase\u00f1a de " + entry, userFile));
    const std::string config = configFile ? " --config \"" + *configFile + "\"" : "";
    return Outcome<Secret>::failure(
        "Falta la contrase\u00f1a de " + entry + ": la configuraci\u00f3n no trae ServerPassword y " + keyringName() +
        " no la tiene. Gu\u00e1rdela con: echo CONTRASE\u00d1A | ensayos" + config + " --store-password");
}

Outcome<std::string> storePassword(const StartupSettings& settings, const Secret& password, const std::string& userFile)
{
    const ServerAccount account = serverAccount(settings);
    const Outcome<void, KeyringFailure> stored = storeKeyringPassword(account, password);
    if (!stored)
        return Outcome<std::string>::failure(
            keyringFailureText(stored.error(), "guardar la contrase\u00f1a", userFile));
    std::string message =
        "La contrase\u00f1a de " + keyringEntryName(account) + " qued\u00f3 guardada en " + keyringName() + ".";
    if (settings.ServerPasswordGiven)
        message += " La configuraci\u00f3n todav\u00eda trae ServerPassword, que tiene prioridad: qu\u00edtelo para "
                   "usar la del llavero.";
    return message;
}

Outcome<std::string> forgetPassword(const StartupSettings& settings, const std::string& userFile)
{
    const ServerAccount account = serverAccount(settings);
    const std::string entry = keyringEntryName(account);
    const std::string action = "quitar la contrase\u00f1a de " + entry;
    // Some keyrings remove nothing without a word; looking first tells the two apart.
    const Outcome<Secret, KeyringFailure> kept = readKeyringPassword(account);
    if (!kept && kept.error().problem == KeyringProblem::NotFound)
        return "En " + keyringName() + " no hab\u00eda ninguna contrase\u00f1a de " + entry + ".";
    if (!kept)
        return Outcome<std::string>::failure(keyringFailureText(kept.error(), action, userFile));
    const Outcome<void, KeyringFailure> forgotten = forgetKeyringPassword(account);
    if (!forgotten)
        return Outcome<std::string>::failure(keyringFailureText(forgotten.error(), action, userFile));
    return "La contrase\u00f1a de " + entry + " ya no est\u00e1 en " + keyringName() + ".";
}
