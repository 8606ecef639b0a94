#include "core/sheet/workbookviewer.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Closes every descriptor from `first` up, except `keep`. Async-signal-safe: it runs
// between fork and exec.
void closeDescriptorsFrom(int first, int keep)
{
    const bool closed =
        (keep <= first || close_range(static_cast<unsigned>(first), static_cast<unsigned>(keep - 1), 0) == 0) &&
        close_range(static_cast<unsigned>(std::max(first, keep + 1)), ~0U, 0) == 0;
    if (closed)
        return;
    const long limit = sysconf(_SC_OPEN_MAX);
    for (int fd = first; fd < (limit > 0 ? limit : 1024); ++fd)
        if (fd != keep)
            close(fd);
}

}  // namespace

// fork and exec by hand rather than QProcess: QProcess hands the child every descriptor
// that is not close-on-exec, and a viewer that outlives us would keep them open.
Outcome<void, std::string> startDetached(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> words;
    words.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return Outcome<void, std::string>::failure(std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return Outcome<void, std::string>::failure(std::strerror(error));
    }
    if (child == 0) {
        // A new session, and a grandchild that init adopts: the viewer is nobody's child here.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        closeDescriptorsFrom(STDERR_FILENO + 1, report[1]);
        execv(argv[0], argv.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == sizeof error)
        return Outcome<void, std::string>::failure(std::strerror(error));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Outcome<void, std::string>::failure({});
    return {};
}
