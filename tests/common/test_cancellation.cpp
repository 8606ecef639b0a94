#include "common/cancellation.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

class TestCancellation : public QObject {
    Q_OBJECT
private slots:
    // Parts of one piece of work hook themselves in apart (a statement's kill, the wake of
    // its wait, a target that drops what it wrote): a cancel reaches every hook still
    // attached, and letting one go takes no other with it.
    void aCancelReachesEveryHookStillAttached_data()
    {
        QTest::addColumn<bool>("firstLetGo");
        QTest::addColumn<bool>("secondLetGo");
        QTest::addColumn<QString>("called");
        QTest::newRow("both attached") << false << false << "ab";
        QTest::newRow("the first let go") << true << false << "b";
        QTest::newRow("the second let go") << false << true << "a";
        QTest::newRow("both let go") << true << true << "";
    }
    void aCancelReachesEveryHookStillAttached()
    {
        QFETCH(bool, firstLetGo);
        QFETCH(bool, secondLetGo);
        QFETCH(QString, called);
        Cancellation cancellation;
        QString calls;
        std::optional<Cancellation::Hook> first = cancellation.attach([&] { calls += 'a'; });
        std::optional<Cancellation::Hook> second = cancellation.attach([&] { calls += 'b'; });
        if (firstLetGo)
            first.reset();
        if (secondLetGo)
            second.reset();
        cancellation.cancel();
        QCOMPARE(calls, called);
        QVERIFY(cancellation.cancelled());
    }

    // Work that hooks itself in after the cancel is told at once.
    void aHookAttachedAfterTheCancelRunsAtOnce()
    {
        Cancellation cancellation;
        cancellation.cancel();
        bool called = false;
        const Cancellation::Hook hook = cancellation.attach([&] { called = true; });
        QVERIFY(called);
    }

    // The work lets its hook go before what the hook uses goes: a cancel on another
    // thread that is running the hook meanwhile has ended it by then.
    void lettingGoWaitsForARunningHook()
    {
        Cancellation cancellation;
        std::atomic<bool> running = false;
        std::atomic<bool> ended = false;
        std::optional<Cancellation::Hook> hook = cancellation.attach([&] {
            running = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ended = true;
        });
        std::thread canceller([&] { cancellation.cancel(); });
        while (!running)
            std::this_thread::yield();
        hook.reset();
        QVERIFY(ended);
        canceller.join();
    }
};

QTEST_GUILESS_MAIN(TestCancellation)
#include "test_cancellation.moc"
