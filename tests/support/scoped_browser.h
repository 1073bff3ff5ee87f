#pragma once

#include <QTemporaryDir>
#include <memory>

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

namespace zoda::test {

// The shared state holders as the screens read them: a browser state over its own main store
// in a temporary folder, the authentication state and the download manager. The scope owns
// the holders; they go when this goes.
struct ScopedBrowser {
    QTemporaryDir dir;
    DatabaseService database{dir.filePath(QStringLiteral("zoda_browser.db"))};
    FirestoreSyncService sync{AuthService::instance(), database};
    HistoryManager history{database, sync};
    ScriptInjector scripts{database, AuthService::instance()};
    DeviceIdService deviceId;

    ScopedBrowser() {
        const BrowserProvider::Services services{.database = &database,
                                                 .history = &history,
                                                 .scripts = &scripts,
                                                 .auth = &AuthService::instance(),
                                                 .sync = &sync,
                                                 .deviceId = &deviceId};
        AppScope::registerFactory<BrowserProvider>(
            [services] { return new BrowserProvider(services); });
        AppScope::registerFactory<AuthProvider>([] { return new AuthProvider(); });
        AppScope::registerFactory<DownloadManager>([] { return new DownloadManager(); });
    }
    ~ScopedBrowser() { AppScope::disposeAll(); }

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
