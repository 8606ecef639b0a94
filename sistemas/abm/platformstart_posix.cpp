#include "sistemas/abm/platformstart.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <pthread.h>
#include <unistd.h>

void prepareForPlatform() {}

std::unique_ptr<QGuiApplication> noWindowApplication(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        return std::make_unique<QGuiApplication>(argc, argv);
    // Qt looks into the runtime folder as it starts, and without a usable one named (cron
    // names none; su keeps the other user's) makes /tmp/runtime-USER, which would stay.
    // It is given one of its own meanwhile, removed at once; an interrupt waits for that,
    // so that it cannot leave the folder either.
    sigset_t interrupts, before;
    sigemptyset(&interrupts);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&interrupts, signal);
    pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    const std::optional<QByteArray> named =
        qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
    QByteArray folder = QFile::encodeName(temporary) + "/ensayos-runtime-XXXXXX";
    const bool made = ::mkdtemp(folder.data()) != nullptr;
    if (made)
        qputenv("XDG_RUNTIME_DIR", folder);
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    if (made) {
        if (named)
            qputenv("XDG_RUNTIME_DIR", *named);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        ::rmdir(folder.constData());
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return application;
}

BlankCause pipedBlankCause() { return BlankCause::None; }
