#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace zoda::test {

// Runs the event loop until condition holds or timeoutMs passes, asking every pollMs; says
// whether it held.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000,
                      int pollMs = 5) {
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || elapsed.elapsed() > timeoutMs) loop.quit();
    });
    poll.start(pollMs);
    loop.exec();
    return condition();
}

}  // namespace zoda::test
