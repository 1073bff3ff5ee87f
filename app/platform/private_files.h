#pragma once

#include <QString>

namespace zoda::paths {

// Makes the folder (with any missing parents, which keep the usual mode) for the user alone:
// 0700. One made by an earlier run is narrowed to that. False when it cannot be made.
bool makePrivateFolder(const QString& path);

// Makes an empty file at path for the user alone (0600) when there is none, so that what is
// written into it later (a database and the journals that take its mode) is never readable by
// others; one made by an earlier run is narrowed to that. False when it cannot be made.
bool makePrivateFile(const QString& path);

}  // namespace zoda::paths
