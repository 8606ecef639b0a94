#include "core/sheet/workbookviewer.h"

#include <QProcess>

// Qt starts a detached program on Windows without handing it any handle of ours.
Outcome<void, std::string> startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!process.startDetached())
        return Outcome<void, std::string>::failure(process.errorString().toStdString());
    return {};
}
