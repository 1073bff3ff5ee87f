#pragma once

#include <qcoro/qcorotask.h>

#include <QTemporaryDir>
#include <exception>
#include <optional>

#include "app/platform/shared_preferences.h"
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

// Removes every saved session from the process's preferences store. A browser state saves
// its tabs by itself a second after a change, so a test's tabs would otherwise come back in
// the start-up of a later test.
inline void forgetSavedSessions() {
    SharedPreferences* prefs = run(SharedPreferences::getInstance());
    const QStringList keys = prefs->getKeys();
    for (const QString& key : keys) {
        if (key.startsWith(QStringLiteral("browser_session_"))) run(prefs->remove(key));
    }
}

// A browser state over its own main store in a temporary folder, with its own service
// instances (the preferences store and the documents folder are the process's). It starts
// without saved sessions unless told to keep them.
struct BrowserFixture {
    explicit BrowserFixture(bool keepSavedSessions = false) {
        if (!keepSavedSessions) forgetSavedSessions();
    }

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
