#include "childprocess.h"

#include "ensayosapplication.h"
#include "formmain.h"
#include "messagebox.h"

#include <sys/wait.h>
#include <unistd.h>

ChildRun runInChild(const std::function<void(std::FILE* out)>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::FILE* out = ::fdopen(fds[1], "w");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "ensayos";
        char* argv[] = {name, nullptr};
        EnsayosApplication app(argc, argv);
        setMessageBoxHandler([out](MessageIcon icon, const QString& title, const QString& text) {
            std::fprintf(out, "%s|%s|%s|%s\n", icon == MessageIcon::Stop ? "stop" : "info", qPrintable(title),
                         qPrintable(text), findWindow("form_main") ? "window" : "no window");
            std::fflush(out);
        });
        body(out);
        std::fflush(out);
        ::_exit(99);
    }
    ::close(fds[1]);
    QByteArray all;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        all.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.lines = QString::fromUtf8(all).split('\n', Qt::SkipEmptyParts);
    return run;
}
