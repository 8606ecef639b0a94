#include "tests/data/tlscertificates.h"

void makeTestCertificates(const QString&, QString&) {}
