#include "tests/support/terminal.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

TerminalProgram::TerminalProgram(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment)
{
    // Everything the child needs is made before the fork: after it, only exec.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid_ < 0)
        return;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

TerminalProgram::~TerminalProgram()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {slave_, master_})
        if (fd >= 0)
            ::close(fd);
}

void TerminalProgram::read(int timeoutMs)
{
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count > 0)
        shown_.append(buffer, count);
}

bool TerminalProgram::waitForShown(const QByteArray& text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!shown_.contains(text)) {
        if (deadline.hasExpired())
            return false;
        read(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    return true;
}

void TerminalProgram::type(const QByteArray& keys)
{
    if (::write(master_, keys.constData(), static_cast<size_t>(keys.size())) < 0) {
        // The program has ended: what it showed tells.
    }
}

std::optional<int> TerminalProgram::waitForEnd(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            read(0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        read(50);
    }
    return std::nullopt;
}

bool TerminalProgram::echoes() const
{
    termios settings{};
    return ::tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}
