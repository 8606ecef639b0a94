/*
 * Renames a finished workbook on Windows, telling a name already taken (false) from a real
 * failure, which carries the system's message.
 */
#include "export/workbookfile.h"

#include <QDir>

#include <windows.h>

Outcome<bool> moveIntoPlace(const QString& from, const QString& to, bool replace)
{
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
    if (MoveFileExW(source.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return true;
    const DWORD error = GetLastError();
    if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return false;
    return Outcome<bool>::failure(qt_error_string(static_cast<int>(error)).toStdString());
}
