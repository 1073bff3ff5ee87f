#include "sql_factory.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace zoda::sql {

namespace {
bool gFfiSelected = false;
}

void loadSqliteLibrary() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(":memory:", &db);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw std::runtime_error("SQLite could not open an in-memory database: " + message);
    }
    sqlite3_close(db);
}

void useFfiFactory() { gFfiSelected = true; }

bool ffiFactorySelected() { return gFfiSelected; }

}  // namespace zoda::sql
