#pragma once

#include <QFile>
#include <QString>

#include <memory>

// The program's unexpected error with the program started in `start`, a folder the log
// may not go in, as the platform makes it (errorlog_posix.cpp, errorlog_windows.cpp):
// `shown` what its box showed, `log` where the entry went. What the run made for it
// stays while `made` holds it.
void runWhereTheCurrentFolderRefusesTheLog(const QString& start, QString& shown, QString& log,
                                           std::shared_ptr<void>& made);

// No one but its user may read the log, where the platform's file modes say so.
void checkTheLogIsTheUsersAlone(const QFile& log);
