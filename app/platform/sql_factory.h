#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "sql_database.h"

namespace zoda::sql {

// Opens SQLite files for the database layer and keeps one connection per file.
class DatabaseFactory {
public:
    explicit DatabaseFactory(QString name) : mName(std::move(name)) {}

    // "default" or "ffi".
    const QString& name() const { return mName; }
    QCoro::Task<std::shared_ptr<Database>> openDatabase(QString path, OpenOptions options);

    // Drops db from the open files, so that the next open of its path opens it again.
    static QCoro::Task<> forget(QString path, const Database* db);
    // The absolute form of path under which its connection is kept.
    static QString normalizedPath(const QString& path);

private:
    static QCoro::Task<std::shared_ptr<Database>> openNew(QString path, OpenOptions options);

    QString mName;
};

// Loads the SQLite library by opening an in-memory database and closing it again.
// Throws std::runtime_error when SQLite cannot open it.
void loadSqliteLibrary();
// Makes the SQLite-backed factory the default for every database opened later.
void useFfiFactory();
bool ffiFactorySelected();
// The factory that openDatabase uses now.
DatabaseFactory& databaseFactory();

}  // namespace zoda::sql
