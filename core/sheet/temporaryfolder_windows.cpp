#include "core/sheet/temporaryfolder.h"

#include "common/handle_windows.h"
#include "common/safefile.h"
#include "core/sheet/temporaryfolder_p.h"

#include <QDir>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

// A folder being checked is held open without sharing its deletion, so nobody can
// rename it or put a junction in its place meanwhile; every file is opened as itself,
// a reparse point included, never as what one points to, and removed through that handle.

namespace {

struct FindCloser {
    void operator()(HANDLE h) const
    {
        if (h != INVALID_HANDLE_VALUE)
            FindClose(h);
    }
};
using Find = std::unique_ptr<void, FindCloser>;

constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

bool isPlainFolder(const BY_HANDLE_FILE_INFORMATION& info)
{
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

long long secondsSinceEpoch(const FILETIME& time)
{
    constexpr long long kEpochIn100ns = 116444736000000000LL;
    const long long ticks = (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - kEpochIn100ns) / 10000000LL;
}

bool removeThroughHandle(HANDLE file)
{
    FILE_DISPOSITION_INFO remove{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
}

// The mark, opened as itself, with its last change: when the folder at `folder` (held
// open by the caller) holds the mark, with its content, and nothing else.
struct Mark {
    Handle file;
    long long changed = 0;
};

std::optional<Mark> onlyTheMark(const std::wstring& folder)
{
    const std::wstring markName = QString::fromUtf8(kScratchMarkName.data(), kScratchMarkName.size()).toStdWString();
    WIN32_FIND_DATAW entry{};
    const Find listing(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (listing.get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    bool marked = false;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (name != markName)
            return std::nullopt;
        marked = true;
    } while (FindNextFileW(listing.get(), &entry));
    if (!marked)
        return std::nullopt;

    Mark mark{Handle(CreateFileW((folder + L"\\" + markName).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, kAsItself, nullptr))};
    BY_HANDLE_FILE_INFORMATION info{};
    if (mark.file.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(mark.file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        info.nFileSizeHigh != 0 || info.nFileSizeLow != kScratchMark.size())
        return std::nullopt;
    std::string content(kScratchMark.size(), '\0');
    DWORD read = 0;
    if (!ReadFile(mark.file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr) ||
        read != content.size() || content != kScratchMark)
        return std::nullopt;
    mark.changed = secondsSinceEpoch(info.ftLastWriteTime);
    return mark;
}

void removeScratch(const std::wstring& folder, std::optional<long long> staleBefore)
{
    BY_HANDLE_FILE_INFORMATION checked{};
    {
        const Handle held(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kAsItself, nullptr));
        if (held.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(held.get(), &checked) ||
            !isPlainFolder(checked) || !isOwnFolder(QString::fromStdWString(folder).toStdString()))
            return;
        const std::optional<Mark> mark = onlyTheMark(folder);
        if (!mark)
            return;
        const long long newest = std::max(mark->changed, secondsSinceEpoch(checked.ftLastWriteTime));
        if ((staleBefore && newest >= *staleBefore) || !removeThroughHandle(mark->file.get()))
            return;
    }
    // Only an empty folder goes, and only the one checked.
    const Handle folderItself(CreateFileW(folder.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, kAsItself, nullptr));
    BY_HANDLE_FILE_INFORMATION now{};
    if (folderItself.get() != INVALID_HANDLE_VALUE && GetFileInformationByHandle(folderItself.get(), &now) &&
        isPlainFolder(now) && sameFile(now, checked))
        removeThroughHandle(folderItself.get());
}

}  // namespace

QString platformTemporaryRoot() { return QDir::homePath() + QStringLiteral("/AppData/Local/Temp"); }

void removeScratchFolder(const QString& folder)
{
    removeScratch(QDir::toNativeSeparators(folder).toStdWString(), std::nullopt);
}

void removeStaleScratchFolders(const QString& root, const QDateTime& now)
{
    const std::wstring parent = QDir::toNativeSeparators(root).toStdWString();
    WIN32_FIND_DATAW entry{};
    const Find listing(FindFirstFileW((parent + L"\\ensayos-*").c_str(), &entry));
    if (listing.get() == INVALID_HANDLE_VALUE)
        return;
    const long long staleBefore = now.toSecsSinceEpoch() - kScratchStaleAfterSeconds;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            isScratchFolderName(QString::fromWCharArray(entry.cFileName).toStdString()))
            removeScratch(parent + L"\\" + entry.cFileName, staleBefore);
    } while (FindNextFileW(listing.get(), &entry));
}
