#pragma once

#include "common/outcome.h"
#include "core/sheet/sheettarget.h"

#include <QDateTime>
#include <QString>

#include <string_view>

// The system's folder for temporary files; the platform's usual one (/tmp, the user's
// own Temp folder on Windows) when the system names none, names the root, or names one
// that is not there.
QString temporaryRoot();

// A new scratch folder under `root` for libxlsxwriter's row files, which only the user
// can enter, with the mark that tells the export's own folders from anyone else's; or
// why none could be made (ScratchNotMade).
Outcome<QString, SheetFailure> makeScratchFolder(const QString& root);

// The mark, a file that nobody else writes with this name and this content; a folder
// holding it and nothing else is an export's scratch folder that a run left behind.
inline constexpr std::string_view kScratchMarkName = ".ensayos-exportacion";
inline constexpr std::string_view kScratchMark =
    "Carpeta de trabajo de una exportación de Ensayos: el programa la borra.\n";

// Removes `folder` when it is a scratch folder of the user's own that holds its mark and
// nothing else; what anybody else put there stays, and the folder with it.
void removeScratchFolder(const QString& folder);

// Removes, the same way, the scratch folders directly under `root` that runs of the
// program left and in which nothing changed for a day before `now`. No link or junction
// is followed, also one put in a folder's place while it is being removed.
void removeStaleScratchFolders(const QString& root, const QDateTime& now);

// The platform's usual temporary folder, for when the system names none.
QString platformTemporaryRoot();
