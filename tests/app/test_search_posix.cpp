// The search's tests that need Linux: the server stopped and the stand-in run on this
// side, the memory and descriptors that /proc shows.

#include "core/sheet/exportsheet.h"
#include "sistemas/abm/planilla.h"
#include "tests/app/searchfixture.h"
#include "tests/app/searchtest.h"
#include "tests/support/scriptfile.h"
#include "tests/support/standinserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

// A figure of the process's memory in KiB, as the kernel tells it: VmRSS what is
// resident now, VmHWM the peak so far.
long memoryKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLong();
    return 0;
}
long peakMemoryKiB() { return memoryKiB("VmHWM"); }
long residentMemoryKiB() { return memoryKiB("VmRSS"); }

// The entries of the large result that bigAssay makes.
constexpr int kLargeRows = 400000;

}  // namespace

class TestSearchPosix : public SearchTest {
    Q_OBJECT

private slots:
    // A link that breaks, or a server that falls silent, is told as a lost connection,
    // never shown as a grid without entries; once the server is back, the next search
    // connects again and finds them.
    void aLostConnectionIsToldAndTheNextSearchRecovers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the rows stop coming halfway") << "cut";
        QTest::newRow("the server is gone") << "killed";
        QTest::newRow("the server falls silent") << "paused";
    }
    void aLostConnectionIsToldAndTheNextSearchRecovers()
    {
        QFETCH(QString, fault);
        const testdb::ServerSettings server = testdb::serverSettings();
        const QString dbFolder = QFileInfo(qEnvironmentVariable("ENSAYOS_TEST_DB_PIDFILE")).path();
        StandinServer standin;
        ConnectionOptions options;
        options.timeoutSeconds = 2;
        int rowsWhenBack = 3;
        if (fault == "cut") {
            standin.start({"--cut-after", "3"});
            options.port = standin.port();
            h.startOn("127.0.0.1", "x", "y", options);
            rowsWhenBack = 10;
        } else {
            options.port = server.port;
            h.startOn(server.host, server.user, server.password, options);
        }
        type(kAccessCode);
        setRange({2019, 5, 1}, {2019, 6, 6});
        combo("cb_ensayo")->setCurrentIndex(fault == "cut" ? 0 : kT1Row - 1);
        h.messages.clear();

        const pid_t pid = testdb::serverPid();
        if (fault == "killed")
            ::kill(pid, SIGKILL);
        else if (fault == "paused")
            ::kill(pid, SIGSTOP);
        QElapsedTimer clock;
        clock.start();
        buscar();
        const qint64 took = clock.elapsed();
        if (fault == "paused")
            ::kill(pid, SIGCONT);
        if (fault == "killed") {
            QProcess restart;
            restart.start("bash", {QStringLiteral(ENSAYOS_SOURCE_DIR "/scripts/db-start"), dbFolder});
            QVERIFY(restart.waitForFinished(120000));
            QCOMPARE(restart.exitCode(), 0);
            // Starting the server loads the schema afresh.
            QCOMPARE(testdb::loadFixture(kSearchFixture), QString());
        }
        QCOMPARE(h.messages.size(), 1);
        QVERIFY2(h.messages[0].startsWith(QStringLiteral("Se perdi\u00f3 la conexi\u00f3n con el servidor (")) &&
                     h.messages[0].endsWith(QStringLiteral("La pr\u00f3xima b\u00fasqueda volver\u00e1 a conectarse.")),
                 qPrintable(h.messages[0]));
        QCOMPARE(grid().itemCount(), 0);
        // Within the timeout, give or take the time to read the access code's hash.
        QVERIFY2(took < 1000 * options.timeoutSeconds + 1000, qPrintable(QString::number(took)));

        buscar();
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(grid().itemCount(), rowsWhenBack);
    }

    // The memory of a large result goes back to the system when the grid lets it go:
    // searches that alternate between a large result and a small one, each on whichever
    // thread of the pool, leave the program about where the first small one left it,
    // not holding the large results' memory again and again.
    void aLargeResultsMemoryGoesBackAfterIt()
    {
#ifdef __SANITIZE_THREAD__
        QSKIP("ThreadSanitizer's allocator and shadow memory make the resident size no measure of the program's");
#endif
        QCOMPARE(testdb::loadFixture(bigAssay(kLargeRows)), QString());
        const testdb::ServerSettings server = testdb::serverSettings();
        ConnectionOptions options;
        options.port = server.port;
        h.startOn(server.host, server.user, server.password, options);
        // The sort's temporary table stays in the server's memory: on disk it would lie in
        // the machine's /tmp, whose #sql files any MariaDB server starting there clears
        // away, and the search would fail.
        DbSession& session = h.state->OSERVER.session();
        testdb::query(session, "SET SESSION tmp_table_size = 536870912, max_heap_table_size = 536870912");
        QCOMPARE(testdb::query(session, "SELECT @@tmp_table_size AS size").GetRow()->FieldGet("size").asNumber(),
                 536870912.0);
        type(kAccessCode);
        setRange({2019, 5, 1}, {2019, 6, 6});
        // Picking another assay type runs its search.
        const auto searchOf = [&](int row, int rows) {
            if (combo("cb_ensayo")->currentIndex() == row - 1)
                buscar();
            else
                combo("cb_ensayo")->setCurrentIndex(row - 1);
            QCOMPARE(grid().itemCount(), rows);
        };
        searchOf(kT1Row, 3);
        const long before = residentMemoryKiB();
        long large = 0;
        for (int round = 0; round < 3; ++round) {
            searchOf(kBigRow, kLargeRows);
            large = std::max(large, residentMemoryKiB() - before);
            searchOf(kT1Row, 3);
        }
        const long kept = residentMemoryKiB() - before;
        QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join(" | ")));
        QVERIFY2(
            kept < large / 2,
            qPrintable(QStringLiteral("a large result took %1 KiB, and %2 KiB stayed after it").arg(large).arg(kept)));
    }

    // A reply that no real server gives for the search's statement is told as a broken
    // link, with what was wrong, and leaves the grid empty; none of them can make the
    // program hold more than a few megabytes (a field filled to a width of 4 GiB, a
    // text of 1 GiB).
    void aMalformedReplyIsTold_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a width no column has") << "wide-column"
                                               << "respuesta mal formada: column 'usuario' declares";
        QTest::newRow("a text of a gigabyte") << "huge-text"
                                              << "Lost connection";
        QTest::newRow("no rows at all") << "ok-instead-of-rows"
                                        << "respuesta mal formada: no rows come";
        QTest::newRow("a column missing") << "missing-column"
                                          << "respuesta mal formada: column 'medicion_3' is missing";
        QTest::newRow("a date sent as a number")
            << "date-as-integer"
            << "respuesta mal formada: column 'fecha' is not of the expected class";
    }
    void aMalformedReplyIsTold()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        StandinServer standin;
        standin.start({"--malformed", fault});
        ConnectionOptions options;
        options.port = standin.port();
        h.startOn("127.0.0.1", "x", "y", options);
        type(kAccessCode);
        h.messages.clear();
        const long peakBefore = peakMemoryKiB();
        buscar();
        const long grown = peakMemoryKiB() - peakBefore;
        QVERIFY2(h.messages.size() == 1, qPrintable(h.messages.join(" | ")));
        QVERIFY2(h.messages[0].startsWith(QStringLiteral("Se perdi\u00f3 la conexi\u00f3n con el servidor (")) &&
                     h.messages[0].contains(reason),
                 qPrintable(h.messages[0]));
        QCOMPARE(grid().itemCount(), 0);
        QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("the peak grew by %1 KiB").arg(grown)));
    }

    // The spreadsheet program outlives us: it must hold nothing of our session.
    void theViewerGetsNothingOfTheSession()
    {
        QTemporaryDir scratch;
        const DescriptorListingViewer viewer = writeDescriptorListingViewer(scratch.path());
        // The workbook goes among the user's documents: here, not the real user's.
        const QByteArray home = qgetenv("HOME");
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", scratch.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", scratch.filePath(".config").toLocal8Bit());
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            qputenv("XDG_CONFIG_HOME", configHome);
        });
        searchT1();
        h.state->settings.SpreadsheetCommand = viewer.command.toStdString();
        qobject_cast<QPushButton*>(h.form().control("bt_planilla"))->click();
        QCOMPARE(h.messages, QStringList());
        QTRY_VERIFY(QFileInfo(viewer.listing).size() > 0);
        QFile list(viewer.listing);
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QString fds = QString::fromUtf8(list.readAll());
        QVERIFY2(!fds.contains("socket:"), qPrintable(fds));
    }
};

QTEST_MAIN(TestSearchPosix)
#include "test_search_posix.moc"
