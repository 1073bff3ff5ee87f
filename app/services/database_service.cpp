/*
 * Keeps the browser's per-user data in one SQLite file under the documents folder: history,
 * bookmarks, workspaces and their pages, speed dial, saved pages, cached extensions and AI chat
 * messages. The data methods reach the connection through database(), which opens the file once,
 * builds or upgrades the layout through _onCreate and _onUpgrade, and moves an unusable file aside
 * before opening again. Each statement is built as a Bound (text plus values) before the co_await
 * that runs it. Writes that read and then change rows run inside db->transaction with a lambda
 * that captures its inputs by value. Queries are scoped by user_id, so several users share the
 * same tables.
 */
#include "database_service.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "app/models/iso_time.h"
#include "app/models/json_fields.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/platform/paths.h"

namespace zoda {

using sql::ConflictAlgorithm;
using sql::Database;
using sql::DatabaseExecutor;
using sql::Rows;

// Created on the first call to instance() and kept for the rest of the program.
std::unique_ptr<DatabaseService> DatabaseService::_instance;

namespace {

// Bound values; built here rather than as braced lists inside the coroutines (GCC 12).
template <typename... T>
QVariantList args(const T&... values) {
    // The fold appends the values in argument order, so the first value binds to the first "?" of
    // the statement, the second to the next, and so on.
    QVariantList list;
    (list.append(QVariant::fromValue(values)), ...);
    return list;
}

// A statement and its bound values, named before the co_await that runs it: GCC 12 destroys
// a temporary built inside a co_await operand twice.
struct Bound {
    // Statement text whose "?" placeholders are filled from values.
    QString sql;
    // One entry per placeholder, in the order the placeholders appear.
    QVariantList values;
};

// For example, bound("DELETE FROM history WHERE id = ? AND user_id = ?", id, userId) gives values
// [id, userId].
template <typename... T>
Bound bound(QString sql, const T&... values) {
    return {std::move(sql), args(values...)};
}

// The timestamp text the methods below write. SQLite compares these columns as text in their ORDER
// BY clauses.
QString now() {
    return toIsoString(Clock::now());
}

// Appended after "ALTER TABLE <name>" in the version-3 upgrade. SQLite only adds a NOT NULL column
// when it has a default, so rows already present get user_id 'anonymous'.
const QString kAnonymousColumn =
    QStringLiteral(" ADD COLUMN user_id TEXT NOT NULL DEFAULT 'anonymous'");

// The newest visits of a user in order, and the newest visit of each URL, read from indexes
// rather than by sorting the user's whole history.
QStringList historyIndexStatements() {
    // IF NOT EXISTS lets the same list serve both a new file and the version-5 upgrade, where an
    // index may already be present.
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_history_user_visited "
                       "ON history(user_id, visited_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_history_user_url "
                       "ON history(user_id, url, visited_at)"),
    };
}

// The layout of a new file, with user_id already on every table, so no upgrade step runs for it.
// ai_chat_messages has no image_url column here; ensureAiChatTable adds it the first time an AI
// chat method runs.
QStringList createStatements() {
    QStringList statements = {
        QStringLiteral("CREATE TABLE history ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "url TEXT NOT NULL, "
                       "title TEXT NOT NULL, "
                       "favicon_url TEXT, "
                       "screenshot_path TEXT, "
                       "workspace_id TEXT DEFAULT 'default', "
                       "visited_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE bookmarks ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "url TEXT NOT NULL, "
                       "title TEXT NOT NULL, "
                       "favicon_url TEXT, "
                       "workspace_id TEXT DEFAULT 'default', "
                       "position INTEGER DEFAULT 0, "
                       "created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE extensions_cache ("
                       "id INTEGER PRIMARY KEY, "
                       "user_id TEXT NOT NULL, "
                       "name TEXT NOT NULL, "
                       "description TEXT, "
                       "icon_url TEXT, "
                       "js_code TEXT, "
                       "category TEXT, "
                       "downloads INTEGER DEFAULT 0, "
                       "version TEXT, "
                       "is_enabled INTEGER DEFAULT 0, "
                       "cached_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE workspaces ("
                       "id TEXT NOT NULL, "
                       "user_id TEXT NOT NULL, "
                       "name TEXT NOT NULL, "
                       "icon_code INTEGER NOT NULL, "
                       "color INTEGER NOT NULL, "
                       "is_default INTEGER DEFAULT 0, "
                       "created_at TEXT NOT NULL, "
                       "PRIMARY KEY (id, user_id))"),
        QStringLiteral("CREATE TABLE speed_dial ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "url TEXT NOT NULL, "
                       "title TEXT NOT NULL, "
                       "icon_url TEXT, "
                       "position INTEGER DEFAULT 0, "
                       "visit_count INTEGER DEFAULT 0, "
                       "last_visited TEXT)"),
        QStringLiteral("CREATE TABLE saved_pages ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "url TEXT NOT NULL, "
                       "title TEXT NOT NULL, "
                       "html_path TEXT NOT NULL, "
                       "screenshot_path TEXT, "
                       "saved_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE workspace_pages ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "url TEXT NOT NULL, "
                       "title TEXT NOT NULL, "
                       "favicon_url TEXT, "
                       "workspace_id TEXT NOT NULL, "
                       "created_at TEXT NOT NULL, "
                       "UNIQUE (url, workspace_id, user_id))"),
        QStringLiteral("CREATE TABLE ai_chat_messages ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "content TEXT NOT NULL, "
                       "is_user INTEGER NOT NULL, "
                       "is_error INTEGER DEFAULT 0, "
                       "created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX idx_history_user ON history(user_id)"),
        QStringLiteral("CREATE INDEX idx_history_workspace ON history(workspace_id)"),
        QStringLiteral("CREATE INDEX idx_history_visited ON history(visited_at DESC)"),
        QStringLiteral("CREATE INDEX idx_bookmarks_user ON bookmarks(user_id)"),
        QStringLiteral("CREATE INDEX idx_bookmarks_workspace ON bookmarks(workspace_id)"),
        QStringLiteral("CREATE INDEX idx_extensions_user ON extensions_cache(user_id)"),
        QStringLiteral("CREATE INDEX idx_workspaces_user ON workspaces(user_id)"),
        QStringLiteral("CREATE INDEX idx_speed_dial_user ON speed_dial(user_id)"),
        QStringLiteral("CREATE INDEX idx_saved_pages_user ON saved_pages(user_id)"),
        QStringLiteral("CREATE INDEX idx_workspace_pages_user ON workspace_pages(user_id)"),
        QStringLiteral("CREATE INDEX idx_workspace_pages ON workspace_pages(workspace_id)"),
        QStringLiteral("CREATE INDEX idx_ai_messages_user ON ai_chat_messages(user_id)"),
    };
    // Added last, with the same statements as the version-5 upgrade, so new and upgraded files end
    // up with the same history indexes.
    statements << historyIndexStatements();
    return statements;
}

// The per-user indexes of createStatements, with IF NOT EXISTS. They run in the version-3 upgrade
// only after the user_id columns exist, since an index cannot name a missing column.
QStringList userIndexStatements() {
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_history_user ON history(user_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_bookmarks_user ON bookmarks(user_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_extensions_user ON extensions_cache(user_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_workspaces_user ON workspaces(user_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_speed_dial_user ON speed_dial(user_id)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_saved_pages_user ON saved_pages(user_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_workspace_pages_user ON workspace_pages(user_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_ai_messages_user ON ai_chat_messages(user_id)"),
    };
}

// Step 3: workspaces keyed by (id, user_id), one row per pair.
QStringList workspacesRebuildStatements() {
    // SQLite cannot change a primary key in place, so the table is renamed, made again and
    // refilled. GROUP BY keeps one row per (id, user_id) pair where the old table held several,
    // and SQLite picks which row's other columns survive. The old index goes with the renamed
    // table when it is dropped; made earlier, CREATE INDEX IF NOT EXISTS would find the name taken
    // and do nothing.
    return {
        QStringLiteral("ALTER TABLE workspaces RENAME TO workspaces_old"),
        QStringLiteral("CREATE TABLE workspaces ("
                       "id TEXT NOT NULL, "
                       "user_id TEXT NOT NULL, "
                       "name TEXT NOT NULL, "
                       "icon_code INTEGER NOT NULL, "
                       "color INTEGER NOT NULL, "
                       "is_default INTEGER DEFAULT 0, "
                       "created_at TEXT NOT NULL, "
                       "PRIMARY KEY (id, user_id))"),
        QStringLiteral(
            "INSERT INTO workspaces (id, user_id, name, icon_code, color, is_default, created_at) "
            "SELECT id, user_id, name, icon_code, color, is_default, created_at "
            "FROM workspaces_old GROUP BY id, user_id"),
        QStringLiteral("DROP TABLE workspaces_old"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_workspaces_user ON workspaces(user_id)"),
    };
}

// Runs the statements in order. One that throws ends the loop and leaves the rest unrun.
QCoro::Task<> rebuildWorkspaces(DatabaseExecutor& txn) {
    const QStringList statements = workspacesRebuildStatements();
    for (const QString& statement : statements) co_await txn.execute(statement);
}

// Whether workspace_pages still has the first layout's unique rule (url, workspace_id), under
// which one user's page replaces another user's page of the same URL and workspace.
QCoro::Task<bool> hasPerDeviceUniqueRule(DatabaseExecutor& db) {
    // One row per index on the table. A UNIQUE clause in CREATE TABLE shows up here as an
    // automatic index with unique = 1.
    const QString pragma = QStringLiteral("PRAGMA index_list(workspace_pages)");
    const Rows indexes = co_await db.rawQuery(pragma);
    for (const auto& index : indexes) {
        // Plain indexes cannot hold the rule being looked for.
        if (index.value(QStringLiteral("unique")).toLongLong() != 1) continue;
        const QString name = index.value(QStringLiteral("name")).toString();
        const Bound find = bound(QStringLiteral("SELECT name FROM pragma_index_info(?)"), name);
        const Rows columns = co_await db.rawQuery(find.sql, find.values);
        QSet<QString> names;
        for (const auto& column : columns)
            names.insert(column.value(QStringLiteral("name")).toString());
        // The match must be exact. The per-user rule {url, workspace_id, user_id} has three names,
        // so a file that already has it gives false.
        if (names == QSet<QString>{QStringLiteral("url"), QStringLiteral("workspace_id")}) {
            co_return true;
        }
    }
    // For example, a file whose workspace_pages was created by createStatements or already rebuilt
    // ends here.
    co_return false;
}

// Gives workspace_pages the per-user unique rule of a new database, keeping every row.
QStringList workspacePagesRebuildStatements() {
    // The ids are copied, so rows keep their ids. The new rule covers more columns than the old
    // one, so rows that were unique under (url, workspace_id) are still unique and the copy cannot
    // conflict. The indexes are made after the drop for the same reason as in
    // workspacesRebuildStatements.
    return {
        QStringLiteral("ALTER TABLE workspace_pages RENAME TO workspace_pages_old"),
        QStringLiteral("CREATE TABLE workspace_pages ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "user_id TEXT NOT NULL, "
                       "url TEXT NOT NULL, "
                       "title TEXT NOT NULL, "
                       "favicon_url TEXT, "
                       "workspace_id TEXT NOT NULL, "
                       "created_at TEXT NOT NULL, "
                       "UNIQUE (url, workspace_id, user_id))"),
        QStringLiteral(
            "INSERT INTO workspace_pages (id, user_id, url, title, favicon_url, workspace_id, "
            "created_at) SELECT id, user_id, url, title, favicon_url, workspace_id, created_at "
            "FROM workspace_pages_old"),
        QStringLiteral("DROP TABLE workspace_pages_old"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_workspace_pages_user ON workspace_pages(user_id)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_workspace_pages ON workspace_pages(workspace_id)"),
    };
}

// Runs in order on the upgrade's executor, like rebuildWorkspaces.
QCoro::Task<> rebuildWorkspacePages(DatabaseExecutor& txn) {
    const QStringList statements = workspacePagesRebuildStatements();
    for (const QString& statement : statements) co_await txn.execute(statement);
}

// is_default DESC puts the default workspace (1) before the others (0); the rest come oldest
// first.
QCoro::Task<QList<WorkspaceModel>> queryWorkspaces(Database& db, QString userId) {
    const Bound find = bound(QStringLiteral("SELECT * FROM workspaces WHERE user_id = ? "
                                            "ORDER BY is_default DESC, created_at ASC"),
                             userId);
    const Rows rows = co_await db.rawQuery(find.sql, find.values);
    QList<WorkspaceModel> workspaces;
    for (const auto& row : rows) workspaces.append(WorkspaceModel::fromJson(row));
    co_return workspaces;
}

// One model per row, in row order.
QList<ExtensionModel> extensionsOf(const Rows& rows) {
    QList<ExtensionModel> extensions;
    for (const auto& row : rows) extensions.append(ExtensionModel::fromJson(row));
    return extensions;
}

}  // namespace

// Only creates the object. The file is opened on the first co_await of database().
DatabaseService& DatabaseService::instance() {
    if (!_instance) _instance = std::make_unique<DatabaseService>(databasePath());
    return *_instance;
}

// A fixed file name in the platform documents folder.
QString DatabaseService::databasePath() {
    return QDir(paths::documentsDirectory()).filePath(QStringLiteral("zoda_browser.db"));
}

// Stores the path only; nothing is opened or checked here.
DatabaseService::DatabaseService(QString path) : mPath(std::move(path)) {}

// Built again for each open attempt, so the second open after _moveAside gets the same version and
// callbacks.
sql::OpenOptions DatabaseService::openOptions() {
    sql::OpenOptions options;
    options.version = kVersion;
    options.onCreate = &DatabaseService::_onCreate;
    options.onUpgrade = &DatabaseService::_onUpgrade;
    return options;
}

QCoro::Task<std::shared_ptr<Database>> DatabaseService::database() {
    // After the first successful open, each call returns the same connection.
    if (_database) {
        // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the field.
        std::shared_ptr<Database> open = _database;
        co_return open;
    }
    // Two first uses that overlap get the same connection from the layer.
    std::shared_ptr<Database> db;
    // Holds the error so the move and the second open happen after the catch block: C++ does not
    // allow co_await inside a catch handler.
    std::optional<sql::SqlException> unusable;
    try {
        const sql::OpenOptions options = openOptions();
        db = co_await sql::openDatabase(mPath, options);
    } catch (const sql::SqlException& error) {
        // Errors such as a full disk or missing permission reach the caller, and the file stays
        // where it is.
        if (!isUnusableFile(error)) throw;
        unusable = error;
    }
    // The file has been moved away, so the second open starts on an empty path. If it also fails,
    // the exception goes to the caller.
    if (unusable) {
        _moveAside(*unusable);
        const sql::OpenOptions options = openOptions();
        db = co_await sql::openDatabase(mPath, options);
    }
    // Stored only after an open succeeds, so a failed open is tried again on the next call.
    _database = db;
    co_return db;
}

// For example, SQLITE_CANTOPEN or SQLITE_FULL falls to the default case and returns false, so the
// file is not moved.
bool DatabaseService::isUnusableFile(const sql::SqlException& error) {
    // Not a database, damaged, or a layout the open steps cannot work with. A file that cannot
    // be opened or written at all (permissions, a full disk) is no reason to give it up.
    switch (error.code()) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:
            return true;
        default:
            return false;
    }
}

void DatabaseService::_moveAside(const sql::SqlException& error) {
    // Once per store: an overlapping first use must not move the new file as well.
    if (movedAside_ || !QFileInfo::exists(mPath)) {
        movedAside_ = true;
        return;
    }
    // The name gets ".corrupt-" and the local time in yyyyMMdd-HHmmss form.
    const QString base = mPath + QStringLiteral(".corrupt-") +
                         Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // If that name is taken, the loop tries "-2", then "-3", and so on until it finds a free name.
    for (int n = 2; QFileInfo::exists(target); ++n) target = base + u'-' + QString::number(n);
    // Kept, never deleted: what is in it may still be read by other means.
    if (!QFile::rename(mPath, target)) throw error;
    // The journal and the log beside the file belong to it.
    for (const QString& suffix :
         {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // The result of each of these renames is not checked, so a leftover journal does not stop
        // the new start.
        if (QFileInfo::exists(mPath + suffix)) QFile::rename(mPath + suffix, target + suffix);
    }
    // Set only after the main file was moved.
    movedAside_ = true;
    debugPrint(QStringLiteral("[DatabaseService] Unusable database moved to ") + target +
               QStringLiteral(" (") + error.message() + QStringLiteral("); starting a new one"));
    // %1, %2 and %3 are filled in order with the path, the error text and the new name.
    recoveryNotice_ = QStringLiteral(
                          "The data file %1 could not be opened (%2). It was kept as "
                          "%3 and a new one was created.")
                          .arg(mPath, error.message(), target);
}

// Writes the full current layout, so the version number is not needed.
QCoro::Task<> DatabaseService::_onCreate(DatabaseExecutor& db, int version) {
    Q_UNUSED(version);
    const QStringList statements = createStatements();
    // Tables come before the indexes that name them, in list order.
    for (const QString& statement : statements) co_await db.execute(statement);
}

// Each block runs when the stored version is below its number, in ascending order. A version-1
// file runs all four blocks; a version-3 file runs only the <4 and <5 blocks.
QCoro::Task<> DatabaseService::_onUpgrade(DatabaseExecutor& db, int oldVersion, int newVersion) {
    Q_UNUSED(newVersion);
    if (oldVersion < 2) {
        // The version-2 layout: no user_id and a unique rule on (url, workspace_id). The version-3
        // block adds user_id, and the version-4 block finds this rule and replaces it.
        const QString create = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS workspace_pages ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "url TEXT NOT NULL, "
            "title TEXT NOT NULL, "
            "favicon_url TEXT, "
            "workspace_id TEXT NOT NULL, "
            "created_at TEXT NOT NULL, "
            "UNIQUE (url, workspace_id))");
        co_await db.execute(create);
        const QString index = QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idx_workspace_pages ON workspace_pages(workspace_id)");
        co_await db.execute(index);
    }
    if (oldVersion < 3) {
        const QStringList tables = {
            QStringLiteral("history"),          QStringLiteral("bookmarks"),
            QStringLiteral("extensions_cache"), QStringLiteral("workspaces"),
            QStringLiteral("speed_dial"),       QStringLiteral("saved_pages"),
            QStringLiteral("workspace_pages")};
        // Each listed table gets user_id, with 'anonymous' for its rows.
        for (const QString& table : tables) {
            const QString alter = QStringLiteral("ALTER TABLE ") + table + kAnonymousColumn;
            co_await db.execute(alter);
        }
        // A file from before version 3 may lack this table, so it is created here with user_id
        // already in it.
        const QString create = QStringLiteral(
            "CREATE TABLE IF NOT EXISTS ai_chat_messages ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "user_id TEXT NOT NULL DEFAULT 'anonymous', "
            "content TEXT NOT NULL, "
            "is_user INTEGER NOT NULL, "
            "is_error INTEGER DEFAULT 0, "
            "created_at TEXT NOT NULL)");
        co_await db.execute(create);
        // Reached for a table that existed before this step and lacked the column.
        try {
            const QString alter = QStringLiteral("ALTER TABLE ai_chat_messages") + kAnonymousColumn;
            co_await db.execute(alter);
        } catch (const sql::SqlException&) {
            // The column is there when the table was just created.
        }
        // Runs after every user_id column exists.
        const QStringList indexes = userIndexStatements();
        for (const QString& statement : indexes) co_await db.execute(statement);
    }
    if (oldVersion < 4) {
        // Rebuilds workspaces so its key becomes (id, user_id).
        co_await rebuildWorkspaces(db);
        // Files from before the per-user layout keep pages unique per device; rebuild them so
        // that adding a page for one user does not replace another user's page.
        if (co_await hasPerDeviceUniqueRule(db)) co_await rebuildWorkspacePages(db);
    }
    // Adds the two composite history indexes used by latestVisitsQuery.
    if (oldVersion < 5) {
        const QStringList indexes = historyIndexStatements();
        for (const QString& statement : indexes) co_await db.execute(statement);
    }
}

// Reads the user's workspaces. If there are none, it writes the defaults in a transaction and
// reads again. A user with at least one workspace never gets the defaults added.
QCoro::Task<QList<WorkspaceModel>> DatabaseService::getWorkspaces(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    QList<WorkspaceModel> workspaces = co_await queryWorkspaces(*db, userId);
    if (!workspaces.isEmpty()) co_return workspaces;

    // Checked again inside the transaction, so that overlapping first calls seed once.
    auto seed = [userId](DatabaseExecutor& txn) -> QCoro::Task<> {
        const Bound find =
            bound(QStringLiteral("SELECT 1 FROM workspaces WHERE user_id = ? LIMIT 1"), userId);
        const Rows existing = co_await txn.rawQuery(find.sql, find.values);
        if (!existing.isEmpty()) co_return;
        // Each default row is given this user's id before insert.
        const QList<WorkspaceModel>& defaults = DefaultWorkspaces::all();
        for (const WorkspaceModel& workspace : defaults) {
            QVariantMap row = workspace.toJson();
            row.insert(QStringLiteral("user_id"), userId);
            const QString table = QStringLiteral("workspaces");
            co_await txn.insert(table, row);
        }
    };
    co_await db->transaction(seed);
    // Read again so the seeded rows come back in the same order as a normal read.
    co_return co_await queryWorkspaces(*db, userId);
}

// Pages of one workspace for one user, newest first.
QCoro::Task<Rows> DatabaseService::getWorkspacePages(QString workspaceId, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find =
        bound(QStringLiteral("SELECT * FROM workspace_pages WHERE user_id = ? AND workspace_id = ? "
                             "ORDER BY created_at DESC"),
              userId, workspaceId);
    co_return co_await db->rawQuery(find.sql, find.values);
}

// With UNIQUE (url, workspace_id, user_id), adding a URL already in the workspace makes replace
// delete the old row and insert a new one. The page then gets a new id and a fresh created_at.
QCoro::Task<qint64> DatabaseService::addWorkspacePage(QString title, QString url, QString userId,
                                                      QString workspaceId) {
    std::shared_ptr<Database> db = co_await database();
    QVariantMap row;
    row.insert(QStringLiteral("user_id"), userId);
    row.insert(QStringLiteral("url"), url);
    row.insert(QStringLiteral("title"), title);
    // The favicon is always stored as null here.
    row.insert(QStringLiteral("favicon_url"), QVariant());
    row.insert(QStringLiteral("workspace_id"), workspaceId);
    row.insert(QStringLiteral("created_at"), now());
    const QString table = QStringLiteral("workspace_pages");
    co_return co_await db->insert(table, row, ConflictAlgorithm::replace);
}

// At most 12 entries, most visited first; equal counts are ordered by position.
QCoro::Task<Rows> DatabaseService::getSpeedDial(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find = bound(QStringLiteral("SELECT * FROM speed_dial WHERE user_id = ? "
                                            "ORDER BY visit_count DESC, position ASC LIMIT 12"),
                             userId);
    co_return co_await db->rawQuery(find.sql, find.values);
}

QCoro::Task<> DatabaseService::updateSpeedDial(QString url, QString title,
                                               std::optional<QString> iconUrl, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    // speed_dial has no unique rule on url, so the check and the write share one transaction. An
    // existing entry only gets its count and last_visited updated; its title and icon stay as they
    // were.
    auto count = [url, title, iconUrl, userId](DatabaseExecutor& txn) -> QCoro::Task<> {
        const QString visited = now();
        const Bound find =
            bound(QStringLiteral("SELECT id FROM speed_dial WHERE user_id = ? AND url = ? LIMIT 1"),
                  userId, url);
        const Rows existing = co_await txn.rawQuery(find.sql, find.values);
        if (!existing.isEmpty()) {
            const Bound change =
                bound(QStringLiteral("UPDATE speed_dial SET visit_count = visit_count + 1, "
                                     "last_visited = ? WHERE user_id = ? AND url = ?"),
                      visited, userId, url);
            co_await txn.rawUpdate(change.sql, change.values);
            co_return;
        }
        QVariantMap row;
        row.insert(QStringLiteral("user_id"), userId);
        row.insert(QStringLiteral("url"), url);
        row.insert(QStringLiteral("title"), title);
        row.insert(QStringLiteral("icon_url"), json::nullable(iconUrl));
        row.insert(QStringLiteral("position"), 0);
        row.insert(QStringLiteral("visit_count"), 1);
        row.insert(QStringLiteral("last_visited"), visited);
        const QString table = QStringLiteral("speed_dial");
        co_await txn.insert(table, row);
    };
    co_await db->transaction(count);
}

// Adds each entry that the user does not already have, in one transaction, and returns how many
// were added.
QCoro::Task<int> DatabaseService::restoreSpeedDials(QList<RestoredSpeedDial> entries,
                                                    QString userId) {
    std::shared_ptr<Database> db = co_await database();
    auto restore = [entries, userId](DatabaseExecutor& txn) -> QCoro::Task<int> {
        const QString restoredAt = now();
        int added = 0;
        for (const RestoredSpeedDial& entry : entries) {
            // An entry already there keeps its own count.
            const Bound add =
                bound(QStringLiteral(
                          "INSERT INTO speed_dial "
                          "(user_id, url, title, icon_url, position, visit_count, last_visited) "
                          "SELECT ?, ?, ?, ?, 0, ?, ? WHERE NOT EXISTS "
                          "(SELECT 1 FROM speed_dial WHERE user_id = ? AND url = ?)"),
                      userId, entry.url, entry.title, json::nullable(entry.iconUrl),
                      std::max<qint64>(1, entry.visitCount), restoredAt, userId, entry.url);
            // When NOT EXISTS filters the entry out, no row is inserted. Only an id above zero is
            // counted as added.
            const qint64 id = co_await txn.rawInsert(add.sql, add.values);
            if (id > 0) ++added;
        }
        co_return added;
    };
    co_return co_await db->transaction(restore);
}

// Ordered by position, then newest first within the same position.
QCoro::Task<Rows> DatabaseService::getBookmarks(QString userId, QString workspaceId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find =
        bound(QStringLiteral("SELECT * FROM bookmarks WHERE user_id = ? AND workspace_id = ? "
                             "ORDER BY position ASC, created_at DESC"),
              userId, workspaceId);
    co_return co_await db->rawQuery(find.sql, find.values);
}

// Uses the "default" workspace, the same value as the column default.
QCoro::Task<Rows> DatabaseService::getBookmarks(QString userId) {
    return getBookmarks(std::move(userId), QStringLiteral("default"));
}

// Wraps one bookmark in a list. addBookmarks appends exactly one id per input, so first() is this
// bookmark's id, or the id already stored when the URL was already bookmarked.
QCoro::Task<qint64> DatabaseService::addBookmark(std::optional<QString> faviconUrl, QString title,
                                                 QString url, QString userId, QString workspaceId) {
    QList<NewBookmark> bookmarks;
    bookmarks.append(NewBookmark{faviconUrl, title, url, workspaceId});
    const QList<qint64> ids = co_await addBookmarks(std::move(bookmarks), userId);
    co_return ids.first();
}

QCoro::Task<QList<qint64>> DatabaseService::addBookmarks(QList<NewBookmark> bookmarks,
                                                         QString userId) {
    std::shared_ptr<Database> db = co_await database();
    // Returns one id per input, in input order. If the same URL and workspace appear twice in one
    // batch, the second finds the row the first inserted in this transaction and returns its id.
    auto add = [bookmarks, userId](DatabaseExecutor& txn) -> QCoro::Task<QList<qint64>> {
        const QString createdAt = now();
        QList<qint64> ids;
        for (const NewBookmark& bookmark : bookmarks) {
            // One bookmark per user, URL and workspace: the one there is kept.
            const Bound find =
                bound(QStringLiteral("SELECT id FROM bookmarks "
                                     "WHERE user_id = ? AND url = ? AND workspace_id = ? LIMIT 1"),
                      userId, bookmark.url, bookmark.workspaceId);
            const Rows existing = co_await txn.rawQuery(find.sql, find.values);
            // The row already stored wins: its id is returned and its title and favicon are left
            // unchanged.
            if (!existing.isEmpty()) {
                ids.append(existing.first().value(QStringLiteral("id")).toLongLong());
                continue;
            }
            QVariantMap row;
            row.insert(QStringLiteral("user_id"), userId);
            row.insert(QStringLiteral("url"), bookmark.url);
            row.insert(QStringLiteral("title"), bookmark.title);
            row.insert(QStringLiteral("favicon_url"), json::nullable(bookmark.faviconUrl));
            row.insert(QStringLiteral("workspace_id"), bookmark.workspaceId);
            row.insert(QStringLiteral("created_at"), createdAt);
            const QString table = QStringLiteral("bookmarks");
            ids.append(co_await txn.insert(table, row));
        }
        co_return ids;
    };
    co_return co_await db->transaction(add);
}

// Exact match on URL text within one workspace.
QCoro::Task<bool> DatabaseService::isBookmarked(QString url, QString userId, QString workspaceId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find =
        bound(QStringLiteral("SELECT 1 FROM bookmarks "
                             "WHERE user_id = ? AND url = ? AND workspace_id = ? LIMIT 1"),
              userId, url, workspaceId);
    const Rows rows = co_await db->rawQuery(find.sql, find.values);
    co_return !rows.isEmpty();
}

// Scoped by user, so an id that belongs to another user deletes nothing.
QCoro::Task<int> DatabaseService::deleteBookmark(qint64 id, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound remove =
        bound(QStringLiteral("DELETE FROM bookmarks WHERE id = ? AND user_id = ?"), id, userId);
    co_return co_await db->rawDelete(remove.sql, remove.values);
}

// For example, visits a at 1, b at 2, a at 3 give a at 3, then b at 2. Two visits of the same URL
// with equal visited_at both stay, since the test uses a strict greater-than.
QString DatabaseService::latestVisitsQuery() {
    // Walks the user's visits newest first and keeps those without a later visit of the same
    // URL, so the cost follows the limit rather than the size of the history.
    return QStringLiteral(
        "SELECT h.* FROM history h WHERE h.user_id = ? AND NOT EXISTS ("
        "SELECT 1 FROM history n WHERE n.user_id = h.user_id AND n.url = h.url "
        "AND n.visited_at > h.visited_at) "
        "ORDER BY h.visited_at DESC LIMIT ?");
}

// limit binds to the query's second placeholder, after userId.
QCoro::Task<QList<HistoryModel>> DatabaseService::getAllHistory(int limit, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound latest = bound(latestVisitsQuery(), userId, limit);
    const Rows rows = co_await db->rawQuery(latest.sql, latest.values);
    QList<HistoryModel> history;
    history.reserve(rows.size());
    for (const auto& row : rows) history.append(HistoryModel::fromJson(row));
    co_return history;
}

// Inserts every call, with no check for an existing visit of the same URL and time.
QCoro::Task<qint64> DatabaseService::addHistory(HistoryModel model, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    QVariantMap row = model.toJson();
    row.insert(QStringLiteral("user_id"), userId);
    const QString table = QStringLiteral("history");
    co_return co_await db->insert(table, row);
}

// Rows are built before the transaction, so the lambda copies plain maps. Returns how many rows
// were inserted.
QCoro::Task<int> DatabaseService::addHistoryBatchIfNew(QList<HistoryModel> models, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    QList<QVariantMap> rows;
    rows.reserve(models.size());
    for (const HistoryModel& model : std::as_const(models)) {
        QVariantMap row = model.toJson();
        row.insert(QStringLiteral("user_id"), userId);
        rows.append(row);
    }
    auto add = [rows, userId](DatabaseExecutor& txn) -> QCoro::Task<int> {
        int added = 0;
        for (const QVariantMap& row : rows) {
            const Bound find = bound(QStringLiteral("SELECT 1 FROM history WHERE user_id = ? AND "
                                                    "url = ? AND visited_at = ? LIMIT 1"),
                                     userId, row.value(QStringLiteral("url")),
                                     row.value(QStringLiteral("visited_at")));
            const Rows existing = co_await txn.rawQuery(find.sql, find.values);
            // A row matches on user, URL and visited_at. A duplicate later in the same batch sees
            // the earlier insert of this transaction and is skipped.
            if (!existing.isEmpty()) continue;
            const QString table = QStringLiteral("history");
            co_await txn.insert(table, row);
            ++added;
        }
        co_return added;
    };
    co_return co_await db->transaction(add);
}

QCoro::Task<int> DatabaseService::deleteHistory(qint64 id, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound remove =
        bound(QStringLiteral("DELETE FROM history WHERE id = ? AND user_id = ?"), id, userId);
    co_return co_await db->rawDelete(remove.sql, remove.values);
}

// Removes all of the user's visits. Screenshot files named in them are left on disk;
// clearHistoryListingScreenshots returns their paths.
QCoro::Task<int> DatabaseService::clearHistory(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound remove = bound(QStringLiteral("DELETE FROM history WHERE user_id = ?"), userId);
    co_return co_await db->rawDelete(remove.sql, remove.values);
}

QCoro::Task<QStringList> DatabaseService::clearHistoryListingScreenshots(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    // The paths are read and the rows deleted in one transaction, so the list matches the rows
    // that were removed. Only the paths are returned; no file is touched here.
    auto clear = [userId](DatabaseExecutor& txn) -> QCoro::Task<QStringList> {
        const Bound find =
            bound(QStringLiteral("SELECT DISTINCT screenshot_path FROM history WHERE user_id = ? "
                                 "AND screenshot_path IS NOT NULL AND screenshot_path <> ''"),
                  userId);
        const Rows rows = co_await txn.rawQuery(find.sql, find.values);
        const Bound remove = bound(QStringLiteral("DELETE FROM history WHERE user_id = ?"), userId);
        co_await txn.rawDelete(remove.sql, remove.values);
        QStringList paths;
        for (const auto& row : rows)
            paths << row.value(QStringLiteral("screenshot_path")).toString();
        co_return paths;
    };
    co_return co_await db->transaction(clear);
}

// The IS NULL check means only the first screenshot is kept. The call changes 0 rows when the row
// already has a path or belongs to another user.
QCoro::Task<int> DatabaseService::setHistoryScreenshot(qint64 id, QString userId, QString path) {
    std::shared_ptr<Database> db = co_await database();
    const Bound change =
        bound(QStringLiteral("UPDATE history SET screenshot_path = ? WHERE id = ? AND user_id = ? "
                             "AND screenshot_path IS NULL"),
              path, id, userId);
    co_return co_await db->rawUpdate(change.sql, change.values);
}

// Each call adds a new row, even for a URL saved before.
QCoro::Task<qint64> DatabaseService::savePage(QString htmlPath,
                                              std::optional<QString> screenshotPath, QString title,
                                              QString url, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    QVariantMap row;
    row.insert(QStringLiteral("user_id"), userId);
    row.insert(QStringLiteral("url"), url);
    row.insert(QStringLiteral("title"), title);
    row.insert(QStringLiteral("html_path"), htmlPath);
    row.insert(QStringLiteral("screenshot_path"), json::nullable(screenshotPath));
    row.insert(QStringLiteral("saved_at"), now());
    const QString table = QStringLiteral("saved_pages");
    co_return co_await db->insert(table, row);
}

QCoro::Task<Rows> DatabaseService::getSavedPages(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find =
        bound(QStringLiteral("SELECT * FROM saved_pages WHERE user_id = ? ORDER BY saved_at DESC"),
              userId);
    co_return co_await db->rawQuery(find.sql, find.values);
}

QCoro::Task<int> DatabaseService::deleteSavedPage(qint64 id, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound remove =
        bound(QStringLiteral("DELETE FROM saved_pages WHERE id = ? AND user_id = ?"), id, userId);
    co_return co_await db->rawDelete(remove.sql, remove.values);
}

// Only rows whose is_enabled is exactly 1.
QCoro::Task<QList<ExtensionModel>> DatabaseService::getEnabledExtensions(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find =
        bound(QStringLiteral("SELECT * FROM extensions_cache WHERE user_id = ? AND is_enabled = 1"),
              userId);
    const Rows rows = co_await db->rawQuery(find.sql, find.values);
    co_return extensionsOf(rows);
}

QCoro::Task<QList<ExtensionModel>> DatabaseService::getCachedExtensions(QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound find =
        bound(QStringLiteral("SELECT * FROM extensions_cache WHERE user_id = ?"), userId);
    const Rows rows = co_await db->rawQuery(find.sql, find.values);
    co_return extensionsOf(rows);
}

// The key is id alone, not (id, user_id), so replace takes the place of any row with this id,
// whatever its user_id.
QCoro::Task<> DatabaseService::cacheExtension(ExtensionModel model, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    QVariantMap row;
    row.insert(QStringLiteral("id"), QVariant::fromValue<qint64>(model.id));
    row.insert(QStringLiteral("user_id"), userId);
    row.insert(QStringLiteral("name"), model.name);
    row.insert(QStringLiteral("description"), model.description);
    row.insert(QStringLiteral("icon_url"), json::nullable(model.iconUrl));
    row.insert(QStringLiteral("js_code"), json::nullable(model.jsCode));
    row.insert(QStringLiteral("category"), model.category);
    row.insert(QStringLiteral("downloads"), QVariant::fromValue<qint64>(model.downloads));
    row.insert(QStringLiteral("version"), model.version);
    row.insert(QStringLiteral("is_enabled"), model.isEnabled);
    row.insert(QStringLiteral("cached_at"), now());
    const QString table = QStringLiteral("extensions_cache");
    co_await db->insert(table, row, ConflictAlgorithm::replace);
}

// No row changes when the id is not cached for this user; nothing is reported back.
QCoro::Task<> DatabaseService::toggleExtension(qint64 id, bool enabled, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound change = bound(
        QStringLiteral("UPDATE extensions_cache SET is_enabled = ? WHERE id = ? AND user_id = ?"),
        enabled, id, userId);
    co_await db->rawUpdate(change.sql, change.values);
}

// Called first by getAiMessages, saveAiMessage and clearAiMessages. A new table gets image_url
// from the CREATE; a table from createStatements or the version-3 upgrade gets it from the ALTER.
QCoro::Task<> DatabaseService::ensureAiChatTable() {
    std::shared_ptr<Database> db = co_await database();
    const QString create = QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ai_chat_messages ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "user_id TEXT NOT NULL DEFAULT 'anonymous', "
        "content TEXT NOT NULL, "
        "is_user INTEGER NOT NULL, "
        "is_error INTEGER DEFAULT 0, "
        "image_url TEXT, "
        "created_at TEXT NOT NULL)");
    co_await db->execute(create);
    try {
        const QString alter =
            QStringLiteral("ALTER TABLE ai_chat_messages ADD COLUMN image_url TEXT");
        co_await db->execute(alter);
    } catch (const sql::SqlException&) {
        // The column is already there.
    }
}

// For example, with 600 messages the inner query takes the newest 500, and the outer query returns
// them oldest first. id breaks ties between messages with the same created_at.
QCoro::Task<Rows> DatabaseService::getAiMessages(QString userId) {
    co_await ensureAiChatTable();
    std::shared_ptr<Database> db = co_await database();
    // The newest 500, shown oldest first.
    const Bound find =
        bound(QStringLiteral("SELECT * FROM (SELECT * FROM ai_chat_messages WHERE user_id = ? "
                             "ORDER BY created_at DESC, id DESC LIMIT 500) "
                             "ORDER BY created_at ASC, id ASC"),
              userId);
    co_return co_await db->rawQuery(find.sql, find.values);
}

// The table is made sure of first, because image_url may not exist yet.
QCoro::Task<qint64> DatabaseService::saveAiMessage(QString content, std::optional<QString> imageUrl,
                                                   bool isError, bool isUser, QString userId) {
    co_await ensureAiChatTable();
    std::shared_ptr<Database> db = co_await database();
    QVariantMap row;
    row.insert(QStringLiteral("user_id"), userId);
    row.insert(QStringLiteral("content"), content);
    row.insert(QStringLiteral("is_user"), isUser);
    row.insert(QStringLiteral("is_error"), isError);
    row.insert(QStringLiteral("image_url"), json::nullable(imageUrl));
    row.insert(QStringLiteral("created_at"), now());
    const QString table = QStringLiteral("ai_chat_messages");
    co_return co_await db->insert(table, row);
}

// Returns the number of messages deleted for this user.
QCoro::Task<int> DatabaseService::clearAiMessages(QString userId) {
    co_await ensureAiChatTable();
    std::shared_ptr<Database> db = co_await database();
    const Bound remove =
        bound(QStringLiteral("DELETE FROM ai_chat_messages WHERE user_id = ?"), userId);
    co_return co_await db->rawDelete(remove.sql, remove.values);
}

// Does not call ensureAiChatTable; the ai_chat_messages table is created by createStatements or by
// the version-3 upgrade.
QCoro::Task<int> DatabaseService::deleteAiMessage(qint64 id, QString userId) {
    std::shared_ptr<Database> db = co_await database();
    const Bound remove = bound(
        QStringLiteral("DELETE FROM ai_chat_messages WHERE id = ? AND user_id = ?"), id, userId);
    co_return co_await db->rawDelete(remove.sql, remove.values);
}

}  // namespace zoda
