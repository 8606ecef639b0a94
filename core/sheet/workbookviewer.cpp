#include "core/sheet/workbookviewer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

constexpr int kMimeQueryMs = 10000;

Outcome<void, SheetFailure> launch(const QString& program, QStringList arguments, const QString& path)
{
    arguments << path;
    const Outcome<void, std::string> started = startDetached(program, arguments);
    if (started)
        return {};
    return Outcome<void, SheetFailure>::failure(
        {SheetFailure::Kind::NotOpened, path.toStdString(), started.error(), std::nullopt, program.toStdString()});
}

class CommandViewer : public WorkbookViewer {
public:
    CommandViewer(QString program, QStringList arguments)
        : program_(std::move(program)),
          arguments_(std::move(arguments))
    {}

    bool available() const override { return true; }
    Outcome<void, SheetFailure> open(const QString& path) override { return launch(program_, arguments_, path); }

private:
    QString program_;  // resolved through PATH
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
        if (!query.waitForFinished(kMimeQueryMs) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
            return false;
        return !query.readAllStandardOutput().trimmed().isEmpty();
    }

    Outcome<void, SheetFailure> open(const QString& path) override { return launch(opener_, {}, path); }

private:
    QString opener_;
};

}  // namespace

Outcome<std::shared_ptr<WorkbookViewer>, SheetFailure> makeCommandViewer(const std::string& command)
{
    using Made = Outcome<std::shared_ptr<WorkbookViewer>, SheetFailure>;
    QStringList words = QProcess::splitCommand(QString::fromStdString(command));
    if (words.isEmpty())
        return Made::failure({SheetFailure::Kind::NoProgramNamed, {}, {}, std::nullopt, {}});
    const QString named = words.takeFirst();
    const QString program = QStandardPaths::findExecutable(named);
    // Not Excel's "not available": the user named this program, and a path with blanks
    // given without quotes shows here cut at its first blank.
    if (program.isEmpty())
        return Made::failure({SheetFailure::Kind::ProgramMissing, {}, {}, std::nullopt, named.toStdString()});
    return std::shared_ptr<WorkbookViewer>(std::make_shared<CommandViewer>(program, std::move(words)));
}

std::shared_ptr<WorkbookViewer> makeDesktopViewer() { return std::make_shared<DesktopViewer>(); }
