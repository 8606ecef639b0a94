/*
 * Provides the two ways to show a finished workbook: a configured command, or the desktop's own
 * opener. Both look up their program once, in the constructor, and report a failed lookup through
 * available() instead of throwing. open() then starts the program with the workbook's path as last
 * argument and does not wait for it.
 */
#include "workbookautomation.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

// Started without a shell, so nothing in the command or the path is interpreted.
void startDetached(const QString& program, QStringList arguments, const std::string& path)
{
    // The list is a copy, so the viewer's own arguments do not pick up a path with each workbook
    // opened.
    arguments << QString::fromStdString(path);
    if (!QProcess::startDetached(program, arguments))
        throwAutomationError("Application.Visible: cannot start " + program.toStdString());
}

class CommandViewer : public WorkbookViewer {
public:
    explicit CommandViewer(const std::string& command)
    {
        // Quotes keep words together: "my viewer" --ro gives the program my viewer and one
        // argument.
        QStringList words = QProcess::splitCommand(QString::fromStdString(command));
        if (words.isEmpty())
            return;
        program_ = QStandardPaths::findExecutable(words.takeFirst());
        arguments_ = std::move(words);
    }

    bool available() const override { return !program_.isEmpty(); }
    void open(const std::string& path) override { startDetached(program_, arguments_, path); }

private:
    QString program_;  // resolved through PATH; empty when there is no such program
    QStringList arguments_;
};

class DesktopViewer : public WorkbookViewer {
public:
    DesktopViewer() : opener_(QStandardPaths::findExecutable(QStringLiteral("xdg-open"))) {}

    bool available() const override
    {
        if (opener_.isEmpty())
            return false;
        const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (mime.isEmpty())
            return false;
        QProcess query;
        query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                           QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
        // Blocks the caller for up to ten seconds. A query that cannot start, times out, crashes
        // or returns an error counts as no viewer.
        if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
            return false;
        // A successful query can still print nothing, when no application is set for the type.
        return !query.readAllStandardOutput().trimmed().isEmpty();
    }

    void open(const std::string& path) override { startDetached(opener_, {}, path); }

private:
    QString opener_;
};

} // namespace

std::shared_ptr<WorkbookViewer> makeCommandViewer(const std::string& command)
{
    return std::make_shared<CommandViewer>(command);
}

std::shared_ptr<WorkbookViewer> makeDesktopViewer()
{
    return std::make_shared<DesktopViewer>();
}
