#pragma once

#include <QString>
#include <QStringList>

struct TypedRun {
    int exitCode = -1;  // -1: it crashed or did not end
    QString out;
    QString err;
};

// `line` run as a user types it at the platform's prompt: by bash on POSIX, by cmd.exe
// on Windows, whose echo keeps the blank before "|". "{ensayos}" in it stands for
// `program` with `arguments`, quoted as that shell quotes them. Line ends come back as
// "\n".
TypedRun runTypedLine(QString line, const QString& program, const QStringList& arguments = {});

// The platform's part (typedline_posix.cpp, typedline_windows.cpp): `word` quoted as its
// prompt's shell quotes it, `shell` set to run `line` as that shell does, and whether
// its echo keeps the blank before "|".
QString quotedForShell(QString word);
class QProcess;
void setPromptLine(QProcess& shell, const QString& line);
extern const bool kEchoKeepsTheBlankBeforeAPipe;
