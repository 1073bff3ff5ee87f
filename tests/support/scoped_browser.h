#pragma once

#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "app/platform/app_scope.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/device_id_service.h"
#include "app/services/download_manager.h"
#include "app/services/firestore_sync_service.h"
#include "app/services/history_manager.h"
#include "app/services/script_injector.h"
#include "tests/support/await.h"
#include "tests/support/browser_fixture.h"

namespace zoda::test {

// The services a browser state drives, over a main store in a temporary folder.
struct BrowserServices {
    QTemporaryDir dir;
    DatabaseService database{dir.filePath(QStringLiteral("zoda_browser.db"))};
    FirestoreSyncService sync{AuthService::instance(), database};
    HistoryManager history{database, sync};
    ScriptInjector scripts{database, AuthService::instance()};
    DeviceIdService deviceId;
};

// The shared state holders as the screens read them: a browser state over its own services,
// the authentication state and the download manager. The holders go when this goes. The
// services stay until the process ends, as the application's own do: a visit still being
// recorded for a page that closed with the test finishes into its own store.
struct ScopedBrowser {
    std::shared_ptr<BrowserServices> services = std::make_shared<BrowserServices>();
    DatabaseService& database = services->database;
    HistoryManager& history = services->history;

    ScopedBrowser() {
        // Each scope starts as a first start: the states of earlier tests saved their tabs.
        forgetSavedSessions();
        const BrowserProvider::Services wired{.database = &services->database,
                                              .history = &services->history,
                                              .scripts = &services->scripts,
                                              .auth = &AuthService::instance(),
                                              .sync = &services->sync,
                                              .deviceId = &services->deviceId};
        AppScope::registerFactory<BrowserProvider>([wired] { return new BrowserProvider(wired); });
        AppScope::registerFactory<AuthProvider>([] { return new AuthProvider(); });
        AppScope::registerFactory<DownloadManager>([] { return new DownloadManager(); });
    }
    ~ScopedBrowser() {
        AppScope::disposeAll();
        static std::vector<std::shared_ptr<BrowserServices>> kept;
        kept.push_back(services);
    }

    ScopedBrowser(const ScopedBrowser&) = delete;
    ScopedBrowser& operator=(const ScopedBrowser&) = delete;

    BrowserProvider* browser() { return AppScope::read<BrowserProvider>(); }
    // The state after its start-up: one blank tab in each workspace, the history folder set.
    BrowserProvider* initialized() {
        BrowserProvider* state = browser();
        await(state->initialize());
        return state;
    }
};

}  // namespace zoda::test
