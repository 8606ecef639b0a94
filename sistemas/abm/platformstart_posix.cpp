/*
 * Sends Qt to its offscreen platform when no window is wanted; an ordinary start needs no
 * preparation here.
 */
#include "sistemas/abm/platformstart.h"

#include <QByteArray>
#include <QtGlobal>

void prepareForPlatform() {}

void prepareForNoWindow() { qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen")); }
