#include "tests/support/progresswatch.h"
#include "ui/inputgate.h"
#include "ui/longwork.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A window with a live button between controls that are not: what long work runs over.
struct Window {
    QWidget widget;
    QLineEdit* text = new QLineEdit(&widget);
    QPushButton* busy = new QPushButton(QStringLiteral("otro"), &widget);
    QPushButton* live = new QPushButton(QStringLiteral("vivo"), &widget);
    QLineEdit* after = new QLineEdit(&widget);
    int busyPressed = 0;
    int livePressed = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(text);
        layout->addWidget(busy);
        layout->addWidget(live);
        layout->addWidget(after);
        markLiveDuringWork(live);
        QObject::connect(busy, &QPushButton::clicked, [this] { ++busyPressed; });
        QObject::connect(live, &QPushButton::clicked, [this] { ++livePressed; });
        widget.resize(300, 200);
        widget.show();
    }
};

// The progress window of long work, when one is on screen.
QWidget* progressWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("form_progreso") && top->isVisible())
            return top;
    return nullptr;
}

}  // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    // Whatever ends the wait, the job has returned by then: nothing of the caller's frame
    // is used after run() gives it back, a cancelled job's last steps included.
    void theWaitEndsOnlyWhenTheJobHasReturned_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled") << true;
    }
    void theWaitEndsOnlyWhenTheJobHasReturned()
    {
        QFETCH(bool, cancel);
        Window window;
        int writtenAfterTheCancel = 0;
        bool returned = false;
        {
            // Made before run(), which does not come back until the job is over.
            const CancelAtProgress pressing;
            LongWork work(&window.widget);
            work.run([&](QPromise<int>&, Cancellation& cancellation) {
                // Uncancelled, the job takes about 12 x 10 ms; the cancelled case allows about 3
                // s, so that the cancel comes while it still loops.
                for (int i = 0; i < (cancel ? 300 : 12); ++i) {
                    if (cancellation.cancelled())
                        break;
                    sleepMs(10);
                }
                if (cancellation.cancelled()) {
                    // Keeps the job busy after it has seen the cancel. A run() that returned at
                    // once would leave writtenAfterTheCancel at 0 and fail the check below.
                    sleepMs(300);
                    writtenAfterTheCancel = 1;
                }
                returned = true;
            });
            QCOMPARE(pressing.pressed(), cancel);
            QCOMPARE(work.cancellation().cancelled(), cancel);
        }
        QVERIFY(returned);
        QCOMPARE(writtenAfterTheCancel, cancel ? 1 : 0);
    }

    // Results come to the GUI thread in their order; none that the job adds after
    // "Cancelar" arrives.
    void resultsArriveInOrderAndStopAtTheCancel()
    {
        Window window;
        QList<int> taken;
        // Atomic because the job counts in its own thread while the variable belongs to the test
        // function.
        std::atomic<int> addedAfterTheCancel = 0;
        const CancelAtProgress pressing;
        LongWork work(&window.widget);
        work.run<int>(
            [&](QPromise<int>& promise, Cancellation& cancellation) {
                for (int i = 0; i < 2000; ++i) {
                    // The job deliberately goes on after the cancel: the results it adds from here
                    // on are the ones that must not arrive.
                    if (cancellation.cancelled())
                        ++addedAfterTheCancel;
                    promise.addResult(i);
                    sleepMs(1);
                }
            },
            [&](const int& result) {
                QVERIFY(!work.cancellation().cancelled());
                taken << result;
            });
        QVERIFY(pressing.pressed());
        // Shows that the job did add results too late; without this the test could pass with
        // nothing to hold back.
        QVERIFY(addedAfterTheCancel > 0);
        QVERIFY(!taken.isEmpty());
        // Each value equals its position, so a lost, doubled or swapped result fails here.
        for (int i = 0; i < taken.size(); ++i)
            QCOMPARE(taken[i], i);
    }

    // Past a second the progress window tells what the job reported.
    void theProgressWindowShowsWhatTheJobReports()
    {
        Window window;
        QString text;
        int value = -1;
        LongWork work(&window.widget, QStringLiteral("empezando"));
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (QWidget* top = progressWindow()) {
                text = top->findChild<QLabel*>()->text();
                value = top->findChild<QProgressBar*>()->value();
            }
        });
        look.start(20);
        work.run([&](QPromise<int>& promise, Cancellation&) {
            promise.setProgressRange(0, 100);
            promise.setProgressValueAndText(40, QStringLiteral("cuarenta de cien"));
            sleepMs(1600);
        });
        QCOMPARE(text, QStringLiteral("cuarenta de cien"));
        QCOMPARE(value, 400);
    }

    // The progress window goes when the work ends, though its owner goes on (the search
    // still shows its rows, the export starts the spreadsheet program): no "Cancelar"
    // stays on screen for work that is over.
    void theProgressWindowGoesWhenTheWorkEnds()
    {
        Window window;
        bool shown = false;
        LongWork work(&window.widget);
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] { shown = shown || progressWindow(); });
        look.start(20);
        work.run([](QPromise<int>&, Cancellation&) { sleepMs(1300); });
        QVERIFY(shown);
        QCOMPARE(progressWindow(), nullptr);
    }

    // Runs without a parent window, and expects the exception with its own type rather than a
    // wrapped one.
    void anExceptionOfTheJobComesOutOfTheWait()
    {
        LongWork work;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 work.run([](QPromise<int>&, Cancellation&) { throw std::runtime_error("fallo"); }));
    }

    // While the job runs, input reaches the live controls alone: a click on another
    // button, Enter on it, typing in a box change nothing; the live button works, and
    // Tab and Shift+Tab reach it from either side, Shift+Tab as the window system sends
    // it (Backtab), so the keyboard can always get back to "Cancelar" or "Salir".
    void onlyLiveControlsTakeInputMeanwhile()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        window.text->setFocus();
        LongWork work(&window.widget);
        work.run([&](QPromise<int>&, Cancellation&) {
            QMetaObject::invokeMethod(window.text, [&] {
                QTest::keyClicks(window.text, QStringLiteral("abc"));
                QTest::mouseClick(window.busy, Qt::LeftButton);
                window.busy->setFocus();
                QTest::keyClick(window.busy, Qt::Key_Space);
                QTest::keyClick(window.busy, Qt::Key_Return);
                QTest::keyClick(window.busy, Qt::Key_Tab);
                QTest::mouseClick(window.live, Qt::LeftButton);
                window.after->setFocus();
                QTest::keyClick(window.after, Qt::Key_Backtab, Qt::ShiftModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            });
            sleepMs(500);
        });
        QCOMPARE(window.text->text(), QString());
        QCOMPARE(window.busyPressed, 0);
        QCOMPARE(window.livePressed, 2);
        QCOMPARE(QApplication::focusWidget(), window.live);
    }
};

QTEST_MAIN(TestLongWork)
#include "test_longwork.moc"
