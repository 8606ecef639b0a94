#include "ensayosapplication.h"
#include "messagebox.h"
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
    const HashedCode hashed = hashAccessCode(code);
    if (!hashed.error.empty()) {
        std::cerr << hashed.error << '\n';
        return 1;
    }
    std::cout << "AccessCodeHash=" << hashed.hash << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> configFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hash-access-code")
            return printAccessCodeHash();
        if (arg == "--config" && i + 1 < argc)
            configFile = argv[++i];
    }

    EnsayosApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ensayos"));

    const SettingsLoad load = readStartupSettings(locateSettingsFile(configFile));
    if (!load.settings) {
        std::cerr << load.error << '\n';
        msgStop(QString::fromStdString(load.error));
        endProcess();
    }
    runReportingErrors([&] { MAIN(*load.settings); });
}
