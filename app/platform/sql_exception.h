#pragma once

#include <QString>
#include <stdexcept>

namespace zoda::sql {

// An error of SQLite or of the database layer. what() reads, e.g.,
// "DatabaseException(file is not a database) sql 'PRAGMA user_version' path '/x/y.db'".
// Bound values are never part of the text: they may hold the user's data.
class SqlException : public std::runtime_error {
public:
    SqlException(int code, int extendedCode, const QString& message, const QString& sql = {},
                 const QString& path = {});

    // The primary SQLite result code (SQLITE_CONSTRAINT, SQLITE_NOTADB, ...).
    int code() const { return mCode; }
    // The extended result code (SQLITE_CONSTRAINT_UNIQUE, ...).
    int extendedCode() const { return mExtendedCode; }
    // SQLite's own message, e.g. "file is not a database".
    QString message() const { return mMessage; }
    QString sql() const { return mSql; }
    // The database file, for errors of opening it.
    QString path() const { return mPath; }

    bool isUniqueConstraintError() const;
    bool isNotADatabaseError() const;
    bool isOpenFailedError() const;

private:
    static std::string describe(const QString& message, const QString& sql, const QString& path);

    int mCode;
    int mExtendedCode;
    QString mMessage;
    QString mSql;
    QString mPath;
};

}  // namespace zoda::sql
