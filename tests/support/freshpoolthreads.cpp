// Linked into every test of the ThreadSanitizer build. Qt's pool hands a job to a thread
// it keeps through its own futex-based mutex, which ThreadSanitizer, with Qt built
// without it, cannot see: every job after the first on a kept thread would be reported
// as racing with what the starting thread wrote before it. A thread of its own for
// every job makes the start a thread creation, which ThreadSanitizer sees.
#include <QThreadPool>

namespace {

const bool kFreshThreads = [] {
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    return true;
}();

}  // namespace
