#include "common/safefile.h"

#include "common/descriptor_posix.h"
#include "common/secret.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Read = Outcome<CheckedFile, FileProblem>;

// Non-blocking: opening a pipe for reading would otherwise wait for a writer.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Everything from the descriptor's position to its end; none when a read fails.
std::optional<std::string> readToEnd(int fd)
{
    return readLeavingNoCopies([fd](char* into, std::size_t room) -> long long {
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    });
}

// The passwd or group record behind a lookup, in a buffer that grows until it fits.
template <typename Record, typename Key, typename Lookup>
bool lookUp(Lookup lookup, Key key, Record& record, std::vector<char>& buffer)
{
    buffer.resize(4096);
    for (;;) {
        Record* found = nullptr;
        const int error = lookup(key, &record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found;
    }
}

// Whether group `gid` is the own group of `user` (root's included): named after the
// user, no one else listed in it, and no one else's primary group. Users of a directory
// service that does not list them all are not seen; the name keeps a shared group out.
bool isOwnGroupOf(gid_t gid, uid_t user)
{
    std::vector<char> userBuffer;
    std::vector<char> groupBuffer;
    passwd owner{};
    group entry{};
    if (!lookUp(::getpwuid_r, user, owner, userBuffer) || !lookUp(::getgrgid_r, gid, entry, groupBuffer) ||
        std::strcmp(entry.gr_name, owner.pw_name) != 0)
        return false;
    for (char** member = entry.gr_mem; *member; ++member)
        if (std::strcmp(*member, owner.pw_name) != 0)
            return false;
    std::vector<char> buffer(16384);
    passwd someone{};
    passwd* found = nullptr;
    bool own = true;
    ::setpwent();
    for (;;) {
        const int error = ::getpwent_r(&someone, buffer.data(), buffer.size(), &found);
        if (error == ENOENT)
            break;
        // A record too long to read could be anyone's.
        if (error != 0 || !found || (someone.pw_gid == gid && someone.pw_uid != user)) {
            own = false;
            break;
        }
    }
    ::endpwent();
    return own;
}

// What each may do with a file: the mode bits, and the entries of its POSIX access list
// where it has one (the group bits of the mode are then the list's mask).
struct Grants {
    uid_t owner = 0;
    gid_t group = 0;
    unsigned groupBits = 0;
    unsigned otherBits = 0;
    std::vector<std::pair<uid_t, unsigned>> users;
    std::vector<std::pair<gid_t, unsigned>> groups;
    bool extended = false;
};

// The access list as the kernel keeps it in the file's extended attribute: a version,
// then entries of a tag, permission bits and an id, all little-endian.
constexpr char kAccessListAttribute[] = "system.posix_acl_access";

unsigned littleEndian(const unsigned char* bytes, int count)
{
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// None when the access list cannot be read: it could grant anything.
std::optional<Grants> grantsOf(int fd, const struct stat& st)
{
    Grants grants;
    grants.owner = st.st_uid;
    grants.group = st.st_gid;
    grants.groupBits = (st.st_mode >> 3) & 7;
    grants.otherBits = st.st_mode & 7;

    std::vector<unsigned char> list(256);
    ssize_t size = -1;
    for (;;) {
        size = ::fgetxattr(fd, kAccessListAttribute, list.data(), list.size());
        if (size >= 0 || errno != ERANGE || list.size() >= (std::size_t(1) << 20))
            break;
        list.resize(list.size() * 4);
    }
    if (size < 0)
        return errno == ENODATA || errno == ENOTSUP ? std::optional<Grants>(grants) : std::nullopt;
    constexpr std::size_t kHeader = sizeof(posix_acl_xattr_header);
    constexpr std::size_t kEntry = sizeof(posix_acl_xattr_entry);
    const auto length = static_cast<std::size_t>(size);
    if (length < kHeader || (length - kHeader) % kEntry != 0 || littleEndian(list.data(), 4) != POSIX_ACL_XATTR_VERSION)
        return std::nullopt;
    unsigned mask = 7;
    unsigned groupObject = grants.groupBits;
    for (std::size_t at = kHeader; at < length; at += kEntry) {
        const unsigned tag = littleEndian(&list[at], 2);
        const unsigned bits = littleEndian(&list[at + 2], 2) & 7;
        const unsigned id = littleEndian(&list[at + 4], 4);
        switch (tag) {
        case ACL_USER_OBJ:
            break;
        case ACL_USER:
            grants.users.emplace_back(static_cast<uid_t>(id), bits);
            break;
        case ACL_GROUP_OBJ:
            groupObject = bits;
            break;
        case ACL_GROUP:
            grants.groups.emplace_back(static_cast<gid_t>(id), bits);
            break;
        case ACL_MASK:
            mask = bits;
            break;
        case ACL_OTHER:
            grants.otherBits = bits;
            break;
        default:
            return std::nullopt;
        }
    }
    grants.extended = !grants.users.empty() || !grants.groups.empty();
    // The mask bounds every entry but the owner's and the others'.
    grants.groupBits = groupObject & mask;
    for (auto& entry : grants.users)
        entry.second &= mask;
    for (auto& entry : grants.groups)
        entry.second &= mask;
    return grants;
}

// Whether anyone but root and `trusted` may do `what` (ACL_READ, ACL_WRITE) with the
// file.
bool someoneElseMay(const Grants& grants, unsigned what, uid_t trusted)
{
    const auto isTrusted = [&](uid_t user) { return user == 0 || user == trusted; };
    if (!isTrusted(grants.owner) || (grants.otherBits & what))
        return true;
    for (const auto& [user, bits] : grants.users)
        if ((bits & what) && !isTrusted(user))
            return true;
    if ((grants.groupBits & what) && !isOwnGroupOf(grants.group, trusted))
        return true;
    for (const auto& [group, bits] : grants.groups)
        if ((bits & what) && !isOwnGroupOf(group, trusted))
            return true;
    return false;
}

FileAccess accessOf(int fd, const struct stat& st)
{
    const uid_t reader = ::geteuid();
    FileAccess access;
    access.owner = st.st_uid == reader ? FileOwner::Reader
                   : st.st_uid == 0    ? FileOwner::Administrators
                                       : FileOwner::SomeoneElse;
    const std::optional<Grants> grants = grantsOf(fd, st);
    if (!grants) {
        access.othersMayRead = true;
        access.extendedAccessList = true;
        return access;
    }
    const auto grantsAny = [](const auto& entries) {
        return std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.second != 0; });
    };
    access.othersMayRead =
        grants->groupBits || grants->otherBits || grantsAny(grants->users) || grantsAny(grants->groups);
    access.onlyAdministratorsWrite = st.st_uid == 0 && !someoneElseMay(*grants, ACL_WRITE, 0);
    access.onlyReaderAndAdministratorsRead = !someoneElseMay(*grants, ACL_READ, reader);
    access.onlyReaderAndAdministratorsWrite = !someoneElseMay(*grants, ACL_WRITE, reader);
    access.extendedAccessList = grants->extended;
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
    return CheckedFile{std::move(*content), accessOf(fd.get(), st)};
}

std::optional<std::string> readRegularFile(const std::string& path)
{
    const Descriptor fd(::open(path.c_str(), kReadFlags | O_NOFOLLOW));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return readToEnd(fd.get());
}

Outcome<void, std::string> replaceFile(const std::string& path, std::string_view content)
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
        return Outcome<void, std::string>::failure(std::strerror(errno));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return Outcome<void, std::string>::failure(std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Outcome<void, std::string>::failure(std::strerror(error));
    }
    return {};
}

bool isOwnFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}
