#include "tests/support/builtprogram.h"

QString builtProgram(const char* path) { return QString::fromUtf8(path); }
