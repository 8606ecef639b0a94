#include "tests/data/deadserver.h"

#include "tests/support/closedport.h"

struct DeadServer::Ports {};

DeadServer::DeadServer(const QString&) : port_(closedPort()) {}

DeadServer::~DeadServer() = default;

void addDeadServerRows() {}
