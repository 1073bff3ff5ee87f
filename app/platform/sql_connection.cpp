/*
 * Wraps one SQLite handle per Connection, with its lane chosen by the worker from the path, and
 * throws every SQLite error as a SqlException. open() creates a file database for the owner alone,
 * opens it with extended codes and a busy timeout, and switches it to write-ahead logging. run()
 * finds the table a statement writes, hands execution to runStatements, which prepares, binds and
 * steps each statement in the text, and then reports success or a disk failure to StorageNotice
 * under that table's user-facing name. A mutex-guarded set of open connections lets closeAll,
 * registered once as the worker's shutdown job, close those on one lane.
 */
#include "sql_connection.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <limits>
#include <set>

#include "private_files.h"
#include "sql_exception.h"
#include "sql_worker.h"
#include "storage_notice.h"

namespace zoda::sql {

namespace {

// Connections open on the worker's lanes.
std::set<Connection*>& openConnections() {
    // open() inserts and close() erases, both under openConnectionsMutex.
    static std::set<Connection*> connections;
    return connections;
}

QMutex& openConnectionsMutex() {
    static QMutex mutex;
    return mutex;
}

// Finalizes the statement on every exit, including a throw from fail() or bind(); finalizing a
// null statement does nothing.
struct StatementGuard {
    sqlite3_stmt* stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// The table a writing statement changes; empty for a statement that writes none.
QString writtenTable(const QString& sql) {
    // Captures the table after INSERT [OR x] INTO, REPLACE INTO, UPDATE [OR x] or DELETE FROM,
    // past an optional quote or backtick: "insert or replace into History" gives "history".
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(?:INSERT(?:\\s+OR\\s+\\w+)?\\s+INTO|REPLACE\\s+INTO|"
                       "UPDATE(?:\\s+OR\\s+\\w+)?|DELETE\\s+FROM)\\s+[\"`]?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    // COMMIT or END gives "*", the writes of the transaction it closes; anything else, such as
    // SELECT or BEGIN, gives an empty string.
    static const QRegularExpression commit(QStringLiteral("^\\s*(?:COMMIT|END)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    if (match.hasMatch()) return match.captured(1).toLower();
    return commit.match(sql).hasMatch() ? QStringLiteral("*") : QString();
}

// The data a table holds, as the user knows it.
QString storeName(const QString& table) {
    static const QHash<QString, QString> names{
        {QStringLiteral("history"), QStringLiteral("the history")},
        {QStringLiteral("bookmarks"), QStringLiteral("the bookmarks")},
        {QStringLiteral("speed_dial"), QStringLiteral("the speed dial")},
        {QStringLiteral("workspaces"), QStringLiteral("the workspaces")},
        {QStringLiteral("workspace_pages"), QStringLiteral("the workspaces")},
        {QStringLiteral("saved_pages"), QStringLiteral("the saved pages")},
        {QStringLiteral("ai_chat_messages"), QStringLiteral("the AI chat")},
        {QStringLiteral("downloads"), QStringLiteral("the downloads list")},
    };
    return names.value(table, QStringLiteral("the browser's data"));
}

// Only whitespace left after the last statement ends the loop in runStatements.
bool isBlank(const char* from, const char* to) {
    for (const char* p = from; p < to; ++p) {
        if (!QChar::isSpace(static_cast<unsigned char>(*p))) return false;
    }
    return true;
}

}  // namespace

Connection::Connection(const QString& path)
    : mPath(path), mLane(SqlWorker::instance().laneFor(path)) {}

Connection::~Connection() {
    close();
}

void Connection::open() {
    if (mDb) return;
    // Runs once per process, on the first open().
    static const bool registered = [] {
        SqlWorker::instance().setShutdownJob(&Connection::closeAll);
        return true;
    }();
    Q_UNUSED(registered);

    // An empty path or ":memory:" is not a file of the user's, so neither the private file nor WAL
    // is applied.
    const bool inMemory = mPath.isEmpty() || mPath == QStringLiteral(":memory:");
    // The stores hold the user's history and downloads: readable by the user alone. SQLite
    // gives its journals the database file's mode.
    if (!inMemory) paths::makePrivateFile(mPath);

    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(mPath.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; the message is read from it
        // before it is closed.
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close(db);
        throw SqlException(rc & 0xff, extended, message, {}, mPath);
    }
    // With extended codes an error carries e.g. SQLITE_IOERR_WRITE (778); the & 0xff elsewhere
    // reduces it to the primary SQLITE_IOERR (10).
    sqlite3_extended_result_codes(db, 1);
    // A statement meeting another connection's lock retries for up to 5 seconds before failing
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    mDb = db;
    {
        QMutexLocker lock(&openConnectionsMutex());
        openConnections().insert(this);
    }

    // Opening does not read the file; the first statement does, and finds a foreign file.
    try {
        run({QStringLiteral("PRAGMA user_version"), {}, Statement::Kind::query});
        // A write-ahead log: readers do not wait for a writer, and a commit needs no fsync of
        // the main file. NORMAL loses at most the last commits on power loss, never the file
        // when the program is killed.
        if (!inMemory) {
            run({QStringLiteral("PRAGMA journal_mode = WAL"), {}, Statement::Kind::query});
            run({QStringLiteral("PRAGMA synchronous = NORMAL"), {}, Statement::Kind::execute});
        }
    } catch (const SqlException& e) {
        // The handle is closed and the error thrown again with the database path, which fail()
        // leaves out.
        close();
        throw SqlException(e.code(), e.extendedCode(), e.message(), e.sql(), mPath);
    }
}

void Connection::close() {
    if (!mDb) return;
    // close_v2 defers the actual close while prepared statements remain, instead of failing.
    sqlite3_close_v2(mDb);
    mDb = nullptr;
    QMutexLocker lock(&openConnectionsMutex());
    openConnections().erase(this);
}

void Connection::closeAll(int lane) {
    // Works on a copy taken under the mutex: close() locks the same mutex and erases from the set,
    // which would deadlock or break the loop over the original.
    std::set<Connection*> connections;
    {
        QMutexLocker lock(&openConnectionsMutex());
        connections = openConnections();
    }
    for (Connection* connection : connections) {
        if (connection->lane() == lane) connection->close();
    }
}

bool Connection::inTransaction() const {
    return mDb && !sqlite3_get_autocommit(mDb);
}

// Always throws, with the primary code, the extended code and SQLite's message.
void Connection::fail(int rc, const QString& sql) const {
    const int extended = mDb ? sqlite3_extended_errcode(mDb) : rc;
    const QString message = QString::fromUtf8(mDb ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc));
    throw SqlException(rc & 0xff, extended, message, sql);
}

StatementResult Connection::run(const Statement& statement) {
    const QString written = writtenTable(statement.sql);
    if (written.isEmpty()) return runStatements(statement);
    // A commit stands for the writes of its transaction.
    const bool commit = written == QStringLiteral("*");
    const QString store = storeName(commit ? mTransactionTable : written);
    try {
        StatementResult result = runStatements(statement);
        // Trace: BEGIN passes straight through; INSERT INTO bookmarks leaves autocommit off and
        // sets mTransactionTable to "bookmarks"; COMMIT turns autocommit on, reports "the
        // bookmarks" as written if any store was failing, and clears it.
        if (mDb && sqlite3_get_autocommit(mDb)) {
            // Only a write outside a transaction, or a commit, is on the disk now.
            if (StorageNotice::anyFailing()) StorageNotice::writeSucceeded(store);
            mTransactionTable.clear();
        } else if (!commit) {
            mTransactionTable = written;
        }
        return result;
    } catch (const SqlException& error) {
        const int code = error.code() & 0xff;
        // Only a full disk or an I/O error is shown to the user as a failed write; other errors
        // are rethrown unreported.
        if (code == SQLITE_FULL || code == SQLITE_IOERR)
            StorageNotice::writeFailed(store, error.message());
        throw;
    }
}

StatementResult Connection::runStatements(const Statement& statement) {
    if (!mDb) {
        throw SqlException(SQLITE_MISUSE, SQLITE_MISUSE, QStringLiteral("database_closed"),
                           statement.sql);
    }
    const QByteArray text = statement.sql.toUtf8();
    const char* tail = text.constData();
    const char* const end = tail + text.size();
    StatementResult result;
    bool bound = false;
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(mDb);

    // The text may hold several statements; each pass prepares the next one and moves tail past
    // it.
    while (tail < end && !isBlank(tail, end)) {
        StatementGuard guard;
        const char* next = nullptr;
        const int prepared =
            sqlite3_prepare_v2(mDb, tail, static_cast<int>(end - tail), &guard.stmt, &next);
        if (prepared != SQLITE_OK) fail(prepared, statement.sql);
        tail = next;
        if (!guard.stmt) continue;  // a comment or a lone semicolon

        // With arguments the text must hold a single statement: any second one throws, even one
        // without parameters.
        if (!statement.args.isEmpty()) {
            // Values belong to one statement; several statements take none.
            if (bound) {
                throw SqlException(SQLITE_MISUSE, SQLITE_MISUSE,
                                   QStringLiteral("arguments given to several statements"),
                                   statement.sql);
            }
            bind(guard.stmt, statement.args, statement.sql);
            bound = true;
        } else if (sqlite3_bind_parameter_count(guard.stmt) > 0) {
            bind(guard.stmt, {}, statement.sql);
        }

        const int columns = sqlite3_column_count(guard.stmt);
        Rows rows;
        for (;;) {
            const int rc = sqlite3_step(guard.stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(rc, statement.sql);
            Row row;
            for (int c = 0; c < columns; ++c) {
                row.insert(QString::fromUtf8(sqlite3_column_name(guard.stmt, c)),
                           columnValue(guard.stmt, c));
            }
            rows.append(std::move(row));
        }
        // Only a statement with columns replaces rows, so "INSERT ...; SELECT ..." returns the
        // SELECT's rows.
        if (columns > 0) result.rows = std::move(rows);
        result.changes = sqlite3_changes(mDb);
    }

    // sqlite3_changes keeps the count of the connection's last INSERT, UPDATE or DELETE: a SELECT
    // run after an UPDATE of 3 rows would report 3, so an unchanged total sets it to 0.
    const bool changedRows = sqlite3_total_changes64(mDb) != changesBefore;
    if (!changedRows) result.changes = 0;
    // An INSERT OR IGNORE that skipped its row changes nothing and leaves lastInsertId unset.
    if (statement.kind == Statement::Kind::insert && changedRows) {
        result.lastInsertId = sqlite3_last_insert_rowid(mDb);
    }
    return result;
}

void Connection::bind(sqlite3_stmt* stmt, const QVariantList& args, const QString& sql) const {
    const int expected = sqlite3_bind_parameter_count(stmt);
    // Counts must match: 2 arguments for three "?" throw SQLITE_RANGE with "2 argument(s) for 3
    // parameter(s)".
    if (expected != args.size()) {
        throw SqlException(
            SQLITE_RANGE, SQLITE_RANGE,
            QStringLiteral("%1 argument(s) for %2 parameter(s)").arg(args.size()).arg(expected),
            sql);
    }
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& value = args.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        // An invalid QVariant or a nullptr value binds SQL NULL; a bool binds as the integer 0 or
        // 1.
        if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (value.typeId()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Long:
                case QMetaType::ULong:
                case QMetaType::Char:
                case QMetaType::SChar:
                case QMetaType::UChar:
                    rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
                    break;
                case QMetaType::ULongLong: {
                    const qulonglong v = value.toULongLong();
                    // A value above 9223372036854775807 does not fit an SQLite integer and is
                    // refused.
                    if (v > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
                        throw SqlException(
                            SQLITE_RANGE, SQLITE_RANGE,
                            QStringLiteral("integer argument %1 out of range").arg(index), sql);
                    }
                    rc = sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v));
                    break;
                }
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, index, value.toDouble());
                    break;
                case QMetaType::QString: {
                    const QByteArray utf8 = value.toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because utf8 is
                    // destroyed at the end of this case.
                    rc = sqlite3_bind_text64(stmt, index, utf8.constData(),
                                             static_cast<sqlite3_uint64>(utf8.size()),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                }
                case QMetaType::QByteArray: {
                    const QByteArray bytes = value.toByteArray();
                    rc = sqlite3_bind_blob64(stmt, index, bytes.constData(),
                                             static_cast<sqlite3_uint64>(bytes.size()),
                                             SQLITE_TRANSIENT);
                    break;
                }
                default:
                    throw SqlException(SQLITE_MISMATCH, SQLITE_MISMATCH,
                                       QStringLiteral("unsupported type %1 of argument %2")
                                           .arg(QString::fromLatin1(value.typeName()))
                                           .arg(index),
                                       sql);
            }
        }
        if (rc != SQLITE_OK) fail(rc, sql);
    }
}

QVariant Connection::columnValue(sqlite3_stmt* stmt, int column) {
    // Integers come back as qint64 whatever their size.
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT: {
            // The text pointer is taken before the byte count, the order SQLite asks for so that
            // the count matches the returned text.
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return QVariant(QString::fromUtf8(data, sqlite3_column_bytes(stmt, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            const int size = sqlite3_column_bytes(stmt, column);
            // SQLite gives a null pointer for a zero-length blob; an empty but non-null QByteArray
            // keeps it apart from SQL NULL, which gives an invalid QVariant.
            return QVariant(size > 0 ? QByteArray(data, size) : QByteArray(""));
        }
        default:
            return QVariant();
    }
}

}  // namespace zoda::sql
