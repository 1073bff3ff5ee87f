/*
 * Tests ScriptInjector's loading of cached scripts and FirestoreSyncService's calls when nobody is
 * signed in, each case on a fresh DatabaseService in a temporary folder. The injector reads the
 * cache only in initialize, which replaces its list with the user's enabled scripts; here those
 * are the guest's "anonymous" ones. A store that cannot be opened makes initialize throw and
 * leaves the list as it was. The sync calls must return without opening the database file.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/firestore_sync_service.h"
#include "app/services/script_injector.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using zoda::test::run;

namespace {

// Builds a cached script whose name and code carry its id, e.g. id 3 gives "Script 3" and
// "console.log(3);".
ExtensionModel script(qint64 id, bool enabled) {
    ExtensionModel model;
    model.id = id;
    model.name = QStringLiteral("Script %1").arg(id);
    model.jsCode = QStringLiteral("console.log(%1);").arg(id);
    model.isEnabled = enabled;
    return model;
}

}  // namespace

class TstScriptInjector : public QObject {
    Q_OBJECT

private slots:
    // A guest's scripts are filed under "anonymous" by the store; only enabled ones load.
    void initializeLoadsTheGuestsEnabledScripts() {
        QTemporaryDir dir;
        DatabaseService database(dir.filePath(QStringLiteral("zoda_browser.db")));
        run(database.cacheExtension(script(1, true), QStringLiteral("anonymous")));
        run(database.cacheExtension(script(2, false), QStringLiteral("anonymous")));
        run(database.cacheExtension(script(3, true), QStringLiteral("anonymous")));
        // Enabled but filed under another user id, so the guest's list must not contain it.
        run(database.cacheExtension(script(4, true), QStringLiteral("device_someone")));

        ScriptInjector injector(database, AuthService::instance());
        // Nothing is read before initialize.
        QVERIFY(injector.scripts().isEmpty());
        QCOMPARE(injector._currentUserId(), QStringLiteral("anonymous"));
        run(injector.initialize());
        QList<qint64> ids;
        for (const ExtensionModel& model : injector.scripts()) ids << model.id;
        // Sorted because the order of the list is not part of the check.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<qint64>{1, 3}));

        // Each initialize replaces the list with what the cache holds now.
        run(database.toggleExtension(1, false, QStringLiteral("anonymous")));
        // With 1 now disabled, only 3 is left.
        run(injector.initialize());
        QCOMPARE(injector.scripts().size(), 1);
        QCOMPARE(injector.scripts().at(0).id, 3);
    }

    void storeErrorReachesTheCallerAndKeepsTheList() {
        QTemporaryDir dir;
        DatabaseService good(dir.filePath(QStringLiteral("zoda_browser.db")));
        run(good.cacheExtension(script(1, true), QStringLiteral("anonymous")));
        ScriptInjector injector(good, AuthService::instance());
        run(injector.initialize());
        // A path whose folder cannot be made, so opening this store fails.
        DatabaseService broken(QStringLiteral("/proc/no-such-folder/zoda_browser.db"));
        ScriptInjector failing(broken, AuthService::instance());
        QVERIFY_THROWS_EXCEPTION(std::exception, run(failing.initialize()));
        QVERIFY(failing.scripts().isEmpty());
        // The other injector's list is not touched by the failure.
        QCOMPARE(injector.scripts().size(), 1);
    }

    // Nobody is signed in: the cloud calls end at their guest check.
    void cloudCallsDoNothingForAGuest() {
        QTemporaryDir dir;
        DatabaseService database(dir.filePath(QStringLiteral("zoda_browser.db")));
        FirestoreSyncService sync(AuthService::instance(), database);
        QVERIFY(!AuthService::instance().currentUser());
        QCOMPARE(AuthService::instance().currentUserIdOrAnonymous(), QStringLiteral("anonymous"));
        QVERIFY(!sync.isLoggedIn());
        QVERIFY(!sync._userId());
        // Each call must return without throwing.
        run(sync.syncAllToCloud());
        run(sync.restoreFromCloud());
        run(sync.syncHistoryEntry(HistoryModel{.url = QStringLiteral("https://a.test/")}));
        run(sync.syncBookmark(QStringLiteral("A"), QStringLiteral("https://a.test/"),
                              QStringLiteral("default")));
        run(sync.deleteBookmarkFromCloud(QStringLiteral("https://a.test/")));
        // Nothing was opened either.
        QVERIFY(!QFile::exists(database.path()));
    }
};

ZODA_TEST_MAIN(TstScriptInjector)
#include "tst_script_injector.moc"
