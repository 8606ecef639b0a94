// What becomes of secrets in memory: each copy on its way is wiped before its memory is
// let go (watched where it happens, in every block the process frees), and a secret line
// of standard input is read within its bound. Cores of the real program are searched in
// test_startup (the window) and test_keyring (ensayos --export, by either route of the
// password).

#include "cli/passwordinput.h"
#include "common/secret.h"
#include "common/startupsettings.h"
#include "data/dbsession.h"
#include "tests/support/builtprogram.h"
#include "tests/support/freedmemory.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

// Long enough that nothing else the process frees holds it by chance.
const QByteArray kMarker = "marca-7f3c-de-la-clave-que-no-queda";

QByteArray filledTo(qsizetype size) { return kMarker + QByteArray(size - kMarker.size(), 'x'); }

// While it lives, the process's standard input is the file `path`.
class StandardInputFrom {
public:
    explicit StandardInputFrom(const QString& path) : saved_(::dup(STDIN_FILENO))
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (saved_ < 0 || fd < 0 || ::dup2(fd, STDIN_FILENO) < 0)
            qFatal("cannot read standard input from %s", qPrintable(path));
        ::close(fd);
        std::clearerr(stdin);
    }
    ~StandardInputFrom()
    {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        std::clearerr(stdin);
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

private:
    int saved_;
};

}  // namespace

class TestSecretMemory : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
            file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

private slots:
    // A string that shrank keeps its old bytes past its end, up to its capacity.
    void aWipedStringLeavesNothingWhenItsBufferGoes()
    {
        std::string text = "clave: " + kMarker.toStdString();
        text.resize(5);
        FreedMemoryWatch watch(kMarker);
        wipe(text);
        std::string().swap(text);
        const QString found = watch.stop();
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // The code typed in the window's box becomes a Secret with no copy left on its way.
    void aTypedCodeLeavesNoCopyOnItsWay()
    {
        const QString typed = QString::fromUtf8(kMarker);
        FreedMemoryWatch watch(kMarker);
        const Secret secret = secretOf(typed);
        const QString found = watch.stop();
        QVERIFY2(found.isEmpty(), qPrintable(found));
        QCOMPARE(QByteArray(secret.view().data(), static_cast<qsizetype>(secret.view().size())), kMarker);
    }

    // A whole file read into a buffer that doubles as it fills: each buffer it outgrew
    // is wiped before it goes.
    void aFileIsReadWithoutLeavingCopies_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("within the first 4 KiB") << 4095;
        QTest::newRow("exactly 4 KiB, which grows to see the end") << 4096;
        QTest::newRow("outgrowing it several times") << 40000;
    }
    void aFileIsReadWithoutLeavingCopies()
    {
        QFETCH(int, size);
        const QByteArray content = filledTo(size);
        qsizetype at = 0;
        std::optional<std::string> read;
        {
            FreedMemoryWatch watch(kMarker);
            read = readLeavingNoCopies([&](char* into, std::size_t room) -> long long {
                const qsizetype n = std::min<qsizetype>(qsizetype(room), std::min<qsizetype>(1000, size - at));
                std::memcpy(into, content.constData() + at, std::size_t(n));
                at += n;
                return n;
            });
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QVERIFY(read);
        QVERIFY(*read == content.toStdString());
        wipe(*read);
    }

    // The settings file's text and each value taken from it are wiped once read, whether
    // the file is taken or refused.
    void theSettingsTextIsWiped_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("othersRead");
        QTest::addColumn<bool>("taken");
        const QByteArray settings = "ServerAddress=db.local\nServerPassword=" + kMarker +
                                    "\nAccessCodeHash=$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$aGFzaA\n";
        QTest::newRow("a short file") << settings << false << true;
        QTest::newRow("a file past the first read's 4 KiB")
            << QByteArray(5000, '#') + "\n" + settings + QByteArray(5000, ';') << false << true;
        QTest::newRow("a file refused: others may read it") << settings << true << false;
        QTest::newRow("a file refused: a line without a key") << settings + kMarker + "\n" << false << false;
    }
    void theSettingsTextIsWiped()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, othersRead);
        QFETCH(bool, taken);
        const QString path = writeFile("ensayos.ini", content);
        if (othersRead)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        const SettingsFiles files{dir.filePath("equipo-ausente.ini").toStdString(), path.toStdString(), true};
        Outcome<StartupSettings, std::string> read = Outcome<StartupSettings, std::string>::failure({});
        {
            FreedMemoryWatch watch(kMarker);
            read = readStartupSettings(files);
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QCOMPARE(read.ok(), taken);
        if (taken)
            QCOMPARE(QByteArray(read->ServerPassword.c_str()), kMarker);
    }

    // A secret line of standard input: within its bound it comes whole, past it it is
    // refused, and neither leaves a copy behind.
    void aSecretLineIsReadWithinItsBound_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("line");    // null: refused
        QTest::addColumn<QByteArray>("secret");  // what must leave no copy

        const int code = int(SecretLine::AccessCode);
        const int password = int(SecretLine::Password);
        const QByteArray theCode = "ZQX9876";
        const QByteArray none;
        QTest::newRow("an access code and blanks around it") << code << "  " + theCode + "\t\n"
                                                             << "  " + theCode + "\t" << theCode;
        QTest::newRow("an access code's line at its bound")
            << code << QByteArray(kLongestAccessCodeLine - theCode.size(), ' ') + theCode + "\r\n"
            << QByteArray(kLongestAccessCodeLine - theCode.size(), ' ') + theCode << theCode;
        QTest::newRow("an access code's line past its bound")
            << code << QByteArray(kLongestAccessCodeLine - theCode.size() + 1, ' ') + theCode + "\n"
            << none << theCode;
        QTest::newRow("a password, a byte-order mark and a Windows line end")
            << password << "\xEF\xBB\xBF" + kMarker + "\r\n"
            << kMarker << kMarker;
        QTest::newRow("a password at its bound, past a first buffer's size")
            << password << filledTo(kLongestPasswordLine) + "\n"
            << filledTo(kLongestPasswordLine) << kMarker;
        QTest::newRow("a password past its bound") << password << filledTo(kLongestPasswordLine + 1) + "\n"
                                                   << none << kMarker;
        QTest::newRow("input without a line end") << password << filledTo(1 << 20) << none << kMarker;
        QTest::newRow("a last line without its end") << password << kMarker << kMarker << kMarker;
    }
    void aSecretLineIsReadWithinItsBound()
    {
        QFETCH(int, what);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, secret);
        const StandardInputFrom from(writeFile("linea", input));
        Outcome<Secret, std::string> read = Outcome<Secret, std::string>::failure({});
        {
            FreedMemoryWatch watch(secret);
            read = readSecretLine(SecretLine(what));
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        if (line.isNull()) {
            QVERIFY(!read);
            QVERIFY2(QString::fromStdString(read.error()).contains("es demasiado larga"), read.error().c_str());
            QVERIFY(!QString::fromStdString(read.error()).contains(QString::fromLatin1(secret)));
            return;
        }
        QVERIFY2(read.ok(), read.ok() ? "" : read.error().c_str());
        QVERIFY(QByteArray(read->view().data(), qsizetype(read->view().size())) == line);
    }

    // A cancelled statement is ended over a second connection, made with the password:
    // the client library's copy of it goes wiped with that connection.
    void theKillConnectionLeavesNoPassword()
    {
        TESTDB_REQUIRE_SERVER();
        const testdb::ServerSettings server = testdb::serverSettings();
        ConnectionOptions options;
        options.port = server.port;
        const Secret password(server.password);
        Outcome<DbSession, SessionFailure> connected = DbSession::connect(server.host, server.user, password, options);
        QVERIFY2(connected, testdb::why(connected));
        DbSession& session = *connected;
        // Made before the watch: its own connection copies no marker, but looking
        // the account up again would.
        Outcome<DbSession, SessionFailure> admin =
            DbSession::connect(server.host, server.adminUser, Secret(server.adminPassword), options);
        QVERIFY2(admin, testdb::why(admin));
        DbSession& watcher = *admin;
        const std::string sleeping = "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE INFO = "
                                     "'SELECT SLEEP(30) AS s'";

        Cancellation cancellation;
        Outcome<QueryResult, SessionFailure> outcome = QueryResult();
        bool seen = false;
        {
            FreedMemoryWatch watch(server.password);
            std::thread canceller([&] {
                // Only a statement the server is running is ended over the second connection.
                for (int i = 0; i < 100 && !seen; ++i) {
                    const std::optional<ResultRow> row = testdb::query(watcher, sleeping).GetRow();
                    seen = row && row->FieldGet("n").asNumber() > 0;
                    if (!seen)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                cancellation.cancel();
            });
            outcome = session.run("SELECT SLEEP(30) AS s", {}, &cancellation);
            canceller.join();
            const QString found = watch.stop();
            QVERIFY2(found.isEmpty(), qPrintable(found));
        }
        QVERIFY(seen);
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().kind, SessionFailure::Kind::Cancelled);
        QTRY_COMPARE_WITH_TIMEOUT(testdb::query(watcher, sleeping).GetRow()->FieldGet("n").asNumber(), 0.0, 3000);
    }

    // The real program, given input that never ends a line (< /dev/zero): each command
    // that reads a secret line says why it stops and ends with its status.
    void inputWithoutEndEndsTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString code = "La clave de acceso que lleg\u00f3 por la entrada est\u00e1ndar es demasiado larga";
        QTest::newRow("--hash-access-code") << QStringList{"--hash-access-code"} << 1 << code;
        QTest::newRow("--store-password")
            << QStringList{"--config", "CONFIG", "--store-password"} << 1
            << "La contrase\u00f1a que lleg\u00f3 por la entrada est\u00e1ndar es demasiado larga: se admiten "
               "hasta 1024 bytes";
        QTest::newRow("--export") << QStringList{"--config", "CONFIG", "--export", "planilla.xlsx", "--assay", "VIS"}
                                  << 3 << code;
    }
    void inputWithoutEndEndsTheProgram()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString config =
            writeFile("ensayos.ini", "ServerAddress=db.invalid\nServerPassword=p\nAccessCodeHash=$argon2id$v=19$m="
                                     "65536,t=2,p=1$c29tZXNhbHQ$aGFzaA\n");
        arguments.replaceInStrings(QRegularExpression("^CONFIG$"), config);
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.setStandardInputFile("/dev/zero");
        program.start(builtProgram(ENSAYOS_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(30000));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        QVERIFY2(errors.startsWith(message), qPrintable(errors));
        QVERIFY(!QFile::exists(dir.filePath("planilla.xlsx")));
    }

    // Of a line typed too long at a terminal nothing is left unread for the shell, which
    // would show it once the program ends.
    void aLineTypedTooLongLeavesNothingForTheShell()
    {
        int master = -1;
        int slave = -1;
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        const auto closeBoth = qScopeGuard([&] {
            ::close(master);
            ::close(slave);
        });
        QProcess program;
        program.setChildProcessModifier([slave] {
            for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
                ::dup2(slave, fd);
        });
        program.start(builtProgram(ENSAYOS_PROGRAM), {"--hash-access-code"});
        QVERIFY(program.waitForStarted());
        // Typed once it asks: hiding what is typed drops what came before.
        QByteArray shown;
        for (int i = 0; i < 100 && !shown.contains("Clave de acceso: "); ++i) {
            pollfd ready{master, POLLIN, 0};
            if (::poll(&ready, 1, 100) == 1) {
                char chunk[256];
                const ssize_t n = ::read(master, chunk, sizeof chunk);
                if (n > 0)
                    shown.append(chunk, n);
            }
        }
        QVERIFY2(shown.contains("Clave de acceso: "), shown.constData());
        const QByteArray typed = QByteArray(3 * kLongestAccessCodeLine, 'A') + "\nsiguiente\n";
        QCOMPARE(::write(master, typed.constData(), std::size_t(typed.size())), ssize_t(typed.size()));
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 1);

        // What the shell would read next.
        QVERIFY(::fcntl(slave, F_SETFL, O_NONBLOCK) == 0);
        char next[512];
        const ssize_t n = ::read(slave, next, sizeof next);
        const QByteArray left(next, n > 0 ? n : 0);
        QVERIFY2(!left.contains('A'), left.constData());
    }
};

QTEST_APPLESS_MAIN(TestSecretMemory)
#include "test_secretmemory.moc"
