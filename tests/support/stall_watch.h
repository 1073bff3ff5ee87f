#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace zoda::test {

// The longest gap between two ticks of a fast timer on the UI thread, less its interval: how
// long the thread was kept from its events at most. A block counts from the first tick.
class StallWatch : public QObject {
public:
    static constexpr int kTickMs = 5;
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) longest_ = std::max(longest_, (now - last_) / 1e6 - kTickMs);
            last_ = now;
        });
        clock_.start();
        timer_.start(kTickMs);
    }
    double longestMs() const { return std::max(0.0, longest_); }
    bool ticked() const { return last_ >= 0; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    double longest_ = 0;
};

}  // namespace zoda::test
