#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>

// Core dumps of the real program, as gdb writes them (what the program marked not to be
// dumped left out), searched for its secrets; each core is removed once searched.
// Linux, with gdb.

// The secrets to look for, each under a name that the findings use: a test's output
// never shows a secret itself.
using NamedSecrets = std::map<QString, QByteArray>;

struct CoreSearch {
    QString problem;  // empty when gdb ran and took its cores
    int cores = 0;
    // "2 copies of the password in the core at mysql_real_query"; empty when none.
    QStringList found;
    int exitCode = -1;  // of a program run to its end
};

// `program` run under gdb with `arguments`, its standard input from `inputFile` and the
// surroundings `environment`: a core each time the program enters one of the functions
// `stops` (a library's, such as mysql_real_query) and one as it ends.
CoreSearch searchCoresOfRun(const QString& program, const QStringList& arguments, const QString& inputFile,
                            const QProcessEnvironment& environment, const QStringList& stops,
                            const NamedSecrets& secrets);

// One core of the running process `pid`, taken now.
CoreSearch searchCoreOf(qint64 pid, const NamedSecrets& secrets);
