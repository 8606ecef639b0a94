#include "common/safefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Read = Outcome<CheckedFile, FileProblem>;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Non-blocking: opening a pipe for reading would otherwise wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Everything from the descriptor's position to its end; none when a read fails.
std::optional<std::string> readToEnd(int fd)
{
    std::string content;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return content;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

// Whether group `gid` is the reader's own: named after the reader, and no one else is
// listed in it.
bool isReadersOwnGroup(gid_t gid)
{
    char buffer[16384];
    passwd user{};
    passwd* userFound = nullptr;
    group entry{};
    group* groupFound = nullptr;
    if (::getpwuid_r(::geteuid(), &user, buffer, sizeof buffer / 2, &userFound) != 0 || !userFound ||
        ::getgrgid_r(gid, &entry, buffer + sizeof buffer / 2, sizeof buffer / 2, &groupFound) != 0 || !groupFound)
        return false;
    if (std::strcmp(entry.gr_name, user.pw_name) != 0)
        return false;
    for (char** member = entry.gr_mem; *member; ++member)
        if (std::strcmp(*member, user.pw_name) != 0)
            return false;
    return true;
}

FileAccess accessOf(const struct stat& st)
{
    FileAccess access;
    access.readerOwnsIt = st.st_uid == ::geteuid();
    access.othersMayRead = (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
    access.onlyAdministratorsWrite = st.st_uid == 0 && !(st.st_mode & (S_IWGRP | S_IWOTH));
    access.onlyReaderAndAdministratorsRead =
        !(st.st_mode & S_IROTH) && (!(st.st_mode & S_IRGRP) || isReadersOwnGroup(st.st_gid));
    return access;
}

}  // namespace

Read readCheckedFile(const std::string& path)
{
    const Descriptor fd(::open(path.c_str(), kReadFlags));
    if (fd.get() < 0)
        return Read::failure(errno == ENOENT || errno == ENOTDIR ? FileProblem::Missing : FileProblem::CannotOpen);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Read::failure(FileProblem::CannotOpen);
    if (!S_ISREG(st.st_mode))
        return Read::failure(FileProblem::NotAFile);
    std::optional<std::string> content = readToEnd(fd.get());
    if (!content)
        return Read::failure(FileProblem::CannotOpen);
    return CheckedFile{std::move(*content), accessOf(st)};
}

std::optional<std::string> readRegularFile(const std::string& path)
{
    const Descriptor fd(::open(path.c_str(), kReadFlags | O_NOFOLLOW));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return readToEnd(fd.get());
}

Outcome<void> replaceFile(const std::string& path, std::string_view content)
{
    std::random_device random;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = path + "." + std::to_string(random()) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Outcome<void>::failure(std::strerror(errno));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return Outcome<void>::failure(std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Outcome<void>::failure(std::strerror(error));
    }
    return {};
}

bool isOwnFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}
