#include "blockingcall.h"

#include "userinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <thread>

namespace {

class InputGate : public QObject {
public:
    explicit InputGate(const std::function<bool(QObject*)>& letThrough) : letThrough_(letThrough)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputGate() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return isUserInput(event->type()) && !(letThrough_ && letThrough_(watched));
    }

private:
    const std::function<bool(QObject*)>& letThrough_;
};

}  // namespace

void runKeepingWindowsAlive(const std::function<void()>& call, const std::function<bool(QObject*)>& letThrough)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        call();
        return;
    }
    QEventLoop loop;
    const InputGate gate(letThrough);
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
