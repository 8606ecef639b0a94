/*
 * Fixes the temporary root at /tmp, whatever the environment says.
 */
#include "temporaryfolder.h"

QString platformTemporaryRoot() { return QStringLiteral("/tmp"); }
