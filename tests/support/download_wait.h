#pragma once

#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <functional>

#include "app/services/download_manager.h"
#include "tests/support/await.h"

namespace zoda::test {

// Runs task to its end; the error it threw, if any.
template <typename T>
std::exception_ptr run(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Runs the event loop until condition holds after a change of the downloads (or already does).
inline bool waitFor(DownloadManager* manager, const std::function<bool()>& condition,
                    int safetyMs = 60000) {
    if (condition()) return true;
    QEventLoop loop;
    QObject::connect(manager, &ChangeNotifier::changed, &loop, [&] {
        if (condition()) loop.quit();
    });
    QTimer::singleShot(safetyMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

inline bool waitFor(DownloadManager& manager, const std::function<bool()>& condition,
                    int safetyMs = 60000) {
    return waitFor(&manager, condition, safetyMs);
}

}  // namespace zoda::test
