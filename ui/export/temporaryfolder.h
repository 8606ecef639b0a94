#pragma once

#include "outcome.h"

#include <QString>

// The system's folder for temporary files; /tmp (the user's own Temp folder on
// Windows) when the system names none, names the root, or names one that is not there.
QString temporaryRoot();

// A new folder under `root` that only the user can enter, left in place for whoever
// opens what is put there; or why none could be made.
Outcome<QString> makePrivateFolder(const QString& root);
