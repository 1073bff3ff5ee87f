#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariantList>

#include "sql_types.h"

namespace zoda::sql {

// Runs SQL on one connection: the database itself, or a transaction in progress, or the
// database handed to the creation and upgrade steps. Every value is a bound parameter;
// table and column names are quoted.
class DatabaseExecutor {
public:
    virtual ~DatabaseExecutor() = default;

    // Runs sql (several statements when args is empty); returns nothing.
    // The overloads without values build no default argument inside the caller's co_await
    // operand (GCC 12).
    QCoro::Task<> execute(const QString& sql);
    QCoro::Task<> execute(const QString& sql, const QVariantList& args);
    // The row id of the inserted row; 0 when nothing was inserted (e.g. ignored on conflict).
    QCoro::Task<qint64> rawInsert(const QString& sql, const QVariantList& args = {});
    QCoro::Task<Rows> rawQuery(const QString& sql);
    QCoro::Task<Rows> rawQuery(const QString& sql, const QVariantList& args);
    // The number of rows changed.
    QCoro::Task<int> rawUpdate(const QString& sql, const QVariantList& args = {});
    QCoro::Task<int> rawDelete(const QString& sql, const QVariantList& args = {});

    QCoro::Task<qint64> insert(const QString& table, const QVariantMap& values,
                               ConflictAlgorithm conflict = ConflictAlgorithm::none);
    QCoro::Task<Rows> query(const QString& table);
    QCoro::Task<Rows> query(const QString& table, const QueryOptions& options);
    QCoro::Task<int> update(const QString& table, const QVariantMap& values,
                            const QString& where = {}, const QVariantList& whereArgs = {},
                            ConflictAlgorithm conflict = ConflictAlgorithm::none);
    // DELETE; every row when where is empty.
    QCoro::Task<int> remove(const QString& table, const QString& where = {},
                            const QVariantList& whereArgs = {});

    // The statement texts behind insert, query, update and remove.
    static Statement insertStatement(const QString& table, const QVariantMap& values,
                                     ConflictAlgorithm conflict);
    static Statement queryStatement(const QString& table, const QueryOptions& options);
    static Statement updateStatement(const QString& table, const QVariantMap& values,
                                     const QString& where, const QVariantList& whereArgs,
                                     ConflictAlgorithm conflict);
    static Statement deleteStatement(const QString& table, const QString& where,
                                     const QVariantList& whereArgs);
    static QString quoteIdentifier(const QString& name);

protected:
    virtual QCoro::Task<StatementResult> runStatement(Statement statement) = 0;
};

}  // namespace zoda::sql
