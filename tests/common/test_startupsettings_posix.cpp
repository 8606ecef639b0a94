#include "common/startupsettings.h"
#include "tests/common/settingsfiletest.h"
#include "tests/support/localusers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class TestStartupSettingsPosix : public SettingsFileTest {
    Q_OBJECT
    // Made by the first test that needs them, removed with the test object.
    std::unique_ptr<LocalUsers> users;

private slots:
    void aFileOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a file away");
        const std::string path = write(kComplete);
        QCOMPARE(::chown(path.c_str(), 65534, 65534), 0);
        expectRefused(path, "pertenece a otro usuario");
    }

    // The users and groups a test run makes go with it; those of a run that was killed
    // before it could remove them go at the next run that makes users; a running one's
    // stay.
    void aKilledRunsUsersAreRemoved_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("withUser");  // else the group alone, its user removed already
        QTest::newRow("a killed run's user and group") << false << true;
        QTest::newRow("a killed run's group alone") << false << false;
        QTest::newRow("a running run's user and group") << true << true;
    }
    void aKilledRunsUsersAreRemoved()
    {
        QFETCH(bool, running);
        QFETCH(bool, withUser);
        if (::geteuid() != 0)
            QFAIL("only root can make local users; run the test as root");
        qint64 pid = QCoreApplication::applicationPid();
        if (!running) {
            QProcess gone;
            gone.start("true");
            QVERIFY(gone.waitForStarted());
            pid = gone.processId();
            QVERIFY(gone.waitForFinished());
        }
        const QString name = QStringLiteral("ensayos-t-viejo-%1").arg(pid);
        const QByteArray system = name.toLocal8Bit();
        QCOMPARE(withUser ? QProcess::execute("/usr/sbin/useradd", {"--no-create-home", "--shell", "/usr/sbin/nologin",
                                                                    "--user-group", name})
                          : QProcess::execute("/usr/sbin/groupadd", {name}),
                 0);
        QByteArray made;
        {
            const LocalUsers next({"nuevo"});
            QVERIFY2(next.problem().isEmpty(), qPrintable(next.problem()));
            made = next.name("nuevo").toLocal8Bit();
        }
        // What a run made goes with it.
        QVERIFY(!::getpwnam(made.constData()) && !::getgrnam(made.constData()));
        const bool userLeft = ::getpwnam(system.constData()) != nullptr;
        const bool groupLeft = ::getgrnam(system.constData()) != nullptr;
        if (userLeft)
            QProcess::execute("/usr/sbin/userdel", {name});
        if (groupLeft)
            QProcess::execute("/usr/sbin/groupdel", {name});
        QCOMPARE(userLeft, running);
        QCOMPARE(groupLeft, running);
    }

    // Who owns a file and who else may read or change it, with real users: the reader,
    // another user, a third whose primary group is the other's own, and a fourth whose
    // own group lists a fifth. A file with a
    // password must be private; any file must be the reader's or root's, and no one
    // else may change it, a group aside only when it is the reader's own.
    void whoMayReadOrChangeIt_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("machineWide");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QString>("owner");  // owner:group, test users or root
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("acl");      // for setfacl -m after the mode; empty for none
        QTest::addColumn<QString>("problem");  // a part of the message; empty when the file is read
        QTest::addColumn<QString>("fix");      // another part: the command that mends it

        const QString ok;
        const QString sharedPassword = "guarda una contrase\u00f1a y otros usuarios pueden leerlo o cambiarlo";
        const QString othersChange = "Otros usuarios pueden cambiar el archivo de configuraci\u00f3n";
        const QString someoneElses = "pertenece a otro usuario";
        const QString rootFix = "sudo chown root:lector PATH && sudo chmod 640 PATH";

        // The machine-wide file with the password.
        QTest::newRow("password: root, the reader's own group, 640")
            << "lector" << true << true << "root:lector" << 0640 << "" << ok << ok;
        QTest::newRow("password: a group that is a third user's primary group")
            << "otro" << true << true << "root:otro" << 0640 << "" << sharedPassword
            << "sudo chown root:otro PATH && sudo chmod 640 PATH";
        QTest::newRow("password: a group that lists another member")
            << "socio" << true << true << "root:socio" << 0640 << "" << sharedPassword
            << "sudo chown root:socio PATH && sudo chmod 640 PATH";
        QTest::newRow("password: an ACL lets another user read")
            << "lector" << true << true << "root:lector" << 0640 << "u:otro:r" << sharedPassword
            << rootFix + " && sudo setfacl -b PATH";
        QTest::newRow("password: an ACL lets another group read")
            << "lector" << true << true << "root:lector" << 0640 << "g:otro:r" << sharedPassword
            << rootFix + " && sudo setfacl -b PATH";
        QTest::newRow("password: the group may write, 0660")
            << "lector" << true << true << "root:lector" << 0660 << "" << sharedPassword << rootFix;
        QTest::newRow("password: the reader's, not root's")
            << "lector" << true << true << "lector:lector" << 0600 << "" << sharedPassword << rootFix;
        // The user's file with the password.
        QTest::newRow("password: the reader's alone")
            << "lector" << false << true << "lector:lector" << 0600 << "" << ok << ok;
        QTest::newRow("password: an ACL lets another user read")
            << "lector" << false << true << "lector:lector" << 0600 << "u:otro:r"
            << "guarda una contrase\u00f1a y otros usuarios pueden leerlo"
            << "chmod 600 PATH";
        QTest::newRow("password: an ACL entry its mask empties, as chmod 600 leaves it")
            << "lector" << false << true << "lector:lector" << 0600 << "u:otro:r,m::-" << ok << ok;
        QTest::newRow("password: a group's ACL entry its mask empties")
            << "lector" << false << true << "lector:lector" << 0600 << "g:otro:r,m::-" << ok << ok;
        // Files without a password, which choose the spreadsheet program and the server.
        QTest::newRow("the reader's, readable by all")
            << "lector" << false << false << "lector:lector" << 0644 << "" << ok << ok;
        QTest::newRow("the reader's, its own group writes")
            << "lector" << false << false << "lector:lector" << 0664 << "" << ok << ok;
        QTest::newRow("root's, readable by all") << "lector" << false << false << "root:root" << 0644 << "" << ok << ok;
        QTest::newRow("another user may read it through an ACL")
            << "lector" << false << false << "lector:lector" << 0644 << "u:otro:r" << ok << ok;
        QTest::newRow("another user's group writes")
            << "lector" << false << false << "lector:otro" << 0664 << "" << othersChange << "chmod go-w PATH";
        QTest::newRow("the reader's own group is a third user's primary group")
            << "otro" << false << false << "otro:otro" << 0664 << "" << othersChange << "chmod go-w PATH";
        QTest::newRow("everybody writes")
            << "lector" << false << false << "lector:lector" << 0646 << "" << othersChange << "chmod go-w PATH";
        QTest::newRow("an ACL lets another user write") << "lector" << false << false << "lector:lector" << 0644
                                                        << "u:otro:rw" << othersChange << "chmod go-w PATH";
        QTest::newRow("an ACL lets another group write")
            << "lector" << false << false << "lector:lector" << 0644 << "g:otro:w" << othersChange << "chmod go-w PATH";
        QTest::newRow("another user's") << "lector" << false << false << "otro:otro" << 0644 << "" << someoneElses
                                        << "Use un archivo suyo";
        QTest::newRow("root's, another user's group writes")
            << "lector" << false << false << "root:otro" << 0664 << "" << othersChange
            << "Un administrador lo protege con: sudo chown root: PATH && sudo chmod go-w PATH";
        QTest::newRow("machine-wide: root's") << "lector" << true << false << "root:root" << 0644 << "" << ok << ok;
        QTest::newRow("machine-wide: the reader's")
            << "lector" << true << false << "lector:lector" << 0644 << "" << ok << ok;
        QTest::newRow("machine-wide: another user's")
            << "lector" << true << false << "otro:otro" << 0644 << "" << someoneElses
            << "sudo chown root: PATH && sudo chmod go-w PATH";
    }
    void whoMayReadOrChangeIt()
    {
        QFETCH(QString, reader);
        QFETCH(bool, machineWide);
        QFETCH(bool, password);
        QFETCH(QString, owner);
        QFETCH(int, mode);
        QFETCH(QString, acl);
        QFETCH(QString, problem);
        QFETCH(QString, fix);
        if (!users)
            users =
                std::make_unique<LocalUsers>(QStringList{"lector", "otro", "tercero:otro", "socio", "miembro+socio"});
        if (!users->problem().isEmpty())
            QFAIL(qPrintable(users->problem()));

        const auto named = [&](QString text) {
            for (const char* user : {"lector", "otro", "socio"})
                text.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(user)), users->name(user));
            return text;
        };
        // Every user may reach the file's folder.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const std::string path = writeFile(
            "permisos.ini", password ? kComplete : kComplete.split('\n')[0] + "\n" + "AccessCodeHash=" + kHash + "\n",
            letOnlyTheOwnerRead);
        const QStringList owners = owner.split(':');
        const uid_t ownerId = owners[0] == "root" ? 0 : users->uid(owners[0]);
        const gid_t groupId = owners[1] == "root" ? 0 : users->gid(owners[1]);
        QCOMPARE(::chown(path.c_str(), ownerId, groupId), 0);
        QCOMPARE(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
        if (!acl.isEmpty()) {
            QProcess setfacl;
            setfacl.setProcessChannelMode(QProcess::MergedChannels);
            setfacl.start("setfacl", {"-m", named(acl), QString::fromStdString(path)});
            QVERIFY2(setfacl.waitForFinished() && setfacl.exitStatus() == QProcess::NormalExit &&
                         setfacl.exitCode() == 0,
                     qPrintable("setfacl (package acl): " + setfacl.errorString() + " " + setfacl.readAll()));
        }

        const SettingsFiles files = machineWide ? SettingsFiles{path, absent("usuario-ausente.ini"), false}
                                                : SettingsFiles{absent("equipo-ausente.ini"), path, true};
        Outcome<StartupSettings, std::string> read = Outcome<StartupSettings, std::string>::failure("not read");
        {
            const ActingAs as(users->name(reader));
            read = readStartupSettings(files);
        }
        if (problem.isEmpty()) {
            QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
            QCOMPARE(read->ServerPasswordGiven, password);
            return;
        }
        expectRefused(read, path, problem);
        if (QTest::currentTestFailed())
            return;
        const QString message = QString::fromStdString(read.error());
        QVERIFY2(message.contains(named(fix).replace("PATH", QString::fromStdString(path))), qPrintable(message));
    }
};

QTEST_APPLESS_MAIN(TestStartupSettingsPosix)
#include "test_startupsettings_posix.moc"
