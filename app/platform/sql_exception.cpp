/*
 * Builds SqlException, which stores SQLite's primary and extended codes with the message, SQL and
 * path. what() is composed from the same text by describe, which leaves out the sql and path parts
 * when they are empty.
 */
#include "sql_exception.h"

#include <sqlite3.h>

namespace zoda::sql {

SqlException::SqlException(int code, int extendedCode, const QString& message, const QString& sql,
                           const QString& path)
    : std::runtime_error(describe(message, sql, path)),
      mCode(code),
      mExtendedCode(extendedCode),
      mMessage(message),
      mSql(sql),
      mPath(path) {}

std::string SqlException::describe(const QString& message, const QString& sql,
                                   const QString& path) {
    QString text = QStringLiteral("DatabaseException(") + message + u')';
    if (!sql.isEmpty()) text += QStringLiteral(" sql '") + sql + u'\'';
    if (!path.isEmpty()) text += QStringLiteral(" path '") + path + u'\'';
    return text.toStdString();
}

bool SqlException::isUniqueConstraintError() const {
    // A duplicate primary key counts as a unique violation too, so one check covers both.
    return mExtendedCode == SQLITE_CONSTRAINT_UNIQUE ||
           mExtendedCode == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool SqlException::isNotADatabaseError() const {
    return mCode == SQLITE_NOTADB;
}

bool SqlException::isOpenFailedError() const {
    return mCode == SQLITE_CANTOPEN;
}

}  // namespace zoda::sql
