#include "cli/commandline.h"
#include "cli/console.h"
#include "cli/exportcommand.h"
#include "cli/passwordinput.h"
#include "common/accesscode.h"
#include "common/processend.h"
#include "common/startupsettings.h"
#include "common/texthelpers.h"
#include "core/messages.h"
#include "core/opening.h"
#include "core/serverpassword.h"
#include "sistemas/abm/ensayosapplication.h"
#include "sistemas/abm/platformstart.h"
#include "sistemas/abm/startup.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <iostream>
#include <optional>
#include <string>

namespace {

int printAccessCodeHash()
{
    const Outcome<Secret, std::string> typed = readSecretLine(SecretLine::AccessCode);
    if (!typed) {
        std::cerr << typed.error() << '\n';
        return 1;
    }
    // Trimmed as the code box trims it, so that cmd.exe's blank before "|" does no harm.
    const Outcome<std::string, std::string> hashed = hashAccessCode(trimmedView(typed->view()));
    if (!hashed) {
        std::cerr << hashed.error() << '\n';
        return 1;
    }
    std::cout << "AccessCodeHash=" << *hashed << '\n';
    return 0;
}

// --store-password and --forget-password: the keyring entry of the settings' account.
int keepPassword(const CommandLine& line)
{
    const Outcome<ReadSettings, std::string> files = readSettings(line.configFile);
    if (!files) {
        std::cerr << files.error() << '\n';
        return 1;
    }
    const StartupSettings& settings = files->settings;
    const bool storing = line.command == Command::StorePassword;
    // Nothing is read from standard input either: a script that pipes a password in
    // learns that it is not used. Forgetting still clears an entry of earlier days.
    if (storing && settings.ServerLogin == LoginMethod::Kerberos) {
        std::cerr << noPasswordNeededText() << '\n';
        return 1;
    }
    Secret password;
    if (storing) {
        const Outcome<Secret, std::string> read = readSecretLine(SecretLine::Password);
        if (!read) {
            std::cerr << read.error() << '\n';
            return 1;
        }
        const PasswordLine typed = passwordOfLine(*read);
        password = typed.password;
        if (password.empty()) {
            std::cerr << noPasswordReadText() << '\n';
            return 1;
        }
        if (typed.blanksDropped)
            std::cerr << blanksDroppedText(pipedBlankCause()) << '\n';
    }
    const ServerAccount account = serverAccount(settings);
    const std::string entry = keyringEntryName(account);
    if (storing) {
        if (const Outcome<void, PasswordFailure> stored = storePassword(settings, password, files->userFile); !stored) {
            std::cerr << passwordFailureText(stored.error()) << '\n';
            return 1;
        }
        std::cout << passwordStoredText(entry, settings.ServerPasswordGiven) << '\n';
        return 0;
    }
    const Outcome<bool, PasswordFailure> forgotten = forgetPassword(settings, files->userFile);
    if (!forgotten) {
        std::cerr << passwordFailureText(forgotten.error()) << '\n';
        return 1;
    }
    if (*forgotten)
        std::cout << passwordForgottenText(entry) << '\n';
    else
        std::cout << noPasswordToForgetText(entry) << '\n';
    return 0;
}

// Qt's own notes to a developer would reach the mail of a scheduled job with the
// program's messages: without a window only its fatal ones go out. The window's output
// keeps them, but for the note on a missing XDG_RUNTIME_DIR, which a program started
// outside a desktop session (su, sudo, ssh) always gets and its user can do nothing about.
QtMessageHandler qtsOwn = nullptr;
bool windowless = false;

void qtNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (windowless) {
        if (type == QtFatalMsg)
            std::cerr << text.toStdString() << '\n';
        return;
    }
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    qtsOwn(type, context, text);
}

}  // namespace

int main(int argc, char** argv)
{
    prepareForPlatform();
    qtsOwn = qInstallMessageHandler(qtNotes);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Outcome<CommandLine, std::string> line = parseCommandLine(arguments);
    if (!line) {
        std::cerr << line.error() << '\n';
        return 2;
    }

    switch (line->command) {
    case Command::Help:
        std::cout << helpText().toStdString();
        return 0;
    case Command::Version:
        std::cout << versionText().toStdString();
        return 0;
    case Command::HashAccessCode:
        return printAccessCodeHash();
    case Command::StorePassword:
    case Command::ForgetPassword: {
        // The keyring answers through an event loop; no window is needed.
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ensayos"));
        return keepPassword(*line);
    }
    case Command::Export: {
        windowless = true;
        // From the start: a kill as Qt starts is an interrupted export too.
        InterruptWatch interrupts(static_cast<int>(ExportStatus::Interrupted),
                                  interruptedText(line->exportRequest.file));
        const std::unique_ptr<QGuiApplication> gui = noWindowApplication(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("ensayos"));
        return static_cast<int>(exportWorkbook(*line, interrupts));
    }
    case Command::ListAssays: {
        windowless = true;
        const std::unique_ptr<QGuiApplication> gui = noWindowApplication(argc, argv);
        QGuiApplication::setApplicationName(QStringLiteral("ensayos"));
        return static_cast<int>(listAssays(*line));
    }
    case Command::Run:
        break;
    }

    EnsayosApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ensayos"));
    runReportingErrors([&] { startFromSettings(line->configFile); });
    endProcess();
}
