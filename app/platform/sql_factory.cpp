/*
 * Opens SQLite databases through one of two named factories and keeps at most one open Database
 * per path key in a process-wide cache. openDatabase normalizes the path and sends in-memory paths
 * straight to openNew. For a file it takes that path's async lock, then returns the cached
 * database if it is still open, or opens a new one and caches it. openNew opens the connection on
 * the file's worker lane and runs the open steps; if a step fails, it closes the connection on the
 * same lane and rethrows. forget takes the same lock and clears the entry only if it still holds
 * the given database.
 */
#include "sql_factory.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <map>
#include <stdexcept>
#include <string>

#include "paths.h"
#include "sql_connection.h"
#include "sql_worker.h"

namespace zoda::sql {

namespace {

// Read by databaseFactory at every call; nothing here clears it once useFfiFactory has set it.
std::atomic<bool> gFfiSelected{false};

// The open files, shared by both factories (they reach the same library).
class OpenFiles {
public:
    // Created the first time a path is asked for and never erased from the map; forget and a
    // reopen only reset its database.
    struct Entry {
        AsyncLock lock;  // one open or close of the path at a time
        std::shared_ptr<Database> database;
    };

    static OpenFiles& instance() {
        // The worker must outlive the cached databases, whose destructors post to it.
        SqlWorker::instance();
        // Constructed after the worker's static, so it is destroyed before it, because statics are
        // destroyed in reverse order of construction.
        static OpenFiles files;
        return files;
    }

    // Every call with an equal path returns the same Entry. The map mutex guards only lookup and
    // insertion; the Entry's own AsyncLock makes opens and closes of the path wait for one
    // another.
    std::shared_ptr<Entry> entry(const QString& path) {
        QMutexLocker lock(&mMutex);
        auto& slot = mEntries[path];
        if (!slot) slot = std::make_shared<Entry>();
        return slot;
    }

private:
    QMutex mMutex;
    std::map<QString, std::shared_ptr<Entry>> mEntries;
};

// An empty path and ":memory:" both mean a private in-memory database, which is neither normalized
// nor cached.
bool isInMemory(const QString& path) {
    return path.isEmpty() || path == QStringLiteral(":memory:");
}

}  // namespace

// Opening and closing a throwaway in-memory database makes the library initialize. A failed open
// can still leave a handle, so its message is read from it when present, and it is closed before
// the throw.
void loadSqliteLibrary() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(":memory:", &db);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw std::runtime_error("SQLite could not open an in-memory database: " + message);
    }
    sqlite3_close(db);
}

void useFfiFactory() {
    gFfiSelected = true;
}

bool ffiFactorySelected() {
    return gFfiSelected;
}

// Both factories are function-local statics. The flag is read at each call, so a switch changes
// which factory later calls return.
DatabaseFactory& databaseFactory() {
    static DatabaseFactory defaultFactory(QStringLiteral("default"));
    static DatabaseFactory ffiFactory(QStringLiteral("ffi"));
    return gFfiSelected ? ffiFactory : defaultFactory;
}

// Relative paths resolve against getDatabasesPath and are then cleaned; e.g. "a/../b.db" becomes
// the databases directory joined with "b.db".
QString DatabaseFactory::normalizedPath(const QString& path) {
    if (isInMemory(path)) return path;
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir(getDatabasesPath()).filePath(path);
    return QDir::cleanPath(QFileInfo(absolute).absoluteFilePath());
}

QCoro::Task<std::shared_ptr<Database>> DatabaseFactory::openDatabase(QString path,
                                                                     OpenOptions options) {
    const QString key = normalizedPath(path);
    // In-memory databases bypass the cache, so each open yields a new private database.
    if (isInMemory(key)) co_return co_await openNew(key, std::move(options));

    std::shared_ptr<OpenFiles::Entry> entry = OpenFiles::instance().entry(key);
    // Because the path's lock is held across the open, a second concurrent open of the file waits
    // and then finds the database the first one cached.
    co_await entry->lock.lock();
    AsyncLock::Guard guard(entry->lock);
    if (entry->database && entry->database->isOpen()) {
        // A copy: QCoro's co_return moves from a non-const lvalue, which would empty the cache.
        std::shared_ptr<Database> cached = entry->database;
        co_return cached;
    }
    // A cached database that has closed is dropped before reopening, so a failed open leaves no
    // stale entry behind.
    entry->database.reset();
    std::shared_ptr<Database> database = co_await openNew(key, std::move(options));
    entry->database = database;
    co_return database;
}

QCoro::Task<std::shared_ptr<Database>> DatabaseFactory::openNew(QString path, OpenOptions options) {
    auto connection = std::make_shared<Connection>(path);
    // Named, not a temporary in the co_await: GCC 12 mishandles lambda temporaries there.
    auto opening = startOnWorker([connection]() { connection->open(); }, connection->lane());
    co_await opening;
    std::shared_ptr<Database> database(new Database(path, connection));
    // The error is captured and handled after the catch block because co_await may not appear
    // inside a handler; the database is marked closed and its connection closed on its lane before
    // the rethrow.
    std::exception_ptr error;
    try {
        co_await database->runOpenSteps(std::move(options));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        database->mClosed = true;
        auto closing = startOnWorker([connection]() { connection->close(); }, connection->lane());
        co_await closing;
        std::rethrow_exception(error);
    }
    co_return database;
}

// The pointer comparison means that a forget from a database already replaced by a newer open of
// the path leaves the newer one cached.
QCoro::Task<> DatabaseFactory::forget(QString path, const Database* db) {
    if (isInMemory(path)) co_return;
    std::shared_ptr<OpenFiles::Entry> entry = OpenFiles::instance().entry(path);
    co_await entry->lock.lock();
    AsyncLock::Guard guard(entry->lock);
    if (entry->database.get() == db) entry->database.reset();
}

}  // namespace zoda::sql
