#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "sql_async_lock.h"
#include "sql_exception.h"
#include "sql_executor.h"
#include "sql_types.h"

namespace zoda::sql {

class Connection;
class Database;
class DatabaseFactory;

// How openDatabase prepares a file. With a version, PRAGMA user_version is compared with it:
// a new file (version 0) runs onCreate, a lower version onUpgrade, a higher one onDowngrade.
// The step and the recording of the version run in one transaction, through the executor the
// step is given, so that a crash or a failure in between leaves the file as it was. onOpen runs
// last, on every open, outside any transaction.
struct OpenOptions {
    int version = 0;  // 0: the version is neither checked nor recorded
    std::function<QCoro::Task<>(DatabaseExecutor& db, int version)> onCreate;
    std::function<QCoro::Task<>(DatabaseExecutor& db, int oldVersion, int newVersion)> onUpgrade;
    // Without it a file of a newer version is opened as it is and keeps its version.
    std::function<QCoro::Task<>(DatabaseExecutor& db, int oldVersion, int newVersion)> onDowngrade;
    std::function<QCoro::Task<>(Database& db)> onOpen;
};

// One open SQLite file. Its statements run on the SQL worker thread, one at a time in the order
// they were issued; each awaiting caller resumes on its own thread.
class Database : public DatabaseExecutor, public std::enable_shared_from_this<Database> {
public:
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return mPath; }
    bool isOpen() const { return !mClosed; }

    // Runs fn in a transaction: commits when the task it returns succeeds, rolls back and
    // rethrows when it fails. fn must issue its statements through the executor it is given;
    // statements issued on the database meanwhile wait until the transaction has ended.
    template <typename Fn>
    auto transaction(Fn fn) -> std::invoke_result_t<Fn, DatabaseExecutor&>;

    QCoro::Task<int> getVersion();
    QCoro::Task<> setVersion(int version);

    // Closes the file; the next openDatabase of its path opens it again.
    QCoro::Task<> close();

protected:
    QCoro::Task<StatementResult> runStatement(Statement statement) override;

private:
    friend class DatabaseFactory;
    class TransactionExecutor;

    Database(QString path, std::shared_ptr<Connection> connection);

    QCoro::Task<std::shared_ptr<DatabaseExecutor>> beginTransaction();
    QCoro::Task<> finishTransaction(std::shared_ptr<DatabaseExecutor> transaction,
                                    std::exception_ptr error);
    QCoro::Task<StatementResult> runDirect(Statement statement);
    QCoro::Task<> runOpenSteps(OpenOptions options);

    QString mPath;
    std::shared_ptr<Connection> mConnection;
    AsyncLock mLock;  // held by a transaction from BEGIN to its end
    std::atomic<bool> mClosed{false};
};

// Opens path (relative paths are taken inside getDatabasesPath()) through the selected factory.
// One connection is kept per file: opens of the same path, overlapping or not, give the same
// Database until it is closed. A failed open throws SqlException and keeps nothing, so the next
// open tries again.
QCoro::Task<std::shared_ptr<Database>> openDatabase(QString path, OpenOptions options = {});

// The folder of the application's databases.
QString getDatabasesPath();

template <typename Fn>
auto Database::transaction(Fn fn) -> std::invoke_result_t<Fn, DatabaseExecutor&> {
    using T = typename std::invoke_result_t<Fn, DatabaseExecutor&>::value_type;
    std::shared_ptr<DatabaseExecutor> executor = co_await beginTransaction();
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await fn(*executor);
        } catch (...) {
            error = std::current_exception();
        }
        co_await finishTransaction(executor, error);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await fn(*executor));
        } catch (...) {
            error = std::current_exception();
        }
        co_await finishTransaction(executor, error);
        co_return std::move(*result);
    }
}

}  // namespace zoda::sql
