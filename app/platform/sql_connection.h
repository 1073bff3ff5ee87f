#pragma once

#include <QString>

#include "sql_types.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zoda::sql {

// One SQLite connection. Every member but the constructor, path() and lane() runs on the
// connection's lane of the SQL worker only; the Database that owns it sends it work there.
class Connection {
public:
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return mPath; }
    int lane() const { return mLane; }

    // Opens (creating the file when missing) and reads the header; throws SqlException with the
    // path when the file cannot be opened or is not a database.
    void open();
    // Runs the statement; a write that fails for want of space, or the first that goes
    // through after one did, is told to the storage notice.
    StatementResult run(const Statement& statement);
    bool isOpen() const { return mDb != nullptr; }
    // True while a transaction is open on the connection.
    bool inTransaction() const;
    void close();

    // Closes every connection of the lane still open; the worker runs it when it shuts down.
    static void closeAll(int lane);

private:
    StatementResult runStatements(const Statement& statement);
    [[noreturn]] void fail(int rc, const QString& sql) const;
    void bind(sqlite3_stmt* stmt, const QVariantList& args, const QString& sql) const;
    static QVariant columnValue(sqlite3_stmt* stmt, int column);

    QString mPath;
    int mLane = 0;
    sqlite3* mDb = nullptr;
    // The table the open transaction wrote last: what its commit saves.
    QString mTransactionTable;
};

}  // namespace zoda::sql
