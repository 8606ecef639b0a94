#include "sistemas/abm/formmain.h"
#include "sistemas/abm/startup.h"
#include "tests/app/childprocess.h"
#include "tests/app/formaccess.h"
#include "tests/app/searchfixture.h"
#include "tests/support/filecontent.h"
#include "tests/support/gridaccess.h"
#include "tests/support/loopbackbalancer.h"
#include "tests/support/testdb.h"
#include "ui/grid/gridensayos.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>

namespace {

// The cluster of three nodes that tests/support/galera-cluster started in the folder
// $ENSAYOS_TEST_CLUSTER, as its env file describes it.
struct Cluster {
    QString folder;
    std::map<QString, QString> env;
    std::vector<unsigned> ports;

    static Cluster read()
    {
        Cluster c;
        c.folder = qEnvironmentVariable("ENSAYOS_TEST_CLUSTER");
        c.env = exportsOf(c.folder + "/env");
        for (const QString& port : c.env["ENSAYOS_TEST_CLUSTER_PORTS"].split(' ', Qt::SkipEmptyParts))
            c.ports.push_back(port.toUInt());
        return c;
    }

    std::string user() const { return env.at("ENSAYOS_TEST_DB_USER").toStdString(); }
    std::string password() const { return env.at("ENSAYOS_TEST_DB_PASSWORD").toStdString(); }
    // Every node, in order, as ServerAddress lists them.
    std::string address() const
    {
        std::string list;
        for (const unsigned port : ports)
            list += (list.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(port);
        return list;
    }
    testdb::ServerSettings node(int n) const
    {
        testdb::ServerSettings s;
        s.host = "127.0.0.1";
        s.port = ports.at(static_cast<std::size_t>(n - 1));
        s.adminUser = env.at("ENSAYOS_TEST_DB_ADMIN_USER").toStdString();
        s.adminPassword = env.at("ENSAYOS_TEST_DB_ADMIN_PASSWORD").toStdString();
        return s;
    }
    pid_t pid(int n) const
    {
        QFile file(QStringLiteral("%1/node%2/mysqld.pid").arg(folder).arg(n));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }
    bool stopNode(int n) const
    {
        QProcess stop;
        stop.setProcessChannelMode(QProcess::ForwardedChannels);
        stop.start(QStringLiteral("bash"), {QStringLiteral(ENSAYOS_SOURCE_DIR "/tests/support/galera-cluster"),
                                            QStringLiteral("stop-node"), folder, QString::number(n)});
        return stop.waitForFinished(120000) && stop.exitCode() == 0;
    }
    // Killed outright, as a crash or a power cut takes it; returns once it is gone.
    bool killNode(int n) const
    {
        const pid_t server = pid(n);
        if (server <= 0 || ::kill(server, SIGKILL) != 0)
            return false;
        for (int i = 0; i < 1000; ++i) {
            QFile status(QStringLiteral("/proc/%1/status").arg(server));
            if (!status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ"))
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    // The id of a connection to node n, made and closed: the next one gets a higher id.
    unsigned long takeConnectionId(int n) const
    {
        const testdb::ServerSettings s = node(n);
        ConnectionOptions options;
        options.port = s.port;
        Outcome<DbSession, SessionFailure> admin = DbSession::connect(s.host, s.adminUser, s.adminPassword, options);
        if (!admin)
            return 0;
        const std::optional<ResultRow> row = testdb::query(*admin, "SELECT CONNECTION_ID() AS id").GetRow();
        return row ? static_cast<unsigned long>(row->FieldGet("id").asNumber()) : 0;
    }
    // How many connections the program's account holds on node n.
    int programConnections(int n) const
    {
        const testdb::ServerSettings s = node(n);
        ConnectionOptions options;
        options.port = s.port;
        Outcome<DbSession, SessionFailure> admin = DbSession::connect(s.host, s.adminUser, s.adminPassword, options);
        if (!admin)
            return -1;
        QueryResult result = testdb::query(*admin, "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                                                   "WHERE USER = '" +
                                                       user() + "'");
        const std::optional<ResultRow> row = result.GetRow();
        return row ? static_cast<int>(row->FieldGet("n").asNumber()) : -1;
    }
};

// The settings of the fixture, ServerAddress listing every node of the cluster.
StartupSettings clusterSettings()
{
    const Cluster cluster = Cluster::read();
    StartupSettings s = fixtureSettings();
    s.ServerAddress = cluster.address();
    s.ServerUser = cluster.user();
    s.ServerPassword = cluster.password();
    return s;
}

// Start-up as the program makes it; once the window is up it says how many assay types
// it holds, and ends with "Salir" when a line comes on its standard input.
const std::map<QString, Scenario> kScenarios = {
    {"start",
     [](const QStringList&) {
         whenWindowShown([] {
             FormMain& form = *findWindow("form_main");
             report(
                 QStringLiteral("window assays=%1").arg(qobject_cast<QComboBox*>(form.control("cb_ensayo"))->count()));
             std::getchar();
             qobject_cast<QPushButton*>(form.control("bt_salir"))->click();
         });
         MAIN(clusterSettings());
     }},
};

}  // namespace

// The program against a Galera cluster of three real nodes, ServerAddress listing them
// in order. The cases run in this order: a cancel behind a balancer in front of two
// nodes, then each case leaving one node fewer: the node in use killed between two
// searches, start-up with the first node gone, every node gone.
class TestCluster : public QObject {
    Q_OBJECT
    Cluster cluster_;
    SearchHarness h;

    QStringList gridRows()
    {
        const QAbstractItemModel* model = gridView(*h.form().grid())->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }
    void buscar() { qobject_cast<QPushButton*>(h.form().control("bt_buscar"))->click(); }
    void searchT1()
    {
        qobject_cast<QLineEdit*>(h.form().control("txt_clave"))->setText(kAccessCode);
        qobject_cast<QDateEdit*>(h.form().control("fechaDesde"))->setDate({2019, 5, 1});
        qobject_cast<QDateEdit*>(h.form().control("fechaHasta"))->setDate({2019, 6, 6});
        qobject_cast<QComboBox*>(h.form().control("cb_ensayo"))->setCurrentIndex(kT1Row - 1);
        buscar();
    }
    // The node and the connection id of a session's connection.
    static std::pair<unsigned, unsigned long> whereItRuns(DbSession& session)
    {
        const std::optional<ResultRow> row =
            testdb::query(session, "SELECT @@port AS port, CONNECTION_ID() AS id").GetRow();
        return row ? std::make_pair(static_cast<unsigned>(row->FieldGet("port").asNumber()),
                                    static_cast<unsigned long>(row->FieldGet("id").asNumber()))
                   : std::make_pair(0u, 0ul);
    }
    unsigned portInUse()
    {
        const std::optional<ResultRow> row =
            testdb::query(h.state->OSERVER.session(), "SELECT @@port AS port").GetRow();
        return row ? static_cast<unsigned>(row->FieldGet("port").asNumber()) : 0;
    }

private slots:
    void initTestCase()
    {
        cluster_ = Cluster::read();
        QVERIFY2(cluster_.ports.size() == 3,
                 "no cluster: run the test through ctest, which starts one with tests/support/galera-cluster");
        QCOMPARE(testdb::loadFixtureOn(cluster_.node(1), kSearchFixture), QString());
    }
    void cleanup() { h.stop(); }

    // Behind a balancer in front of two nodes, "Cancelar"'s short connection may land on
    // the other node, where the statement's connection id may be another computer's
    // connection of the same account: nothing of that one is ended. Landed on the
    // statement's own node, it ends the statement there; landed elsewhere, the step drops
    // its link instead.
    void aCancelBehindABalancerEndsOnlyItsOwnStatement_data()
    {
        QTest::addColumn<bool>("killLandsOnItsNode");
        QTest::newRow("the kill lands on the other node") << false;
        QTest::newRow("the kill lands on the statement's node") << true;
    }
    void aCancelBehindABalancerEndsOnlyItsOwnStatement()
    {
        QFETCH(bool, killLandsOnItsNode);
        // Every connection to the balancer goes to nodes 1 and 2 in turn.
        LoopbackBalancer balancer({cluster_.ports[0], cluster_.ports[1]});
        QVERIFY(balancer.port() != 0);
        ConnectionOptions throughBalancer;
        throughBalancer.port = balancer.port();

        // Another computer's connection on node 2 with the id that ours gets on node 1.
        DbSession ours;
        DbSession other;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const unsigned long first = cluster_.takeConnectionId(1);
            const unsigned long second = cluster_.takeConnectionId(2);
            for (unsigned long k = std::min(first, second); k < std::max(first, second); ++k)
                cluster_.takeConnectionId(first < second ? 1 : 2);
            ConnectionOptions direct;
            direct.port = cluster_.ports[1];
            Outcome<DbSession, SessionFailure> others =
                DbSession::connect("127.0.0.1", cluster_.user(), cluster_.password(), direct);
            QVERIFY2(others, testdb::why(others));
            Outcome<DbSession, SessionFailure> ourOwn =
                DbSession::connect("127.0.0.1", cluster_.user(), cluster_.password(), throughBalancer);
            QVERIFY2(ourOwn, testdb::why(ourOwn));
            other = std::move(*others);
            ours = std::move(*ourOwn);
            if (whereItRuns(ours).second == whereItRuns(other).second)
                break;
            balancer.setServers({cluster_.ports[0], cluster_.ports[1]});
        }
        const std::pair<unsigned, unsigned long> before = whereItRuns(ours);
        QCOMPARE(before.first, cluster_.ports[0]);
        QCOMPARE(whereItRuns(other), std::make_pair(cluster_.ports[1], before.second));
        // One connection more in between, and the kill's turn is node 1's.
        if (killLandsOnItsNode)
            QVERIFY(DbSession::connect("127.0.0.1", cluster_.user(), cluster_.password(), throughBalancer));

        Outcome<QueryResult, SessionFailure> othersOutcome = QueryResult();
        std::thread otherComputer([&] { othersOutcome = other.run("SELECT SLEEP(6) AS s", {}, nullptr); });
        Cancellation cancellation;
        QElapsedTimer clock;
        clock.start();
        Outcome<QueryResult, SessionFailure> outcome = QueryResult();
        {
            std::thread cancel([&cancellation] {
                QThread::msleep(700);
                cancellation.cancel();
            });
            outcome = ours.run("SELECT SLEEP(30) AS s", {}, &cancellation);
            cancel.join();
        }
        const qint64 took = clock.elapsed();
        otherComputer.join();
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().kind, SessionFailure::Kind::Cancelled);
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QVERIFY2(othersOutcome, othersOutcome ? "" : othersOutcome.error().text.c_str());
        QCOMPARE(othersOutcome->GetRow()->FieldGet("s"), FieldValue::number(0));
        // Ended on its server, the statement leaves the link; else the link was dropped.
        QCOMPARE(whereItRuns(ours) == before, killLandsOnItsNode);
        qInfo("the step ended %lld ms after it began", took);
    }

    // The next search sends its statements again over a new connection to the next
    // node: nothing was lost, so nothing is told, and the rows are the same.
    void theNodeInUseKilledBetweenTwoSearches()
    {
        h.startOn(cluster_.address(), cluster_.user(), cluster_.password(), {});
        QCOMPARE(portInUse(), cluster_.ports[0]);
        searchT1();
        const QStringList rows = gridRows();
        QCOMPARE(rows.size(), 3);

        QVERIFY(cluster_.killNode(1));
        QElapsedTimer clock;
        clock.start();
        buscar();
        const qint64 took = clock.elapsed();
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(gridRows(), rows);
        buscar();
        QCOMPARE(h.messages, QStringList());
        QCOMPARE(gridRows(), rows);
        QCOMPARE(portInUse(), cluster_.ports[1]);
        qInfo("the search after the kill took %lld ms, on node 2", took);
    }

    void withTheFirstNodeStoppedTheProgramStartsOnTheSecond()
    {
        QVERIFY(cluster_.stopNode(1));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {"--scenario", "start"});
        QVERIFY(child.waitForReadyRead(30000));
        const qint64 took = clock.elapsed();
        const QString shown = QString::fromUtf8(child.readLine()).trimmed();
        const int onSecond = cluster_.programConnections(2);
        const int onThird = cluster_.programConnections(3);
        child.write("\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(shown, QStringLiteral("window assays=3"));
        QCOMPARE(onSecond, 1);
        QCOMPARE(onThird, 0);
        qInfo("the window was up %lld ms after the program started, on node 2", took);
    }

    void everyNodeDownTheMessageListsThemAll()
    {
        QVERIFY(cluster_.stopNode(2));
        QVERIFY(cluster_.stopNode(3));
        QElapsedTimer clock;
        clock.start();
        const ChildRun run = runScenario("start");
        const qint64 took = clock.elapsed();
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.lines.size(), 2);
        QCOMPARE(run.lines[0], QStringLiteral("info||ERROR => No se puede conectar con servidor |no window"));
        // Every node of the list on a line of its own, with why it failed.
        QVERIFY2(run.lines[1].startsWith("info||ERROR;No connection to server\\n") &&
                     run.lines[1].endsWith("|no window"),
                 qPrintable(run.lines[1]));
        const QStringList reasons = run.lines[1].chopped(10).split("\\n").mid(1);
        QCOMPARE(reasons.size(), 3);
        for (const QString& reason : reasons)
            QVERIFY2(reason.contains(": Can't connect to server on"), qPrintable(reason));
        qInfo("the message came %lld ms after the program started", took);
    }
};

int main(int argc, char** argv)
{
    runScenarioIfAsked(argc, argv, kScenarios);
    QApplication app(argc, argv);
    TestCluster test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_cluster.moc"
