#include "tests/support/localusers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// useradd and userdel, by their full paths: sbin may be missing from a user's PATH.
bool run(const QString& program, const QStringList& arguments, QString* why = nullptr)
{
    QProcess process;
    // Error output is merged into standard output so that readAll below also picks up the tool's
    // complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A program that never started has no output to quote, so that case gets words of its own.
    if (!ok && why)
        *why = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
               (process.error() == QProcess::FailedToStart ? QStringLiteral("cannot be started")
                                                           : QString::fromLocal8Bit(process.readAll()).trimmed());
    return ok;
}

// The reference points to getpwnam's static storage, which the next lookup may overwrite: take
// what is needed from it at once.
const passwd& entryOf(const QString& systemName)
{
    const passwd* entry = ::getpwnam(systemName.toLocal8Bit().constData());
    if (!entry)
        throw std::runtime_error("no such test user: " + systemName.toStdString());
    return *entry;
}

// The start of the system's names of the tests' users and groups: the project's own, so
// that no account of the machine's is ever taken for one of them.
const QString kPrefix = QStringLiteral("ensayos-t-");

// Users and groups left by a test process that ended without removing them: its
// process is gone. Users go first: a group stays while it is a user's primary group.
void removeLeftUsers()
{
    static const QRegularExpression kTestName(QStringLiteral("^%1[a-z]+-([0-9]+)$").arg(kPrefix));
    const auto left = [](const char* name, QStringList& into) {
        const QRegularExpressionMatch match = kTestName.match(QString::fromLocal8Bit(name));
        if (match.hasMatch() && ::kill(static_cast<pid_t>(match.captured(1).toLongLong()), 0) != 0 && errno == ESRCH)
            into << match.captured(0);
    };
    QStringList users;
    ::setpwent();
    while (const passwd* entry = ::getpwent())
        left(entry->pw_name, users);
    ::endpwent();
    QStringList groups;
    ::setgrent();
    while (const group* entry = ::getgrent())
        left(entry->gr_name, groups);
    ::endgrent();
    for (const QString& user : users)
        run(QStringLiteral("/usr/sbin/userdel"), {user});
    for (const QString& name : groups)
        if (::getgrnam(name.toLocal8Bit().constData()))
            run(QStringLiteral("/usr/sbin/groupdel"), {name});
}

}  // namespace

LocalUsers::LocalUsers(const QStringList& users)
{
    if (::geteuid() != 0) {
        problem_ = QStringLiteral("only root can make the test's local users (useradd); run the test as root");
        return;
    }
    removeLeftUsers();
    for (const QString& user : users) {
        const QStringList primary = user.split(QLatin1Char(':'));
        const QStringList member = user.split(QLatin1Char('+'));
        const QString systemName = name(primary.size() > 1 ? primary[0] : member[0]);
        QStringList arguments{"--no-create-home", "--shell", "/usr/sbin/nologin"};
        if (primary.size() > 1)
            arguments << "--no-user-group"
                      << "--gid" << name(primary[1]);
        else
            arguments << "--user-group";
        if (member.size() > 1)
            arguments << "--groups" << name(member[1]);
        if (!run(QStringLiteral("/usr/sbin/useradd"), arguments << systemName, &problem_)) {
            problem_ = QStringLiteral("cannot make the test's local users: ") + problem_;
            return;
        }
        made_.prepend(systemName);
    }
}

LocalUsers::~LocalUsers()
{
    // The last made first: a user whose group is another's primary group goes before it.
    for (const QString& systemName : made_) {
        run(QStringLiteral("/usr/sbin/userdel"), {systemName});
        // userdel may already have removed the user's group, so groupdel runs only if one by that
        // name is still there.
        if (::getgrnam(systemName.toLocal8Bit().constData()))
            run(QStringLiteral("/usr/sbin/groupdel"), {systemName});
    }
}

QString LocalUsers::name(const QString& name) const
{
    return kPrefix + QStringLiteral("%1-%2").arg(name).arg(QCoreApplication::applicationPid());
}

uid_t LocalUsers::uid(const QString& name) const { return entryOf(this->name(name)).pw_uid; }

gid_t LocalUsers::gid(const QString& name) const { return entryOf(this->name(name)).pw_gid; }

// Takes the system's name, as LocalUsers::name returns it, not the short one. The first getgroups
// call only counts the groups to size the vector; the second fills it.
ActingAs::ActingAs(const QString& user) : savedGroups_(static_cast<std::size_t>(::getgroups(0, nullptr)))
{
    ::getgroups(static_cast<int>(savedGroups_.size()), savedGroups_.data());
    const passwd& entry = entryOf(user);
    const uid_t uid = entry.pw_uid;
    const gid_t gid = entry.pw_gid;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // Nothing has been switched yet, so throwing here needs no restore.
    if (::getgrouplist(user.toLocal8Bit().constData(), gid, groups.data(), &count) < 0)
        throw std::runtime_error("too many groups for " + user.toStdString());
    // The user must change last: once the effective user is no longer root, the process may not
    // set its groups.
    if (::setgroups(static_cast<std::size_t>(count), groups.data()) != 0 || ::setegid(gid) != 0 ||
        ::seteuid(uid) != 0) {
        // The destructor does not run for a constructor that throws, so a half-made switch is
        // undone here.
        restore();
        throw std::runtime_error("cannot act as " + user.toStdString());
    }
}

ActingAs::~ActingAs() { restore(); }

// Goes in the opposite order: root must be the effective user again before the group and the group
// list can be set. That works because seteuid left the real user as root.
void ActingAs::restore()
{
    // A test process left acting as another user would run every later test wrongly.
    if (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(savedGroups_.size(), savedGroups_.data()) != 0)
        std::terminate();
}
