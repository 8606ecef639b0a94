#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace bench {

// The longest time the GUI thread went without turning its event loop while this lives:
// a timer asks to run every 10 ms and notes the longest wait between two runs.
class GuiGap {
public:
    GuiGap()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
        clock_.start();
        timer_.start(10);
    }
    // Milliseconds, the wait up to now included.
    qint64 longest() const { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

}  // namespace bench
