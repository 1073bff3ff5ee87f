/*
 * Turns table-level calls into SQL with ? placeholders and a list of bound arguments, and runs
 * every call through the virtual runStatement, so the same helpers serve a Database and a
 * transaction's executor. The *Statement builders only produce the text and arguments. The public
 * helpers run them and take from StatementResult the part their kind returns: rows for queries,
 * lastInsertId for inserts, changes for updates and deletes. Table and column names are quoted
 * with quoteIdentifier, while where, groupBy, having and orderBy are pasted in as given, with
 * their values passed separately as arguments.
 */
#include "sql_executor.h"

#include <QStringList>
#include <stdexcept>

namespace zoda::sql {

namespace {

// Each clause begins with a space so that it fits between the verb and the rest of the statement;
// none gives an empty string, which leaves the plain verb.
QString conflictClause(ConflictAlgorithm conflict) {
    switch (conflict) {
        case ConflictAlgorithm::rollback:
            return QStringLiteral(" OR ROLLBACK");
        case ConflictAlgorithm::abort:
            return QStringLiteral(" OR ABORT");
        case ConflictAlgorithm::fail:
            return QStringLiteral(" OR FAIL");
        case ConflictAlgorithm::ignore:
            return QStringLiteral(" OR IGNORE");
        case ConflictAlgorithm::replace:
            return QStringLiteral(" OR REPLACE");
        case ConflictAlgorithm::none:
            break;
    }
    return {};
}

Statement statement(QString sql, QVariantList args, Statement::Kind kind) {
    Statement s;
    s.sql = std::move(sql);
    s.args = std::move(args);
    s.kind = kind;
    return s;
}

}  // namespace

// Doubles every double quote inside the name, then wraps the whole in double quotes, so my"col
// becomes "my""col" and is read as one identifier.
QString DatabaseExecutor::quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

Statement DatabaseExecutor::insertStatement(const QString& table, const QVariantMap& values,
                                            ConflictAlgorithm conflict) {
    QString sql = QStringLiteral("INSERT") + conflictClause(conflict) + QStringLiteral(" INTO ") +
                  quoteIdentifier(table);
    QVariantList args;
    // With no values, SQLite needs DEFAULT VALUES, because an empty column list is not valid SQL.
    if (values.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList columns;
        QStringList marks;
        // Columns, marks and args are filled in the same pass, so the nth ? binds the nth value;
        // QVariantMap iterates in key order.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns << quoteIdentifier(it.key());
            marks << QStringLiteral("?");
            args << it.value();
        }
        sql += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
    }
    return statement(sql, args, Statement::Kind::insert);
}

Statement DatabaseExecutor::queryStatement(const QString& table, const QueryOptions& options) {
    QString sql = QStringLiteral("SELECT ");
    if (options.distinct) sql += QStringLiteral("DISTINCT ");
    if (options.columns.isEmpty()) {
        sql += u'*';
    } else {
        QStringList columns;
        for (const QString& column : options.columns) columns << quoteIdentifier(column);
        sql += columns.join(QStringLiteral(", "));
    }
    sql += QStringLiteral(" FROM ") + quoteIdentifier(table);
    // whereArgs come first because the where and having text precede the LIMIT and OFFSET marks;
    // any ? in having must therefore take its value from whereArgs as well.
    QVariantList args = options.whereArgs;
    if (!options.where.isEmpty()) sql += QStringLiteral(" WHERE ") + options.where;
    if (!options.groupBy.isEmpty()) sql += QStringLiteral(" GROUP BY ") + options.groupBy;
    if (!options.having.isEmpty()) sql += QStringLiteral(" HAVING ") + options.having;
    if (!options.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + options.orderBy;
    // SQLite accepts OFFSET only after LIMIT, so an offset alone adds LIMIT -1, meaning no limit;
    // offset 20 without a limit gives LIMIT ? OFFSET ? with args -1, 20.
    if (options.limit || options.offset) {
        sql += QStringLiteral(" LIMIT ?");
        args << QVariant::fromValue<qint64>(options.limit ? *options.limit : -1);
    }
    if (options.offset) {
        sql += QStringLiteral(" OFFSET ?");
        args << QVariant::fromValue<qint64>(*options.offset);
    }
    return statement(sql, args, Statement::Kind::query);
}

Statement DatabaseExecutor::updateStatement(const QString& table, const QVariantMap& values,
                                            const QString& where, const QVariantList& whereArgs,
                                            ConflictAlgorithm conflict) {
    // An UPDATE needs at least one SET term, so empty values are rejected before any SQL is built.
    if (values.isEmpty()) throw std::invalid_argument("update without values");
    QStringList sets;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << quoteIdentifier(it.key()) + QStringLiteral(" = ?");
        args << it.value();
    }
    QString sql = QStringLiteral("UPDATE") + conflictClause(conflict) + u' ' +
                  quoteIdentifier(table) + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", "));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    // The where arguments follow the SET values because the WHERE marks come after the SET marks
    // in the text.
    args << whereArgs;
    return statement(sql, args, Statement::Kind::update);
}

Statement DatabaseExecutor::deleteStatement(const QString& table, const QString& where,
                                            const QVariantList& whereArgs) {
    QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    // With an empty where, every row of the table is deleted. The kind is update, so the result
    // carries the change count.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return statement(sql, whereArgs, Statement::Kind::update);
}

QCoro::Task<> DatabaseExecutor::execute(const QString& sql, const QVariantList& args) {
    Statement run = statement(sql, args, Statement::Kind::execute);
    co_await runStatement(std::move(run));
}

QCoro::Task<> DatabaseExecutor::execute(const QString& sql) {
    Statement run = statement(sql, {}, Statement::Kind::execute);
    co_await runStatement(std::move(run));
}

QCoro::Task<qint64> DatabaseExecutor::rawInsert(const QString& sql, const QVariantList& args) {
    Statement run = statement(sql, args, Statement::Kind::insert);
    const StatementResult result = co_await runStatement(std::move(run));
    co_return result.lastInsertId;
}

QCoro::Task<Rows> DatabaseExecutor::rawQuery(const QString& sql, const QVariantList& args) {
    Statement run = statement(sql, args, Statement::Kind::query);
    StatementResult result = co_await runStatement(std::move(run));
    co_return std::move(result.rows);
}

QCoro::Task<Rows> DatabaseExecutor::rawQuery(const QString& sql) {
    Statement run = statement(sql, {}, Statement::Kind::query);
    StatementResult result = co_await runStatement(std::move(run));
    co_return std::move(result.rows);
}

// Returns changes, the row count reported for the statement.
QCoro::Task<int> DatabaseExecutor::rawUpdate(const QString& sql, const QVariantList& args) {
    Statement run = statement(sql, args, Statement::Kind::update);
    const StatementResult result = co_await runStatement(std::move(run));
    co_return result.changes;
}

// A delete runs as an update, so it returns the number of rows changed.
QCoro::Task<int> DatabaseExecutor::rawDelete(const QString& sql, const QVariantList& args) {
    return rawUpdate(sql, args);
}

QCoro::Task<qint64> DatabaseExecutor::insert(const QString& table, const QVariantMap& values,
                                             ConflictAlgorithm conflict) {
    Statement run = insertStatement(table, values, conflict);
    const StatementResult result = co_await runStatement(std::move(run));
    co_return result.lastInsertId;
}

QCoro::Task<Rows> DatabaseExecutor::query(const QString& table, const QueryOptions& options) {
    Statement run = queryStatement(table, options);
    StatementResult result = co_await runStatement(std::move(run));
    co_return std::move(result.rows);
}

// Same as query with default options: SELECT * FROM the quoted table.
QCoro::Task<Rows> DatabaseExecutor::query(const QString& table) {
    Statement run = queryStatement(table, QueryOptions());
    StatementResult result = co_await runStatement(std::move(run));
    co_return std::move(result.rows);
}

QCoro::Task<int> DatabaseExecutor::update(const QString& table, const QVariantMap& values,
                                          const QString& where, const QVariantList& whereArgs,
                                          ConflictAlgorithm conflict) {
    Statement run = updateStatement(table, values, where, whereArgs, conflict);
    const StatementResult result = co_await runStatement(std::move(run));
    co_return result.changes;
}

// Returns the number of rows deleted, read from changes.
QCoro::Task<int> DatabaseExecutor::remove(const QString& table, const QString& where,
                                          const QVariantList& whereArgs) {
    Statement run = deleteStatement(table, where, whereArgs);
    const StatementResult result = co_await runStatement(std::move(run));
    co_return result.changes;
}

}  // namespace zoda::sql
