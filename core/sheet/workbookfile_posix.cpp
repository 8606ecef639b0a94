#include "core/sheet/workbookfile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// Every step after the folder is found works from descriptors, never again from a path:
// a folder renamed or a name taken by someone else meanwhile changes nothing of ours.

namespace {

std::string systemReason(int error) { return std::strerror(error); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a workbook may not replace, by its kind; none for a file.
std::optional<Standing> standingOf(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISLNK(mode))
        return Standing::SymbolicLink;
    if (S_ISDIR(mode))
        return Standing::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Standing::Device;
    if (S_ISFIFO(mode))
        return Standing::Pipe;
    return Standing::Socket;
}

Outcome<void, Standing> replaceableAt(int folder, const char* name, struct stat& about)
{
    if (::fstatat(folder, name, &about, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    if (const std::optional<Standing> standing = standingOf(about.st_mode))
        return Outcome<void, Standing>::failure(*standing);
    return {};
}

SheetFailure notSaved(std::string reason)
{
    return {SheetFailure::Kind::NotSavedAs, {}, std::move(reason), std::nullopt, {}};
}

// A file of the user's own gives the workbook that replaces it its mode and group, so
// that a report kept private stays so. Anybody else's gives nothing: its owner would
// choose who reads what this user writes.
void takeModeAndGroup(int file, const struct stat& replaced)
{
    if (replaced.st_uid != ::geteuid())
        return;
    auto mode = static_cast<mode_t>(replaced.st_mode & 0777);
    // The group's bits were meant for that group, not for the one the file has now.
    if (::fchown(file, static_cast<uid_t>(-1), replaced.st_gid) != 0)
        mode &= static_cast<mode_t>(~070);
    ::fchmod(file, mode);
}

}  // namespace

struct PartialWorkbook::State {
    int folder = -1;      // where the workbook goes
    QByteArray ownName;   // of the hidden folder in it
    int own = -1;         // the hidden folder
    QByteArray fileName;  // of the file in it
    int file = -1;
    std::atomic<bool> placed{false};

    State() = default;
    ~State()
    {
        for (const int fd : {file, own, folder})
            if (fd >= 0)
                ::close(fd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The hidden folder goes, if it is still ours under its name.
    void removeOwnFolder() const
    {
        struct stat named {};
        struct stat held {};
        if (::fstatat(folder, ownName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(own, &held) == 0 &&
            sameFile(named, held))
            ::unlinkat(folder, ownName.constData(), AT_REMOVEDIR);
    }
};

Outcome<void, Standing> replaceable(const QString& path)
{
    struct stat about {};
    return replaceableAt(AT_FDCWD, QFile::encodeName(path).constData(), about);
}

PartialWorkbook::PartialWorkbook(std::unique_ptr<State> state) : state_(std::move(state)) {}

Outcome<std::unique_ptr<PartialWorkbook>, SheetFailure> PartialWorkbook::make(const QString& folder,
                                                                              const QString& finalName)
{
    using Made = Outcome<std::unique_ptr<PartialWorkbook>, SheetFailure>;
    const auto failed = [&folder](int error) {
        return Made::failure(
            {SheetFailure::Kind::FolderNotWritable, folder.toStdString(), systemReason(error), std::nullopt, {}});
    };
    auto state = std::make_unique<State>();
    state->folder = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (state->folder < 0)
        return failed(errno);
    state->fileName = QFile::encodeName(finalName);
    for (int attempt = 0; attempt < kHiddenNameAttempts && state->own < 0; ++attempt) {
        state->ownName = QFile::encodeName(hiddenName(finalName));
        if (::mkdirat(state->folder, state->ownName.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return failed(errno);
        }
        state->own = ::openat(state->folder, state->ownName.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Made a moment ago, it can only be someone else's if it was put in its place.
        struct stat about {};
        if (state->own < 0 || ::fstat(state->own, &about) != 0 || about.st_uid != ::geteuid() ||
            (about.st_mode & 077) != 0)
            return failed(EEXIST);
    }
    if (state->own < 0)
        return failed(EEXIST);
    state->file =
        ::openat(state->own, state->fileName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (state->file < 0) {
        const int error = errno;
        state->removeOwnFolder();
        return failed(error);
    }
    return std::unique_ptr<PartialWorkbook>(new PartialWorkbook(std::move(state)));
}

PartialWorkbook::~PartialWorkbook() { remove(); }

QString PartialWorkbook::path() const { return QStringLiteral("/proc/self/fd/%1").arg(state_->file); }

Outcome<bool, SheetFailure> PartialWorkbook::moveIntoPlace(const QString& name, bool replace)
{
    using Moved = Outcome<bool, SheetFailure>;
    State& s = *state_;
    struct stat written {};
    struct stat held {};
    if (::fstatat(s.own, s.fileName.constData(), &written, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(s.file, &held) != 0 ||
        !sameFile(written, held))
        return Moved::failure({SheetFailure::Kind::Displaced, {}, {}, std::nullopt, {}});
    const QByteArray target = QFile::encodeName(name);
    if (replace) {
        struct stat old {};
        if (const Outcome<void, Standing> can = replaceableAt(s.folder, target.constData(), old); !can)
            return Moved::failure({SheetFailure::Kind::NotSavedAs, {}, {}, can.error(), {}});
        if (S_ISREG(old.st_mode))
            takeModeAndGroup(s.file, old);
        if (::renameat(s.own, s.fileName.constData(), s.folder, target.constData()) != 0)
            return Moved::failure(notSaved(systemReason(errno)));
    } else if (::renameat2(s.own, s.fileName.constData(), s.folder, target.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return Moved::failure(notSaved(systemReason(errno)));
        // A file system that cannot rename without replacing: a second link fails just the
        // same when the name is taken.
        if (::linkat(s.own, s.fileName.constData(), s.folder, target.constData(), 0) != 0)
            return errno == EEXIST ? Moved(false) : Moved::failure(notSaved(systemReason(errno)));
        ::unlinkat(s.own, s.fileName.constData(), 0);
    }
    s.placed = true;
    s.removeOwnFolder();
    return true;
}

void PartialWorkbook::remove()
{
    if (!state_->placed)
        ::unlinkat(state_->own, state_->fileName.constData(), 0);
    state_->removeOwnFolder();
}
