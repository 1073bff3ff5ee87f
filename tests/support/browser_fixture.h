#pragma once

#include <qcoro/qcorotask.h>

#include <QTemporaryDir>
#include <exception>
#include <optional>

#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/device_id_service.h"
#include "app/services/firestore_sync_service.h"
#include "app/services/history_manager.h"
#include "app/services/script_injector.h"

namespace zoda::test {

namespace detail {

template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* error) {
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr* error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

}  // namespace detail

// Runs task to its end in a local event loop and gives its value; what it throws is thrown
// here (QCoro::waitFor alone would wait forever on a task that throws).
template <typename T>
T run(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<T> value = QCoro::waitFor(detail::catching(std::move(task), &error));
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void run(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::catching(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

// A browser state over its own main store in a temporary folder, with its own service
// instances (the preferences store and the documents folder are the process's).
struct BrowserFixture {
    QTemporaryDir dir;
    DatabaseService database{dir.filePath(QStringLiteral("zoda_browser.db"))};
    FirestoreSyncService sync{AuthService::instance(), database};
    HistoryManager history{database, sync};
    ScriptInjector scripts{database, AuthService::instance()};
    DeviceIdService deviceId;
    BrowserProvider browser{BrowserProvider::Services{.database = &database,
                                                      .history = &history,
                                                      .scripts = &scripts,
                                                      .auth = &AuthService::instance(),
                                                      .sync = &sync,
                                                      .deviceId = &deviceId}};

    // The guest's id, as initialize will load it.
    QString guestId() { return run(deviceId.getDeviceId()); }
};

}  // namespace zoda::test
