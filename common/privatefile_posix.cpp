/*
 * Opens the path once and asks fstat about that descriptor, so the type, owner and mode belong to
 * the very file whose bytes are read afterwards. The tests run in that order and the first to fail
 * names the problem; the content is read only when all pass.
 */
#include "privatefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Read = Outcome<std::string, PrivateFileProblem>;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor number twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Read readPrivateFile(const std::string& path)
{
    // Non-blocking: opening a pipe for reading would otherwise wait for a writer.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return Read::failure(PrivateFileProblem::CannotOpen);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Read::failure(PrivateFileProblem::CannotOpen);
    if (!S_ISREG(st.st_mode))
        return Read::failure(PrivateFileProblem::NotAFile);
    if (st.st_uid != ::geteuid())
        return Read::failure(PrivateFileProblem::OtherOwner);
    // Any single bit is enough: 0640 leaves 040 and is refused, 0600 leaves 0.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return Read::failure(PrivateFileProblem::OthersCanRead);

    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the read before any byte came, so it is tried again.
            if (errno == EINTR)
                continue;
            return Read::failure(PrivateFileProblem::CannotOpen);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}
