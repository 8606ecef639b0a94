#include "export/temporaryfolder.h"

QString platformTemporaryRoot() { return QStringLiteral("/tmp"); }
