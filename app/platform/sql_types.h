#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace zoda::sql {

// One result row: column name -> value (INTEGER -> qint64, REAL -> double, TEXT -> QString,
// BLOB -> QByteArray, NULL -> a null QVariant).
using Row = QVariantMap;
using Rows = QList<QVariantMap>;

// What an insert or update does when it meets a constraint it would break.
enum class ConflictAlgorithm { none, rollback, abort, fail, ignore, replace };

// The parts of a SELECT built by DatabaseExecutor::query. where, groupBy, having and orderBy are
// SQL written by the caller's code; every value goes into whereArgs.
struct QueryOptions {
    bool distinct = false;
    QStringList columns;  // empty: every column
    QString where;
    QVariantList whereArgs;
    QString groupBy;
    QString having;
    QString orderBy;
    std::optional<int> limit;
    std::optional<int> offset;
};

// One request to the worker: SQL text, its bound values and what the caller wants back.
struct Statement {
    enum class Kind { execute, query, insert, update };
    QString sql;
    QVariantList args;
    Kind kind = Kind::execute;
};

struct StatementResult {
    Rows rows;                // rows of the last statement that returned columns
    qint64 lastInsertId = 0;  // 0 when the statement inserted nothing
    int changes = 0;          // rows changed by the last statement
};

}  // namespace zoda::sql
