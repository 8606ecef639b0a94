#include "accesscode.h"
#include "ensayosapplication.h"
#include "messagebox.h"
#include "platformstart.h"
#include "processend.h"
#include "startup.h"
#include "startupsettings.h"

#include <iostream>
#include <optional>
#include <string>

namespace {

int printAccessCodeHash()
{
    std::string code;
    std::getline(std::cin, code);
    if (!code.empty() && code.back() == '\r')
        code.pop_back();
    const Outcome<std::string> hashed = hashAccessCode(code);
    if (!hashed) {
        std::cerr << hashed.error() << '\n';
        return 1;
    }
    std::cout << "AccessCodeHash=" << *hashed << '\n';
    return 0;
}

// A settings problem is told on the terminal and in a box, and ends the program like
// every other end, with exit code 0.
[[noreturn]] void endWithSettingsProblem(const std::string& message)
{
    std::cerr << message << '\n';
    msgStop(QString::fromStdString(message));
    endProcess();
}

}  // namespace

int main(int argc, char** argv)
{
    prepareForPlatform();
    std::optional<std::string> configFile;
    bool configWithoutFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hash-access-code")
            return printAccessCodeHash();
        if (arg == "--config") {
            if (i + 1 < argc && argv[i + 1][0] != '\0')
                configFile = argv[++i];
            else
                configWithoutFile = true;
        }
    }

    EnsayosApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ensayos"));

    if (configWithoutFile)
        endWithSettingsProblem("Falta el nombre del archivo despu\u00e9s de --config.");
    const Outcome<StartupSettings> settings = readStartupSettings(locateSettingsFile(configFile));
    if (!settings)
        endWithSettingsProblem(settings.error());
    runReportingErrors([&] { MAIN(*settings); });
    endProcess();
}
