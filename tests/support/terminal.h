#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// A program on a terminal of its own, as a user runs it at a shell's prompt: a
// pseudo-terminal that is its controlling terminal and its standard input, output and
// error, so that Ctrl+C typed there reaches it as the terminal sends it (POSIX).
class TerminalProgram {
public:
    TerminalProgram(const QString& program, const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    // A program still running is killed.
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits until the terminal has shown `text`; false after `timeoutMs`.
    bool waitForShown(const QByteArray& text, int timeoutMs);
    // Keys typed at the terminal: "\x03" is Ctrl+C.
    void type(const QByteArray& keys);
    // Waits for the end: the exit status, or 128 plus the signal that ended it as a
    // shell tells it; none after `timeoutMs`.
    std::optional<int> waitForEnd(int timeoutMs);
    // Whether the terminal shows what is typed, as it does for the shell after the program.
    bool echoes() const;
    // Everything the terminal has shown so far.
    const QByteArray& shown() const { return shown_; }

private:
    void read(int timeoutMs);

    int master_ = -1;
    int slave_ = -1;  // kept, so the terminal's settings outlive the program
    pid_t pid_ = -1;
    QByteArray shown_;
};
