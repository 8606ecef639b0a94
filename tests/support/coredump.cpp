#include "tests/support/coredump.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// gdb's part: a core written into the folder that names the secrets' files, searched and
// removed at once (a core of the program is a quarter of a gigabyte), one line of counts
// printed for each.
constexpr char kTakeCore[] = R"(set pagination off
set confirm off
set breakpoint pending on
set debuginfod enabled off
python
import mmap, os
folder = os.environ["ENSAYOS_CORE_FOLDER"]
secrets = [open(os.path.join(folder, name), "rb").read()
           for name in sorted(os.listdir(folder)) if name.startswith("secret.")]
def take(moment):
    core = os.path.join(folder, "core")
    gdb.execute("generate-core-file " + core, to_string=True)
    counts = []
    with open(core, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        for secret in secrets:
            n, at = 0, m.find(secret)
            while at >= 0:
                n, at = n + 1, m.find(secret, at + 1)
            counts.append(str(n))
    os.remove(core)
    print("core|%s|%s" % (moment, " ".join(counts)), flush=True)
end
unset environment ENSAYOS_CORE_FOLDER
)";

QString stopAt(const QString& where, const QString& moment)
{
    return QStringLiteral("%1\ncommands\nsilent\npython take(\"%2\")\ncontinue\nend\n").arg(where, moment);
}

CoreSearch runGdb(const QStringList& arguments, const QString& script, const QString& inputFile,
                  QProcessEnvironment environment, const NamedSecrets& secrets)
{
    CoreSearch search;
    QTemporaryDir folder;
    std::vector<QString> names;
    int i = 0;
    for (const auto& [name, secret] : secrets) {
        QFile file(folder.filePath(QStringLiteral("secret.%1").arg(i++, 3, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
            file.write(secret) != secret.size()) {
            search.problem = QStringLiteral("cannot write the secrets for gdb");
            return search;
        }
        names.push_back(name);
    }
    QFile scriptFile(folder.filePath(QStringLiteral("cores.gdb")));
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write((kTakeCore + script).toUtf8()) < 0) {
        search.problem = QStringLiteral("cannot write gdb's script");
        return search;
    }
    scriptFile.close();

    environment.insert(QStringLiteral("ENSAYOS_CORE_FOLDER"), folder.path());
    QProcess gdb;
    gdb.setProcessEnvironment(environment);
    gdb.setStandardInputFile(inputFile.isEmpty() ? QProcess::nullDevice() : inputFile);
    gdb.start(QStringLiteral("gdb"), QStringList{"-nx", "-batch", "-x", scriptFile.fileName()} + arguments);
    if (!gdb.waitForFinished(300000)) {
        gdb.kill();
        gdb.waitForFinished();
        search.problem = QStringLiteral("gdb did not end: ") + gdb.errorString();
        return search;
    }
    const QString output = QString::fromLocal8Bit(gdb.readAllStandardOutput());
    static const QRegularExpression kExit(QStringLiteral("\\[Inferior \\d+ \\(process \\d+\\) exited "
                                                         "(normally|with code (\\d+))\\]"));
    if (const QRegularExpressionMatch exit = kExit.match(output); exit.hasMatch())
        search.exitCode = exit.captured(1) == QLatin1String("normally") ? 0 : exit.captured(2).toInt(nullptr, 8);
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts.size() != 3 || parts[0] != QLatin1String("core"))
            continue;
        ++search.cores;
        const QStringList counts = parts[2].split(QLatin1Char(' '));
        for (std::size_t s = 0; s < names.size() && s < std::size_t(counts.size()); ++s)
            if (const int n = counts[int(s)].toInt(); n != 0)
                search.found << QStringLiteral("%1 cop%2 of %3 in the core at %4")
                                    .arg(n)
                                    .arg(n == 1 ? "y" : "ies", names[s], parts[1]);
    }
    if (search.cores == 0)
        search.problem = QStringLiteral("gdb took no core: ") + QString::fromLocal8Bit(gdb.readAllStandardError()) +
                         output.right(2000);
    return search;
}

}  // namespace

CoreSearch searchCoresOfRun(const QString& program, const QStringList& arguments, const QString& inputFile,
                            const QProcessEnvironment& environment, const QStringList& stops,
                            const NamedSecrets& secrets)
{
    QString script;
    for (const QString& function : stops)
        script += stopAt(QStringLiteral("break ") + function, function);
    script += stopAt(QStringLiteral("catch syscall exit_group"), QStringLiteral("the end"));
    script += QStringLiteral("run\n");
    return runGdb(QStringList{"--args", program} + arguments, script, inputFile, environment, secrets);
}

CoreSearch searchCoreOf(qint64 pid, const NamedSecrets& secrets)
{
    return runGdb({QStringLiteral("-p"), QString::number(pid)}, QStringLiteral("python take(\"a moment\")\n"), {},
                  QProcessEnvironment::systemEnvironment(), secrets);
}
