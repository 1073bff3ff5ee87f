#pragma once

namespace zoda::sql {

// Loads the SQLite library by opening an in-memory database and closing it again.
// Throws std::runtime_error when SQLite cannot open it.
void loadSqliteLibrary();
// Makes the SQLite-backed factory the default for every database opened later.
void useFfiFactory();
bool ffiFactorySelected();

}  // namespace zoda::sql
