#include "export/temporaryfolder.h"

#include <QDir>

QString platformTemporaryRoot() { return QDir::homePath() + QStringLiteral("/AppData/Local/Temp"); }
