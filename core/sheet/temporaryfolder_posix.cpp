#include "core/sheet/temporaryfolder.h"

#include "common/descriptor_posix.h"
#include "core/sheet/temporaryfolder_p.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

// Every step works from a descriptor of the folder it checked, never again from a path:
// whatever is put in a name's place after the check, the removal touches only what was
// checked, and a link in the way makes a step fail rather than be followed.

namespace {

class Listing {
public:
    // Reads the folder open at `fd` through a descriptor of its own.
    explicit Listing(int fd)
    {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy >= 0 && !(dir_ = ::fdopendir(copy)))
            ::close(copy);
    }
    ~Listing()
    {
        if (dir_)
            ::closedir(dir_);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    bool valid() const { return dir_ != nullptr; }
    // The next name but "." and "..", or none at the end.
    const char* next()
    {
        while (const dirent* entry = ::readdir(dir_)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                return entry->d_name;
        }
        return nullptr;
    }

private:
    DIR* dir_ = nullptr;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool later(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The mark's last change, when `folder` holds the mark, a file of the user's own with
// the mark's content, and nothing else.
std::optional<timespec> onlyTheMark(int folder)
{
    const std::string markName(kScratchMarkName);
    Listing listing(folder);
    if (!listing.valid())
        return std::nullopt;
    bool marked = false;
    while (const char* name = listing.next()) {
        if (name != markName)
            return std::nullopt;
        marked = true;
    }
    if (!marked)
        return std::nullopt;
    const Descriptor mark(::openat(folder, markName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat about {};
    if (!mark.valid() || ::fstat(mark.get(), &about) != 0 || !S_ISREG(about.st_mode) || about.st_uid != ::geteuid() ||
        about.st_size != static_cast<off_t>(kScratchMark.size()))
        return std::nullopt;
    std::string content(kScratchMark.size(), '\0');
    if (::pread(mark.get(), content.data(), content.size(), 0) != static_cast<ssize_t>(content.size()) ||
        content != kScratchMark)
        return std::nullopt;
    return about.st_mtim;
}

// Removes the folder `name` in the folder open at `parent` when it is a scratch folder of
// the user's own holding only its mark, and, given `staleBefore`, nothing in it changed
// since then.
void removeScratch(int parent, const char* name, std::optional<time_t> staleBefore)
{
    const Descriptor folder(::openat(parent, name, kFolderFlags));
    struct stat about {};
    if (!folder.valid() || ::fstat(folder.get(), &about) != 0 || !S_ISDIR(about.st_mode) || about.st_uid != ::geteuid())
        return;
    const std::optional<timespec> marked = onlyTheMark(folder.get());
    if (!marked)
        return;
    const timespec newest = later(*marked, about.st_mtim) ? *marked : about.st_mtim;
    if (staleBefore && newest.tv_sec >= *staleBefore)
        return;
    if (::unlinkat(folder.get(), std::string(kScratchMarkName).c_str(), 0) != 0)
        return;
    // Only an empty folder goes, and only the one checked: a name that now stands for a
    // link or for another folder stays.
    struct stat now {};
    if (::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode) && now.st_dev == about.st_dev &&
        now.st_ino == about.st_ino)
        ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

QString platformTemporaryRoot() { return QStringLiteral("/tmp"); }

void removeScratchFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray parentPath = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const Descriptor parent(::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.valid())
        removeScratch(parent.get(), path.constData() + slash + 1, std::nullopt);
}

void removeStaleScratchFolders(const QString& root, const QDateTime& now)
{
    const Descriptor parent(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return;
    const time_t staleBefore = static_cast<time_t>(now.toSecsSinceEpoch() - kScratchStaleAfterSeconds);
    Listing listing(parent.get());
    if (!listing.valid())
        return;
    while (const char* name = listing.next())
        if (isScratchFolderName(name))
            removeScratch(parent.get(), name, staleBefore);
}
