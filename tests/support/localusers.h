#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <vector>

// Real local users that a test makes with useradd and removes when it ends, to see what
// the program does for one user with a file that another may read or change. Making
// users takes root; without it, or without useradd, `problem()` says why. Their names
// and their groups' carry the tests' own prefix and the test process's id
// ("ensayos-t-lector-PID"): those of a test process that is gone (killed before it could
// remove them) are removed by the next one that makes users, and nothing else ever is.
class LocalUsers {
public:
    // Each user named for the test ("lector" becomes "ensayos-t-lector-PID") with a group
    // of its own; as "name:other", with `other`'s group for its primary group and none of
    // its own; as "name+other", with a group of its own and listed as a member of
    // `other`'s too. Users are made in order.
    explicit LocalUsers(const QStringList& users);
    ~LocalUsers();
    LocalUsers(const LocalUsers&) = delete;
    LocalUsers& operator=(const LocalUsers&) = delete;

    // Empty when every user was made.
    const QString& problem() const { return problem_; }
    // The system's name of the test's user `name`, and its ids.
    QString name(const QString& name) const;
    uid_t uid(const QString& name) const;
    gid_t gid(const QString& name) const;

private:
    QString problem_;
    QStringList made_;  // the system's names, in the order made
};

// While it lives, the process acts as `user` towards files: its effective user, group
// and groups are the user's. The test process must run as root.
class ActingAs {
public:
    explicit ActingAs(const QString& user);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    void restore();
    std::vector<gid_t> savedGroups_;
};
