#include "tests/support/folderage.h"

#include <QDateTime>
#include <QDir>
#include <QTest>

#include <windows.h>

void ageFolder(const QString& folder, int hoursAgo)
{
    // The C runtime cannot set a folder's times; the folder's own handle can.
    const HANDLE handle = CreateFileW(QDir::toNativeSeparators(folder).toStdWString().c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    QVERIFY(handle != INVALID_HANDLE_VALUE);
    const auto ticks = static_cast<unsigned long long>(
        (QDateTime::currentDateTime().addSecs(-hoursAgo * 3600).toMSecsSinceEpoch() + 11644473600000LL) * 10000);
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const bool set = SetFileTime(handle, nullptr, nullptr, &time);
    CloseHandle(handle);
    QVERIFY(set);
}
