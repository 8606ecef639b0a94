#pragma once

#include "common/outcome.h"

#include <QDateTime>
#include <QString>

// The system's folder for temporary files; the platform's usual one (/tmp, the user's
// own Temp folder on Windows) when the system names none, names the root, or names one
// that is not there.
QString temporaryRoot();

// A new export folder under `root` that only the user can enter, left in place for
// whoever opens what is put there; or why none could be made.
Outcome<QString> makePrivateFolder(const QString& root);

// Removes the export folders under `root` that earlier exports left and that were last
// changed more than a day before `now`: only folders of the user running the program,
// with the name an export gives them.
void removeStaleExportFolders(const QString& root, const QDateTime& now);

// The platform's usual temporary folder, for when the system names none.
QString platformTemporaryRoot();
