#include "sql_database.h"

#include <sqlite3.h>

#include <stdexcept>

#include "paths.h"
#include "sql_connection.h"
#include "sql_factory.h"
#include "sql_worker.h"

namespace zoda::sql {

namespace {

Statement plain(const QString& sql) {
    Statement statement;
    statement.sql = sql;
    return statement;
}

}  // namespace

// The executor handed to a transaction's function; it stops working when the transaction ends.
class Database::TransactionExecutor : public DatabaseExecutor {
public:
    explicit TransactionExecutor(Database& database) : mDatabase(database) {}
    void end() { mEnded = true; }

protected:
    QCoro::Task<StatementResult> runStatement(Statement statement) override {
        if (mEnded) {
            throw SqlException(SQLITE_MISUSE, SQLITE_MISUSE,
                               QStringLiteral("the transaction has already ended"), statement.sql);
        }
        return mDatabase.runDirect(std::move(statement));
    }

private:
    Database& mDatabase;
    std::atomic<bool> mEnded{false};
};

Database::Database(QString path, std::shared_ptr<Connection> connection)
    : mPath(std::move(path)), mConnection(std::move(connection)) {}

Database::~Database() {
    // The connection closes on the worker; once the worker is gone it closes where it is.
    auto connection = std::move(mConnection);
    if (!SqlWorker::hasStopped()) {
        const int lane = connection->lane();
        SqlWorker::instance().post([connection]() { connection->close(); }, lane);
    }
}

QCoro::Task<StatementResult> Database::runStatement(Statement statement) {
    // Wait while a transaction holds the connection; queue the statement, then let go at once so
    // that statements of other callers are not held up by this one.
    co_await mLock.lock();
    auto pending =
        startOnWorker([connection = mConnection,
                       statement = std::move(statement)]() { return connection->run(statement); },
                      mConnection->lane());
    mLock.unlock();
    co_return co_await pending;
}

QCoro::Task<StatementResult> Database::runDirect(Statement statement) {
    auto pending =
        startOnWorker([connection = mConnection,
                       statement = std::move(statement)]() { return connection->run(statement); },
                      mConnection->lane());
    co_return co_await pending;
}

QCoro::Task<std::shared_ptr<DatabaseExecutor>> Database::beginTransaction() {
    co_await mLock.lock();
    std::exception_ptr error;
    try {
        Statement begin = plain(QStringLiteral("BEGIN IMMEDIATE"));
        co_await runDirect(std::move(begin));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        mLock.unlock();
        std::rethrow_exception(error);
    }
    co_return std::make_shared<TransactionExecutor>(*this);
}

QCoro::Task<> Database::finishTransaction(std::shared_ptr<DatabaseExecutor> transaction,
                                          std::exception_ptr error) {
    static_cast<TransactionExecutor&>(*transaction).end();
    if (!error) {
        try {
            Statement commit = plain(QStringLiteral("COMMIT"));
            co_await runDirect(std::move(commit));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (error) {
        // SQLite may have rolled back already (e.g. on a full disk); roll back what is left.
        try {
            auto pending = startOnWorker(
                [connection = mConnection]() {
                    if (connection->inTransaction())
                        connection->run(plain(QStringLiteral("ROLLBACK")));
                },
                mConnection->lane());
            co_await pending;
        } catch (...) {
        }
    }
    mLock.unlock();
    if (error) std::rethrow_exception(error);
}

namespace {

QCoro::Task<int> versionOf(DatabaseExecutor& db) {
    const QString read = QStringLiteral("PRAGMA user_version");
    const Rows rows = co_await db.rawQuery(read);
    int version = 0;
    if (!rows.isEmpty()) version = rows.first().value(QStringLiteral("user_version")).toInt();
    co_return version;
}

// The step that brings a file from its version to version, and the new version, as one
// transaction. The version is read again inside it: another connection may have moved it.
QCoro::Task<> migrate(DatabaseExecutor& txn, const OpenOptions& options) {
    const int oldVersion = co_await versionOf(txn);
    const int version = options.version;
    if (oldVersion == version) co_return;
    if (oldVersion == 0) {
        if (options.onCreate) {
            co_await options.onCreate(txn, version);
        } else if (options.onUpgrade) {
            co_await options.onUpgrade(txn, 0, version);
        }
    } else if (version > oldVersion) {
        if (options.onUpgrade) co_await options.onUpgrade(txn, oldVersion, version);
    } else if (options.onDowngrade) {
        co_await options.onDowngrade(txn, oldVersion, version);
    } else {
        co_return;  // a newer file keeps its version
    }
    // PRAGMA takes no bound values; the version is an integer, never text from outside.
    const QString write = QStringLiteral("PRAGMA user_version = %1").arg(version);
    co_await txn.execute(write);
}

}  // namespace

QCoro::Task<int> Database::getVersion() {
    co_return co_await versionOf(*this);
}

QCoro::Task<> Database::setVersion(int version) {
    // PRAGMA takes no bound values; the version is an integer, never text from outside.
    const QString write = QStringLiteral("PRAGMA user_version = %1").arg(version);
    co_await execute(write);
}

QCoro::Task<> Database::runOpenSteps(OpenOptions options) {
    if (options.version < 0) throw std::invalid_argument("negative database version");
    // Only a file whose version differs pays for a write transaction.
    if (options.version > 0 && co_await getVersion() != options.version) {
        const OpenOptions& steps = options;
        auto run = [&steps](DatabaseExecutor& txn) -> QCoro::Task<> {
            co_await migrate(txn, steps);
        };
        co_await transaction(run);
    }
    if (options.onOpen) co_await options.onOpen(*this);
}

QCoro::Task<> Database::close() {
    const std::shared_ptr<Database> self = shared_from_this();  // the cache may hold the last one
    co_await DatabaseFactory::forget(mPath, this);
    mClosed = true;
    co_await mLock.lock();
    AsyncLock::Guard guard(mLock);
    auto pending =
        startOnWorker([connection = mConnection]() { connection->close(); }, mConnection->lane());
    co_await pending;
}

QCoro::Task<std::shared_ptr<Database>> openDatabase(QString path, OpenOptions options) {
    return databaseFactory().openDatabase(std::move(path), std::move(options));
}

QString getDatabasesPath() {
    return paths::databasesDirectory();
}

}  // namespace zoda::sql
