#include "tests/data/deadserver.h"

#include "tests/support/closedport.h"
#include "tests/support/silentport.h"

#include <QTest>

struct DeadServer::Ports {
    const SilentPort quiet;
    const MutePort mute;
};

DeadServer::DeadServer(const QString& kind) : ports_(std::make_unique<Ports>())
{
    port_ = kind == "silent" ? ports_->quiet.port() : kind == "mute" ? ports_->mute.port() : closedPort();
}

DeadServer::~DeadServer() = default;

void addDeadServerRows()
{
    QTest::newRow("the first server takes no connection") << "silent";
    QTest::newRow("the first server takes the connection and never answers") << "mute";
}
