#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "app/models/workspace_model.h"
#include "app/platform/clock.h"
#include "app/platform/paths.h"
#include "app/platform/sql_database.h"
#include "app/services/database_service.h"
#include "tests/support/await.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using sql::Rows;

namespace {

using zoda::test::await;

// Runs the task to completion and hands back the SqlException it threw, or nullopt when it
// succeeded or threw something of another type, so a test can assert on the SQL error alone.
template <typename T>
std::optional<sql::SqlException> failureOf(QCoro::Task<T> task) {
    try {
        // The task's value is discarded; only whether it throws matters here.
        await(std::move(task));
    } catch (const sql::SqlException& e) {
        // A copy is returned so the caller can still query isUniqueConstraintError or
        // isOpenFailedError after the handler ends.
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Writes a file with plain SQLite, as an earlier version of the program left it.
void writeWithSqlite(const QString& path, const QStringList& statements) {
    // Goes around DatabaseService on purpose, so the file holds exactly the listed statements and
    // no layout or upgrade step of the service.
    sqlite3* db = nullptr;
    // QCOMPARE returns from this void helper on failure; the calling test still records the
    // failure, but it keeps running afterwards.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString& statement : statements) {
        char* error = nullptr;
        // The error out-parameter receives a message that SQLite allocates; it stays null on
        // success.
        const int rc = sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error);
        // The failing statement is printed with SQLite's message before the comparison fails, so a
        // broken legacy script is easy to find.
        if (rc != SQLITE_OK) qWarning() << statement << error;
        // Freed on every pass, because sqlite3_free accepts a null pointer as a no-op.
        sqlite3_free(error);
        QCOMPARE(rc, SQLITE_OK);
    }
    sqlite3_close(db);
}

// The layout of the first version: no user ids, workspaces keyed by id.
QStringList version1() {
    return {
        QStringLiteral(
            "CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, favicon_url TEXT, screenshot_path TEXT, "
            "workspace_id TEXT DEFAULT 'default', visited_at TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, favicon_url TEXT, workspace_id TEXT DEFAULT 'default', "
            "position INTEGER DEFAULT 0, created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE extensions_cache (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "description TEXT, icon_url TEXT, js_code TEXT, category TEXT, "
                       "downloads INTEGER DEFAULT 0, version TEXT, is_enabled INTEGER DEFAULT 0, "
                       "cached_at TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE workspaces (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
            "icon_code INTEGER NOT NULL, color INTEGER NOT NULL, is_default INTEGER DEFAULT 0, "
            "created_at TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE speed_dial (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, icon_url TEXT, position INTEGER DEFAULT 0, "
            "visit_count INTEGER DEFAULT 0, last_visited TEXT)"),
        QStringLiteral(
            "CREATE TABLE saved_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, html_path TEXT NOT NULL, screenshot_path TEXT, "
            "saved_at TEXT NOT NULL)"),
        QStringLiteral("INSERT INTO history (url, title, visited_at) VALUES "
                       "('https://old.example', 'Old', '2020-01-01T10:00:00.000')"),
        QStringLiteral("INSERT INTO workspaces VALUES ('default', 'General', 57965, 4278255523, 1, "
                       "'2020-01-01T09:00:00.000')"),
        QStringLiteral("INSERT INTO workspaces VALUES ('study', 'Study', 58657, 4283222512, 0, "
                       "'2020-01-01T09:00:01.000')"),
        QStringLiteral("INSERT INTO bookmarks (url, title, created_at) VALUES "
                       "('https://b.example', 'B', '2020-01-01T10:00:00.000')"),
        QStringLiteral("PRAGMA user_version = 1"),
    };
}

// The second version added pages of workspaces, unique per URL and workspace.
QStringList version2() {
    // Starts from the version-1 script so the file keeps those tables and rows.
    QStringList statements = version1();
    statements.removeLast();
    statements << QStringLiteral(
                      "CREATE TABLE workspace_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                      "url TEXT NOT NULL, title TEXT NOT NULL, favicon_url TEXT, "
                      "workspace_id TEXT NOT NULL, created_at TEXT NOT NULL, "
                      "UNIQUE (url, workspace_id))")
               << QStringLiteral(
                      "CREATE INDEX idx_workspace_pages ON workspace_pages(workspace_id)")
               << QStringLiteral(
                      "INSERT INTO workspace_pages (url, title, workspace_id, created_at) VALUES "
                      "('https://p.example', 'P', 'default', '2020-01-02T10:00:00.000')")
               << QStringLiteral("PRAGMA user_version = 2");
    // The result still holds the version-1 rows plus one workspace page with id 1, which
    // upgradeFromVersion2 reads back.
    return statements;
}

// The third version: user ids everywhere and AI messages; its workspaces had no key, so one
// (id, user) pair could be stored more than once.
QStringList version3() {
    // One column definition shared by every table; its default is what rows inserted without a
    // user end up owning.
    const QString user = QStringLiteral("user_id TEXT NOT NULL DEFAULT 'anonymous'");
    // user_id comes last in most tables here, unlike the fresh layout. The five workspace rows
    // include two exact copies of (default, u1) and two of (study, u1), so a correct upgrade
    // leaves three: (default, u1), (study, u1) and (default, u2). The two history indexes on user
    // and visit time and on user and URL are absent and must be added by the upgrade.
    return {
        QStringLiteral(
            "CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, favicon_url TEXT, screenshot_path TEXT, "
            "workspace_id TEXT DEFAULT 'default', visited_at TEXT NOT NULL, %1)")
            .arg(user),
        QStringLiteral(
            "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, favicon_url TEXT, workspace_id TEXT DEFAULT 'default', "
            "position INTEGER DEFAULT 0, created_at TEXT NOT NULL, %1)")
            .arg(user),
        QStringLiteral("CREATE TABLE extensions_cache (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "description TEXT, icon_url TEXT, js_code TEXT, category TEXT, "
                       "downloads INTEGER DEFAULT 0, version TEXT, is_enabled INTEGER DEFAULT 0, "
                       "cached_at TEXT NOT NULL, %1)")
            .arg(user),
        QStringLiteral(
            "CREATE TABLE workspaces (id TEXT NOT NULL, name TEXT NOT NULL, "
            "icon_code INTEGER NOT NULL, color INTEGER NOT NULL, is_default INTEGER DEFAULT 0, "
            "created_at TEXT NOT NULL, %1)")
            .arg(user),
        QStringLiteral(
            "CREATE TABLE speed_dial (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, icon_url TEXT, position INTEGER DEFAULT 0, "
            "visit_count INTEGER DEFAULT 0, last_visited TEXT, %1)")
            .arg(user),
        QStringLiteral(
            "CREATE TABLE saved_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL, "
            "title TEXT NOT NULL, html_path TEXT NOT NULL, screenshot_path TEXT, "
            "saved_at TEXT NOT NULL, %1)")
            .arg(user),
        QStringLiteral("CREATE TABLE workspace_pages (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "url TEXT NOT NULL, title TEXT NOT NULL, favicon_url TEXT, "
                       "workspace_id TEXT NOT NULL, created_at TEXT NOT NULL, %1, "
                       "UNIQUE (url, workspace_id, user_id))")
            .arg(user),
        QStringLiteral(
            "CREATE TABLE ai_chat_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, %1, "
            "content TEXT NOT NULL, is_user INTEGER NOT NULL, is_error INTEGER DEFAULT 0, "
            "created_at TEXT NOT NULL)")
            .arg(user),
        QStringLiteral("CREATE INDEX idx_workspace_pages ON workspace_pages(workspace_id)"),
        QStringLiteral("CREATE INDEX idx_history_user ON history(user_id)"),
        QStringLiteral("CREATE INDEX idx_bookmarks_user ON bookmarks(user_id)"),
        QStringLiteral("CREATE INDEX idx_extensions_user ON extensions_cache(user_id)"),
        QStringLiteral("CREATE INDEX idx_workspaces_user ON workspaces(user_id)"),
        QStringLiteral("CREATE INDEX idx_speed_dial_user ON speed_dial(user_id)"),
        QStringLiteral("CREATE INDEX idx_saved_pages_user ON saved_pages(user_id)"),
        QStringLiteral("CREATE INDEX idx_workspace_pages_user ON workspace_pages(user_id)"),
        QStringLiteral("CREATE INDEX idx_ai_messages_user ON ai_chat_messages(user_id)"),
        QStringLiteral("INSERT INTO workspaces VALUES ('default', 'General', 57965, 4278255523, 1, "
                       "'2020-01-01T09:00:00.000', 'u1')"),
        QStringLiteral("INSERT INTO workspaces VALUES ('default', 'General', 57965, 4278255523, 1, "
                       "'2020-01-01T09:00:00.000', 'u1')"),
        QStringLiteral("INSERT INTO workspaces VALUES ('default', 'General', 57965, 4278255523, 1, "
                       "'2020-01-01T09:00:00.000', 'u2')"),
        QStringLiteral("INSERT INTO workspaces VALUES ('study', 'Study', 58657, 4283222512, 0, "
                       "'2020-01-01T09:00:01.000', 'u1')"),
        QStringLiteral("INSERT INTO workspaces VALUES ('study', 'Study', 58657, 4283222512, 0, "
                       "'2020-01-01T09:00:01.000', 'u1')"),
        QStringLiteral("INSERT INTO history (url, title, visited_at, user_id) VALUES "
                       "('https://kept.example', 'Kept', '2021-01-01T10:00:00.000', 'u1')"),
        QStringLiteral("PRAGMA user_version = 3"),
    };
}

// Lists a table's column names in declaration order, so comparisons check order as well as
// membership.
QStringList columnsOf(sql::Database& db, const QString& table) {
    QStringList names;
    const Rows rows = await(
        db.rawQuery(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}));
    for (const auto& row : rows) names << row.value(QStringLiteral("name")).toString();
    return names;
}

// Returns the primary-key columns in key order; pk is 0 for columns outside the key and the
// 1-based key position otherwise, so a composite key (id, user_id) comes back as those two names
// in that order.
QStringList keyOf(sql::Database& db, const QString& table) {
    QStringList names;
    const Rows rows = await(db.rawQuery(
        QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table}));
    for (const auto& row : rows) names << row.value(QStringLiteral("name")).toString();
    return names;
}

// Collects the names of the store's named indexes; the automatic indexes SQLite creates for UNIQUE
// and PRIMARY KEY constraints are named sqlite_autoindex_... and so fall outside the pattern.
QSet<QString> indexesOf(sql::Database& db) {
    QSet<QString> names;
    const Rows rows = await(db.rawQuery(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'")));
    for (const auto& row : rows) names.insert(row.value(QStringLiteral("name")).toString());
    return names;
}

// The eleven indexes an upgraded file must end with. A freshly created file has three more, added
// in aNewFileHasTheFullLayout.
QSet<QString> userIndexes() {
    return {QStringLiteral("idx_history_user"),         QStringLiteral("idx_bookmarks_user"),
            QStringLiteral("idx_extensions_user"),      QStringLiteral("idx_workspaces_user"),
            QStringLiteral("idx_speed_dial_user"),      QStringLiteral("idx_saved_pages_user"),
            QStringLiteral("idx_workspace_pages_user"), QStringLiteral("idx_ai_messages_user"),
            QStringLiteral("idx_workspace_pages"),      QStringLiteral("idx_history_user_visited"),
            QStringLiteral("idx_history_user_url")};
}

// Returns the first value of the first row; meant for single-column queries such as count(*),
// which always yield exactly one row, so first() never sees an empty result there.
qint64 count(sql::Database& db, const QString& sqlText, const QVariantList& args = {}) {
    return await(db.rawQuery(sqlText, args)).first().first().toLongLong();
}

HistoryModel visit(const QString& url, const QDateTime& at,
                   const QString& workspace = QStringLiteral("default")) {
    return HistoryModel{.url = url, .title = url.mid(8), .workspaceId = workspace, .visitedAt = at};
}

// The fixed local time that init installs as the clock's now.
QDateTime base() {
    return QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime);
}

}  // namespace

// The main store over real files, new and left by earlier versions.
class DatabaseServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir mDir;
    // Bumped before use by freshPath, so the first file is store1.db, the next store2.db, and no
    // two tests in a run share a file.
    int mCount = 0;

    // Files live in mDir, so they disappear with the QTemporaryDir when the test object is
    // destroyed.
    QString freshPath() { return mDir.filePath(QStringLiteral("store%1.db").arg(++mCount)); }

private slots:
    // Pins the clock so every created_at, last_visited and visitedAt written by the store is known
    // in advance.
    void init() { Clock::setNow(base()); }
    // Undoes the pinning, so one test's advances do not leak into the next.
    void cleanup() { Clock::reset(); }

    // The only slot that touches the shared singleton rather than a store of its own.
    void theProcessStoreLivesInTheDocumentsFolder() {
        QCOMPARE(DatabaseService::databasePath(),
                 QDir(paths::documentsDirectory()).filePath(QStringLiteral("zoda_browser.db")));
        // instance() hands out one object; comparing addresses proves repeated calls do not build
        // new stores.
        QCOMPARE(&DatabaseService::instance(), &DatabaseService::instance());
        QCOMPARE(DatabaseService::instance().path(), DatabaseService::databasePath());
        // The anonymous user ends up with five workspaces, the default set.
        QCOMPARE(
            await(DatabaseService::instance().getWorkspaces(QStringLiteral("anonymous"))).size(),
            5);
        // The file exists once the store has been used.
        QVERIFY(QFile::exists(DatabaseService::databasePath()));
    }

    void aNewFileHasTheFullLayout() {
        // A brand-new path, so the service has to create every table itself.
        DatabaseService store(freshPath());
        auto db = await(store.database());
        // The newly created file is stamped with the current layout version, so no upgrade step
        // will run on it later.
        QCOMPARE(await(db->getVersion()), DatabaseService::kVersion);
        // In a fresh file user_id is the second column of every table, unlike files that gained it
        // by upgrade.
        QCOMPARE(columnsOf(*db, QStringLiteral("history")),
                 QStringList({"id", "user_id", "url", "title", "favicon_url", "screenshot_path",
                              "workspace_id", "visited_at"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("bookmarks")),
                 QStringList({"id", "user_id", "url", "title", "favicon_url", "workspace_id",
                              "position", "created_at"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("extensions_cache")),
                 QStringList({"id", "user_id", "name", "description", "icon_url", "js_code",
                              "category", "downloads", "version", "is_enabled", "cached_at"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("workspaces")),
                 QStringList(
                     {"id", "user_id", "name", "icon_code", "color", "is_default", "created_at"}));
        // Workspaces are keyed by the pair, so the same workspace id can exist once per user.
        QCOMPARE(keyOf(*db, QStringLiteral("workspaces")), QStringList({"id", "user_id"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("speed_dial")),
                 QStringList({"id", "user_id", "url", "title", "icon_url", "position",
                              "visit_count", "last_visited"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("saved_pages")),
                 QStringList({"id", "user_id", "url", "title", "html_path", "screenshot_path",
                              "saved_at"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("workspace_pages")),
                 QStringList({"id", "user_id", "url", "title", "favicon_url", "workspace_id",
                              "created_at"}));
        QCOMPARE(columnsOf(*db, QStringLiteral("ai_chat_messages")),
                 QStringList({"id", "user_id", "content", "is_user", "is_error", "created_at"}));
        // A fresh file has the eleven upgrade indexes plus three made only at creation.
        QSet<QString> all = userIndexes();
        all << QStringLiteral("idx_history_workspace") << QStringLiteral("idx_history_visited")
            << QStringLiteral("idx_bookmarks_workspace");
        QCOMPARE(indexesOf(*db), all);
        // The AI table gets its image column on first use.
        await(store.ensureAiChatTable());
        // Checked after the first call, which adds the column to a table that lacked it.
        QVERIFY(columnsOf(*db, QStringLiteral("ai_chat_messages"))
                    .contains(QStringLiteral("image_url")));
        await(store.ensureAiChatTable());  // and again: the existing column is not an error
    }

    // Seeding happens on the first read for a user who has no workspaces yet.
    void aNewUserGetsTheFiveDefaultsOnce() {
        DatabaseService store(freshPath());
        const QList<WorkspaceModel> first = await(store.getWorkspaces(QStringLiteral("u1")));
        QStringList ids;
        for (const auto& w : first) ids << w.id;
        // The defaults come back in this fixed order, with "default" first.
        QCOMPARE(ids, QStringList({"default", "study", "coding", "entertainment", "work"}));
        QVERIFY(first.first().isDefault);
        QCOMPARE(first.first().name, QStringLiteral("General"));
        // The colour is compared as its packed ARGB value.
        QCOMPARE(first.first().color.rgba(), 0xFF00FFA3u);
        // The globe and code icons are not read back; the table's icons are.
        QCOMPARE(first.at(0).icon, Icons::folder);
        QCOMPARE(first.at(1).icon, Icons::school);
        QCOMPARE(first.at(2).icon, Icons::folder);
        QCOMPARE(first.at(3).icon, Icons::movie);
        QCOMPARE(first.at(4).icon, Icons::work);

        // Moving the clock makes any re-seeding visible as new rows; the count staying at 5 shows
        // none happened.
        Clock::advance(1000);
        const QList<WorkspaceModel> second = await(store.getWorkspaces(QStringLiteral("u1")));
        QCOMPARE(second.size(), 5);
        auto db = await(store.database());
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM workspaces")), 5);
        // Another user gets a set of their own.
        QCOMPARE(await(store.getWorkspaces(QStringLiteral("u2"))).size(), 5);
        // Ten rows after two users, with exactly one default workspace each.
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM workspaces")), 10);
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM workspaces WHERE is_default = 1")),
                 2);
    }

    // Both calls are made before either is awaited, so their first-use checks may overlap; the
    // table still ends up with a single set of five rows.
    void overlappingFirstCallsSeedOnce() {
        DatabaseService store(freshPath());
        auto a = store.getWorkspaces(QStringLiteral("u1"));
        auto b = store.getWorkspaces(QStringLiteral("u1"));
        // Each caller still sees the full set, whichever one did the seeding.
        QCOMPARE(await(std::move(a)).size(), 5);
        QCOMPARE(await(std::move(b)).size(), 5);
        QCOMPARE(count(*await(store.database()), QStringLiteral("SELECT count(*) FROM workspaces")),
                 5);
    }

    // Two separate service objects on one path.
    void overlappingFirstUsesShareTheConnection() {
        const QString path = freshPath();
        DatabaseService one(path);
        DatabaseService two(path);
        auto a = one.database();
        auto b = two.database();
        // Equal raw pointers show both services were handed the same connection object for that
        // path.
        QCOMPARE(await(std::move(a)).get(), await(std::move(b)).get());
    }

    // A version-1 file has no user columns and keys workspaces by id alone.
    void upgradeFromVersion1() {
        const QString path = freshPath();
        writeWithSqlite(path, version1());
        DatabaseService store(path);
        auto db = await(store.database());
        // Reaching kVersion means every upgrade step from 1 onward ran.
        QCOMPARE(await(db->getVersion()), DatabaseService::kVersion);
        // Existing rows belong to anonymous.
        QCOMPARE(
            count(*db, QStringLiteral("SELECT count(*) FROM history WHERE user_id = 'anonymous'")),
            1);
        QCOMPARE(await(store.getAllHistory(10, QStringLiteral("anonymous"))).first().title,
                 QStringLiteral("Old"));
        const QList<WorkspaceModel> workspaces =
            await(store.getWorkspaces(QStringLiteral("anonymous")));
        // Only the two stored workspaces, not five: a user who already has rows gets no defaults.
        QCOMPARE(workspaces.size(), 2);
        QCOMPARE(workspaces.first().id, QStringLiteral("default"));
        // The study workspace's stored icon is read back as the school icon.
        QCOMPARE(workspaces.at(1).icon, Icons::school);
        QCOMPARE(await(store.getBookmarks(QStringLiteral("anonymous"))).size(), 1);
        // The single-column key of version 1 has been rebuilt into the composite (id, user_id)
        // key.
        QCOMPARE(keyOf(*db, QStringLiteral("workspaces")), QStringList({"id", "user_id"}));
        for (const QString& table :
             {QStringLiteral("history"), QStringLiteral("bookmarks"),
              QStringLiteral("extensions_cache"), QStringLiteral("speed_dial"),
              QStringLiteral("saved_pages"), QStringLiteral("workspace_pages"),
              QStringLiteral("ai_chat_messages")}) {
            // The table name is printed on failure, so the message says which table lacks the
            // column.
            QVERIFY2(columnsOf(*db, table).contains(QStringLiteral("user_id")), qPrintable(table));
        }
        // Only the creation step makes these three; the history indexes come with the upgrade.
        QCOMPARE(indexesOf(*db), userIndexes());
        // Checks that the rebuilt workspace_pages constraint includes the user.
        checkPagesAreKeptPerUser(store);
    }

    // A version-2 file already has workspace_pages, but its uniqueness is per URL and workspace
    // only.
    void upgradeFromVersion2() {
        const QString path = freshPath();
        writeWithSqlite(path, version2());
        DatabaseService store(path);
        auto db = await(store.database());
        QCOMPARE(await(db->getVersion()), DatabaseService::kVersion);
        const Rows pages =
            await(store.getWorkspacePages(QStringLiteral("default"), QStringLiteral("anonymous")));
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().value(QStringLiteral("title")).toString(), QStringLiteral("P"));
        // The page keeps its original id 1 through the upgrade.
        QCOMPARE(pages.first().value(QStringLiteral("id")).toLongLong(), 1);
        // Same index set as an upgrade from version 1, so both paths converge.
        QCOMPARE(indexesOf(*db), userIndexes());
        // Two stored workspaces again, so no defaults are added.
        QCOMPARE(await(store.getWorkspaces(QStringLiteral("anonymous"))).size(), 2);
        checkPagesAreKeptPerUser(store);
        // Ids go on from where they were.
        QVERIFY(await(store.addWorkspacePage(
                    QStringLiteral("Q"), QStringLiteral("https://q.example"),
                    QStringLiteral("anonymous"), QStringLiteral("default"))) > 1);
    }

    // The whole upgrade and its version are one transaction: a step that fails (as a crash
    // would) leaves the old file as it was. Such a file is moved aside, kept, and a new store
    // takes its place.
    void aFailedUpgradeKeepsTheOldFileAside() {
        // The file is laid out as version 1 but will not upgrade.
        const QString path = freshPath();
        QStringList statements = version1();
        statements.insert(statements.size() - 1, QStringLiteral("CREATE TABLE workspaces_old (x)"));
        writeWithSqlite(path, statements);
        DatabaseService store(path);
        // Capture starts just before the first use, because the move-aside message is written
        // while database() opens and upgrades the file.
        test::StderrCapture log;
        auto db = await(store.database());
        // Restored before any assertion, so test failures print to the real stderr again.
        log.restore();
        // The replacement file is brand new and already at the current version.
        QCOMPARE(await(db->getVersion()), DatabaseService::kVersion);
        // The new store is empty; the old history row stays behind in the moved file.
        QCOMPARE(await(store.getAllHistory(10, QStringLiteral("anonymous"))).size(), 0);

        // The moved file keeps the original name with a ".corrupt-" suffix; exactly one such file
        // must exist.
        const QStringList aside =
            QDir(mDir.path())
                .entryList({QFileInfo(path).fileName() + QStringLiteral(".corrupt-*")},
                           QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString kept = mDir.filePath(aside.first());
        QVERIFY(
            log.contains(QStringLiteral("[DatabaseService] Unusable database moved to ") + kept));
        // recoveryNotice names both the original path and where the unusable file now lives.
        QVERIFY(store.recoveryNotice().contains(path));
        QVERIFY(store.recoveryNotice().contains(kept));
        // Opened directly, the kept file is still version 1 with no user column and its one
        // history row: the failed upgrade left no partial change behind.
        auto old = await(sql::openDatabase(kept));
        QCOMPARE(await(old->getVersion()), 1);
        QVERIFY(!columnsOf(*old, QStringLiteral("history")).contains(QStringLiteral("user_id")));
        QCOMPARE(count(*old, QStringLiteral("SELECT count(*) FROM history")), 1);
        // Closes the extra connection opened on the kept file.
        await(old->close());
    }

    // A version-3 file whose workspaces have no key and hold duplicate (id, user) pairs.
    void upgradeFromVersion3CollapsesDuplicateWorkspaces() {
        const QString path = freshPath();
        writeWithSqlite(path, version3());
        DatabaseService store(path);
        auto db = await(store.database());
        QCOMPARE(await(db->getVersion()), DatabaseService::kVersion);
        // Five rows collapse to three, one per distinct (id, user_id) pair.
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM workspaces")), 3);
        QCOMPARE(keyOf(*db, QStringLiteral("workspaces")), QStringList({"id", "user_id"}));
        // The rebuilt workspaces table uses the fresh layout's column order, with user_id second.
        QCOMPARE(columnsOf(*db, QStringLiteral("workspaces")),
                 QStringList(
                     {"id", "user_id", "name", "icon_code", "color", "is_default", "created_at"}));
        const QList<WorkspaceModel> u1 = await(store.getWorkspaces(QStringLiteral("u1")));
        // u1 keeps default and study; u2 keeps only default.
        QCOMPARE(u1.size(), 2);
        QCOMPARE(u1.first().id, QStringLiteral("default"));
        QVERIFY(u1.first().isDefault);
        QCOMPARE(await(store.getWorkspaces(QStringLiteral("u2"))).size(), 1);
        QVERIFY(indexesOf(*db).contains(QStringLiteral("idx_workspaces_user")));
        // Rows in other tables survive the workspaces rebuild.
        QCOMPARE(await(store.getAllHistory(10, QStringLiteral("u1"))).size(), 1);
        // The key holds from now on.
        const auto error = failureOf(
            db->rawInsert(QStringLiteral("INSERT INTO workspaces VALUES ('study', 'u1', 'Again', "
                                         "1, 1, 0, '2024-01-01T00:00:00.000')")));
        QVERIFY(error && error->isUniqueConstraintError());
    }

    // A version-4 file already has every table in its final shape, so only the index step applies.
    void historyQueriesReadFromIndexes() {
        // A version-4 file: the upgrade adds the indexes and changes no table.
        const QString path = freshPath();
        QStringList v4 = version3();
        v4.removeLast();
        v4 << QStringLiteral("PRAGMA user_version = 4");
        writeWithSqlite(path, v4);
        DatabaseService store(path);
        auto db = await(store.database());
        // user_id is still last, so the history table was left as it was and not rebuilt.
        QCOMPARE(columnsOf(*db, QStringLiteral("history")),
                 QStringList({"id", "url", "title", "favicon_url", "screenshot_path",
                              "workspace_id", "visited_at", "user_id"}));
        QVERIFY(indexesOf(*db).contains(QStringLiteral("idx_history_user_url")));
        QCOMPARE(await(store.getAllHistory(10, QStringLiteral("u1"))).size(), 1);

        // Neither the newest-first walk nor the newest visit of each URL sorts the history.
        const Rows plan = await(db->rawQuery(
            QStringLiteral("EXPLAIN QUERY PLAN ") + DatabaseService::latestVisitsQuery(),
            {QStringLiteral("u1"), 200}));
        QStringList steps;
        for (const auto& row : plan) steps << row.value(QStringLiteral("detail")).toString();
        // One plan step per line, so a failure message shows the whole plan.
        const QString text = steps.join(u'\n');
        // SQLite reports a TEMP B-TREE step when it must sort or group rows itself; its absence
        // means the rows come straight out of index order.
        QVERIFY2(!text.contains(QStringLiteral("TEMP B-TREE")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("idx_history_user_visited")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("idx_history_user_url")), qPrintable(text));

        // The file keeps a write-ahead log.
        QCOMPARE(await(db->rawQuery(QStringLiteral("PRAGMA journal_mode")))
                     .first()
                     .value(QStringLiteral("journal_mode"))
                     .toString(),
                 QStringLiteral("wal"));
        // SQLite reports synchronous as a number; 1 is NORMAL.
        QCOMPARE(await(db->rawQuery(QStringLiteral("PRAGMA synchronous")))
                     .first()
                     .value(QStringLiteral("synchronous"))
                     .toInt(),
                 1);
    }

    // A file with the right name but contents SQLite cannot read.
    void aNonDatabaseFileIsMovedAside() {
        const QString path = freshPath();
        // 2048 bytes of 'z', with no SQLite header.
        const QByteArray junk(2048, 'z');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
        file.close();
        DatabaseService store(path);
        // The store still works: the junk is replaced by a new file and u1 gets the five defaults.
        QCOMPARE(await(store.getWorkspaces(QStringLiteral("u1"))).size(), 5);
        // The notice carries SQLite's own error text for the unreadable file.
        QVERIFY(store.recoveryNotice().contains(QStringLiteral("file is not a database")));
        const QStringList aside =
            QDir(mDir.path())
                .entryList({QFileInfo(path).fileName() + QStringLiteral(".corrupt-*")},
                           QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(mDir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The junk file is moved aside byte for byte, not rewritten.
        QCOMPARE(kept.readAll(), junk);
    }

    // A plain file stands where the parent folder should be, so the database file cannot be
    // created.
    void aFolderThatCannotBeWrittenFails() {
        const QString blocker = mDir.filePath(QStringLiteral("plain-file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Constructing the service does not fail; the error shows up at first use.
        DatabaseService store(blocker + QStringLiteral("/zoda_browser.db"));
        // Any store call that opens the file fails the same way; reading saved pages is just one
        // of them.
        const auto error = failureOf(store.getSavedPages(QStringLiteral("u1")));
        QVERIFY(error);
        QVERIFY(error->isOpenFailedError());
        // The exception's message includes SQLite's own open error.
        QVERIFY(QString::fromUtf8(error->what())
                    .contains(QStringLiteral("unable to open database file")));
    }

    // History lists one row per URL, holding that URL's latest visit, newest first.
    void historyListsTheLatestVisitOfEachUrl() {
        DatabaseService store(freshPath());
        const QString user = QStringLiteral("u1");
        // u1's visits: a at +1, +3 and +5 s, c at +2 s, b at +4 s.
        await(
            store.addHistory(visit(QStringLiteral("https://a.example"), base().addSecs(1)), user));
        await(
            store.addHistory(visit(QStringLiteral("https://c.example"), base().addSecs(2)), user));
        await(
            store.addHistory(visit(QStringLiteral("https://a.example"), base().addSecs(3)), user));
        await(
            store.addHistory(visit(QStringLiteral("https://b.example"), base().addSecs(4)), user));
        await(
            store.addHistory(visit(QStringLiteral("https://a.example"), base().addSecs(5)), user));
        // Someone else's later visit does not count.
        await(store.addHistory(visit(QStringLiteral("https://c.example"), base().addSecs(9)),
                               QStringLiteral("u2")));

        const QList<HistoryModel> history = await(store.getAllHistory(200, user));
        // Three distinct URLs, ordered by their latest visit: a (+5), b (+4), c (+2).
        QCOMPARE(history.size(), 3);
        QCOMPARE(history.at(0).url, QStringLiteral("https://a.example"));
        QCOMPARE(history.at(0).visitedAt, base().addSecs(5));
        QCOMPARE(history.at(1).url, QStringLiteral("https://b.example"));
        QCOMPARE(history.at(2).url, QStringLiteral("https://c.example"));
        QCOMPARE(history.at(2).visitedAt, base().addSecs(2));
        QCOMPARE(history.at(0).userId, std::optional<QString>(user));
        QVERIFY(history.at(0).id);
        // The first argument caps the number of rows returned.
        QCOMPARE(await(store.getAllHistory(2, user)).size(), 2);

        // Two visits of one URL at the same latest time are both listed.
        await(
            store.addHistory(visit(QStringLiteral("https://b.example"), base().addSecs(4)), user));
        QCOMPARE(await(store.getAllHistory(200, user)).size(), 4);

        // Deleting by id only works for the owning user; another user's delete matches 0 rows.
        QCOMPARE(await(store.deleteHistory(*history.at(0).id, QStringLiteral("u2"))), 0);
        QCOMPARE(await(store.deleteHistory(*history.at(0).id, user)), 1);
        // u1 had six visits (a three times, b twice, c once); one was deleted above, so clearing
        // removes 5.
        QCOMPARE(await(store.clearHistory(user)), 5);
        // Clearing one user leaves the other user's single row.
        QCOMPARE(await(store.getAllHistory(200, QStringLiteral("u2"))).size(), 1);
    }

    // A stored visit reads back with its fields intact.
    void addHistoryKeepsTheModelsFields() {
        DatabaseService store(freshPath());
        HistoryModel model =
            visit(QStringLiteral("https://www.a.example/x"), base(), QStringLiteral("study"));
        model.screenshotPath = QStringLiteral("/shots/1.jpg");
        // The model's own user id is ignored; the user argument decides the owner.
        model.userId = QStringLiteral("ignored");
        const qint64 id = await(store.addHistory(model, QStringLiteral("u1")));
        QVERIFY(id > 0);
        // A limit of 1 returns the newest latest visit, which here is the only one.
        const HistoryModel back = await(store.getAllHistory(1, QStringLiteral("u1"))).first();
        QCOMPARE(back.id, std::optional<qint64>(id));
        QCOMPARE(back.userId, std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(back.workspaceId, QStringLiteral("study"));
        QCOMPARE(back.screenshotPath, model.screenshotPath);
        // An unset favicon is stored as NULL and comes back as an empty optional.
        QVERIFY(!back.faviconUrl);
        // The visit time survives the round trip through the text column unchanged.
        QCOMPARE(back.visitedAt, base());
        // A model with an id is stored under it.
        QCOMPARE(await(store.addHistory(model.copyWith(500), QStringLiteral("u1"))), 500);
    }

    // One bookmark per URL, user and workspace.
    void bookmarksAreAddedOncePerWorkspace() {
        DatabaseService store(freshPath());
        const QString url = QStringLiteral("https://a.example");
        const qint64 first =
            await(store.addBookmark(std::nullopt, QStringLiteral("A"), url, QStringLiteral("u1"),
                                    QStringLiteral("default")));
        Clock::advance(1000);
        // A second add of the same URL in the same workspace, with a new title and icon, returns
        // the existing id and changes nothing.
        const qint64 again =
            await(store.addBookmark(QStringLiteral("https://a.example/i.png"), QStringLiteral("A2"),
                                    url, QStringLiteral("u1"), QStringLiteral("default")));
        QCOMPARE(again, first);
        Rows rows = await(store.getBookmarks(QStringLiteral("u1")));
        QCOMPARE(rows.size(), 1);
        // Title and position still hold what the first add stored.
        QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), QStringLiteral("A"));
        QCOMPARE(rows.first().value(QStringLiteral("position")).toLongLong(), 0);

        // The same URL in another workspace is a separate bookmark with its own id.
        const qint64 other = await(store.addBookmark(std::nullopt, QStringLiteral("A"), url,
                                                     QStringLiteral("u1"), QStringLiteral("work")));
        QVERIFY(other != first);
        Clock::advance(1000);
        // Added one second later, so it sorts first in the listing below.
        await(store.addBookmark(std::nullopt, QStringLiteral("Newer"),
                                QStringLiteral("https://n.example"), QStringLiteral("u1"),
                                QStringLiteral("default")));
        // With a workspace argument only that workspace's bookmarks are listed, newest first.
        rows = await(store.getBookmarks(QStringLiteral("u1"), QStringLiteral("default")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), QStringLiteral("Newer"));

        // isBookmarked matches URL, user and workspace together.
        QVERIFY(await(store.isBookmarked(url, QStringLiteral("u1"), QStringLiteral("work"))));
        QVERIFY(!await(store.isBookmarked(url, QStringLiteral("u2"), QStringLiteral("work"))));
        // Another user cannot delete the bookmark; only the owner's delete removes a row.
        QCOMPARE(await(store.deleteBookmark(other, QStringLiteral("u2"))), 0);
        QCOMPARE(await(store.deleteBookmark(other, QStringLiteral("u1"))), 1);
        QVERIFY(!await(store.isBookmarked(url, QStringLiteral("u1"), QStringLiteral("work"))));
    }

    // Two adds of one bookmark made before either is awaited.
    void overlappingBookmarkAddsStoreOneRow() {
        DatabaseService store(freshPath());
        const QString url = QStringLiteral("https://a.example");
        auto a = store.addBookmark(std::nullopt, QStringLiteral("A"), url, QStringLiteral("u1"),
                                   QStringLiteral("default"));
        auto b = store.addBookmark(std::nullopt, QStringLiteral("A"), url, QStringLiteral("u1"),
                                   QStringLiteral("default"));
        // Both callers get the same id and only one row is stored.
        QCOMPARE(await(std::move(a)), await(std::move(b)));
        QCOMPARE(await(store.getBookmarks(QStringLiteral("u1"))).size(), 1);
    }

    // A speed-dial entry is created on first visit and counted on later visits.
    void speedDialCountsVisits() {
        DatabaseService store(freshPath());
        const QString url = QStringLiteral("https://a.example");
        await(store.updateSpeedDial(url, QStringLiteral("First"), std::nullopt,
                                    QStringLiteral("u1")));
        Rows rows = await(store.getSpeedDial(QStringLiteral("u1")));
        QCOMPARE(rows.size(), 1);
        // The first visit creates the entry with a count of 1 and position 0.
        QCOMPARE(rows.first().value(QStringLiteral("visit_count")).toLongLong(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("position")).toLongLong(), 0);
        // last_visited is the pinned clock formatted with milliseconds.
        QCOMPARE(rows.first().value(QStringLiteral("last_visited")).toString(),
                 QStringLiteral("2024-03-05T10:00:00.000"));
        // A missing icon is stored as NULL and reads back as an invalid QVariant.
        QVERIFY(!rows.first().value(QStringLiteral("icon_url")).isValid());

        // 60000 ms: the next visit is one minute later.
        Clock::advance(60000);
        // A repeat visit raises the count and refreshes last_visited, but keeps the first title
        // and the empty icon.
        await(store.updateSpeedDial(url, QStringLiteral("Second"),
                                    QStringLiteral("https://a.example/i.png"),
                                    QStringLiteral("u1")));
        rows = await(store.getSpeedDial(QStringLiteral("u1")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("visit_count")).toLongLong(), 2);
        QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), QStringLiteral("First"));
        QVERIFY(!rows.first().value(QStringLiteral("icon_url")).isValid());
        QCOMPARE(rows.first().value(QStringLiteral("last_visited")).toString(),
                 QStringLiteral("2024-03-05T10:01:00.000"));
        // Entries are per user.
        QVERIFY(await(store.getSpeedDial(QStringLiteral("u2"))).isEmpty());
    }

    // The listing is capped at twelve entries, most visited first.
    void speedDialShowsTheTwelveMostVisited() {
        DatabaseService store(freshPath());
        auto db = await(store.database());
        // 15 sites, site i visited i + 1 times, inserted least visited first.
        for (int i = 0; i < 15; ++i) {
            // Site i gets i + 1 visits, so s0 has 1 and s14 has 15.
            for (int n = 0; n <= i; ++n) {
                await(store.updateSpeedDial(QStringLiteral("https://s%1.example").arg(i),
                                            QStringLiteral("S%1").arg(i), std::nullopt,
                                            QStringLiteral("u1")));
            }
        }
        const Rows rows = await(store.getSpeedDial(QStringLiteral("u1")));
        // Sites s0 to s2 (1 to 3 visits) are left out.
        QCOMPARE(rows.size(), 12);
        for (int i = 0; i < 12; ++i) {
            // Row i must have 15 - i visits: row 0 is s14 with 15, row 11 is s3 with 4.
            QCOMPARE(rows.at(i).value(QStringLiteral("visit_count")).toLongLong(), 15 - i);
        }
    }

    // Saving a URL again in a workspace replaces the old page instead of adding one.
    void workspacePagesAreReplaced() {
        DatabaseService store(freshPath());
        const QString url = QStringLiteral("https://a.example");
        const qint64 first = await(store.addWorkspacePage(
            QStringLiteral("Old"), url, QStringLiteral("u1"), QStringLiteral("study")));
        Clock::advance(1000);
        const qint64 second = await(store.addWorkspacePage(
            QStringLiteral("New"), url, QStringLiteral("u1"), QStringLiteral("study")));
        // The replacement gets a new id, so it is a new row rather than an update in place.
        QVERIFY(second != first);
        Rows rows = await(store.getWorkspacePages(QStringLiteral("study"), QStringLiteral("u1")));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), QStringLiteral("New"));
        QCOMPARE(rows.first().value(QStringLiteral("id")).toLongLong(), second);
        // created_at comes from the second save, one second after the pinned time.
        QCOMPARE(rows.first().value(QStringLiteral("created_at")).toString(),
                 QStringLiteral("2024-03-05T10:00:01.000"));
        Clock::advance(1000);
        await(store.addWorkspacePage(QStringLiteral("B"), QStringLiteral("https://b.example"),
                                     QStringLiteral("u1"), QStringLiteral("study")));
        rows = await(store.getWorkspacePages(QStringLiteral("study"), QStringLiteral("u1")));
        QCOMPARE(rows.size(), 2);
        // Pages are listed newest first.
        QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), QStringLiteral("B"));
        QVERIFY(
            await(store.getWorkspacePages(QStringLiteral("work"), QStringLiteral("u1"))).isEmpty());
        // Uses the same per-user check as the upgrade tests, on a freshly created file.
        checkPagesAreKeptPerUser(store);
    }

    // Saved pages are listed newest first and deleted only by their owner.
    void savedPages() {
        DatabaseService store(freshPath());
        const qint64 a =
            await(store.savePage(QStringLiteral("/p/a.html"), std::nullopt, QStringLiteral("A"),
                                 QStringLiteral("https://a.example"), QStringLiteral("u1")));
        Clock::advance(1000);
        await(store.savePage(QStringLiteral("/p/b.html"), QStringLiteral("/p/b.jpg"),
                             QStringLiteral("B"), QStringLiteral("https://b.example"),
                             QStringLiteral("u1")));
        Rows rows = await(store.getSavedPages(QStringLiteral("u1")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), QStringLiteral("B"));
        QCOMPARE(rows.first().value(QStringLiteral("screenshot_path")).toString(),
                 QStringLiteral("/p/b.jpg"));
        // The page saved without a screenshot reads back NULL as an invalid QVariant.
        QVERIFY(!rows.last().value(QStringLiteral("screenshot_path")).isValid());
        QCOMPARE(await(store.deleteSavedPage(a, QStringLiteral("u2"))), 0);
        QCOMPARE(await(store.deleteSavedPage(a, QStringLiteral("u1"))), 1);
        QCOMPARE(await(store.getSavedPages(QStringLiteral("u1"))).size(), 1);
    }

    // Only the newest 500 AI messages are returned, oldest of them first.
    void aiMessagesKeepTheNewest500() {
        DatabaseService store(freshPath());
        auto db = await(store.database());
        // Makes sure the table and its image column are in place before the direct inserts.
        await(store.ensureAiChatTable());
        // 600 messages a second apart, written quickly in one transaction.
        auto fill = [](sql::DatabaseExecutor& txn) -> QCoro::Task<> {
            for (int i = 0; i < 600; ++i) {
                QVariantMap row;
                row.insert(QStringLiteral("user_id"), QStringLiteral("u1"));
                row.insert(QStringLiteral("content"), QStringLiteral("m%1").arg(i));
                // Messages alternate between user and reply.
                row.insert(QStringLiteral("is_user"), i % 2 == 0);
                row.insert(QStringLiteral("created_at"),
                           QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime)
                               .addSecs(i)
                               .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
                co_await txn.insert(QStringLiteral("ai_chat_messages"), row);
            }
        };
        // The transaction runs the lambda with its executor and finishes before the reads below.
        await(db->transaction(fill));
        const Rows rows = await(store.getAiMessages(QStringLiteral("u1")));
        QCOMPARE(rows.size(), 500);
        // The oldest 100 (m0 to m99) fall outside the newest 500; the rest come back in ascending
        // order, m100 to m599.
        QCOMPARE(rows.first().value(QStringLiteral("content")).toString(), QStringLiteral("m100"));
        QCOMPARE(rows.last().value(QStringLiteral("content")).toString(), QStringLiteral("m599"));
        QVERIFY(await(store.getAiMessages(QStringLiteral("u2"))).isEmpty());
    }

    void aiMessagesStoreTheirFlags() {
        DatabaseService store(freshPath());
        // From the checks below, the third argument sets is_error and the fourth sets is_user.
        const qint64 id = await(store.saveAiMessage(QStringLiteral("hello"), std::nullopt, false,
                                                    true, QStringLiteral("u1")));
        Clock::advance(1000);
        await(store.saveAiMessage(QStringLiteral("oops"), QStringLiteral("/img/1.png"), true, false,
                                  QStringLiteral("u1")));
        const Rows rows = await(store.getAiMessages(QStringLiteral("u1")));
        QCOMPARE(rows.size(), 2);
        // Booleans come back as qint64 0 or 1, not as bool.
        QCOMPARE(rows.at(0).value(QStringLiteral("is_user")), QVariant::fromValue<qint64>(1));
        QCOMPARE(rows.at(0).value(QStringLiteral("is_error")), QVariant::fromValue<qint64>(0));
        // No image was given, so image_url reads back NULL.
        QVERIFY(!rows.at(0).value(QStringLiteral("image_url")).isValid());
        QCOMPARE(rows.at(1).value(QStringLiteral("is_user")), QVariant::fromValue<qint64>(0));
        QCOMPARE(rows.at(1).value(QStringLiteral("is_error")), QVariant::fromValue<qint64>(1));
        QCOMPARE(rows.at(1).value(QStringLiteral("image_url")).toString(),
                 QStringLiteral("/img/1.png"));
        QCOMPARE(await(store.deleteAiMessage(id, QStringLiteral("u2"))), 0);
        QCOMPARE(await(store.deleteAiMessage(id, QStringLiteral("u1"))), 1);
        // One of the two messages was deleted above, so clearing removes the other one only.
        QCOMPARE(await(store.clearAiMessages(QStringLiteral("u1"))), 1);
    }

    // A cached extension is keyed by its id alone, so caching it for another user moves it.
    void cachingAScriptForAnotherUserMovesIt() {
        DatabaseService store(freshPath());
        ExtensionModel script;
        script.id = 7;
        script.name = QStringLiteral("Dark");
        script.jsCode = QStringLiteral("document.body.style.background = 'black';");
        script.category = QStringLiteral("appearance");
        script.downloads = 12;
        script.isEnabled = true;
        // Cached for A and enabled, so A sees it among the enabled extensions.
        await(store.cacheExtension(script, QStringLiteral("A")));
        QCOMPARE(await(store.getEnabledExtensions(QStringLiteral("A"))).size(), 1);
        await(store.cacheExtension(script, QStringLiteral("B")));
        auto db = await(store.database());
        // Caching the same id for B leaves one row, now owned by B.
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM extensions_cache")), 1);
        QCOMPARE(await(db->rawQuery(QStringLiteral("SELECT user_id FROM extensions_cache")))
                     .first()
                     .first()
                     .toString(),
                 QStringLiteral("B"));
        // A no longer sees it at all.
        QVERIFY(await(store.getCachedExtensions(QStringLiteral("A"))).isEmpty());

        const QList<ExtensionModel> enabled =
            await(store.getEnabledExtensions(QStringLiteral("B")));
        QCOMPARE(enabled.size(), 1);
        const ExtensionModel& back = enabled.first();
        // The fields survive the round trip, and the unset description comes back empty.
        QCOMPARE(back.id, 7);
        QCOMPARE(back.name, script.name);
        QCOMPARE(back.jsCode, script.jsCode);
        QCOMPARE(back.downloads, 12);
        QCOMPARE(back.description, QString());
        QVERIFY(back.isEnabled);
        // No creation time is read back.
        QVERIFY(!back.createdAt);

        await(store.toggleExtension(7, false, QStringLiteral("A")));  // not A's any more
        QCOMPARE(await(store.getEnabledExtensions(QStringLiteral("B"))).size(), 1);
        // Only the owner's toggle has an effect; the extension stays cached but disabled.
        await(store.toggleExtension(7, false, QStringLiteral("B")));
        QVERIFY(await(store.getEnabledExtensions(QStringLiteral("B"))).isEmpty());
        QCOMPARE(await(store.getCachedExtensions(QStringLiteral("B"))).size(), 1);
        QVERIFY(!await(store.getCachedExtensions(QStringLiteral("B"))).first().isEnabled);
    }

private:
    // One user's page of a URL in a workspace never replaces another user's.
    void checkPagesAreKeptPerUser(DatabaseService& store) {
        // The same URL in the same workspace, saved by two different users.
        const QString url = QStringLiteral("https://shared.example");
        await(store.addWorkspacePage(QStringLiteral("Mine"), url, QStringLiteral("guest"),
                                     QStringLiteral("default")));
        await(store.addWorkspacePage(QStringLiteral("Yours"), url, QStringLiteral("member"),
                                     QStringLiteral("default")));
        // Each user keeps their own page, so the uniqueness rule must include the user column.
        QCOMPARE(await(store.getWorkspacePages(QStringLiteral("default"), QStringLiteral("guest")))
                     .size(),
                 1);
        QCOMPARE(await(store.getWorkspacePages(QStringLiteral("default"), QStringLiteral("member")))
                     .size(),
                 1);
    }
};

// The generated moc file is included after this because DatabaseServiceTest declares Q_OBJECT
// inside a .cpp file.
ZODA_TEST_MAIN(DatabaseServiceTest)
#include "tst_database_service.moc"
