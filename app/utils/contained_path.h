#pragma once

#include <QString>
#include <optional>

namespace zoda {

// Paths that outside input names (archive entries, manifest paths) kept inside one folder.
namespace contained {

// folder joined with relative, normalised, when it stays strictly inside folder; none for an
// empty, absolute ("/x", "\x") or drive ("C:x") name, or one whose ".." steps lead out. A
// backslash counts as a separator, as it does on Windows.
std::optional<QString> join(const QString& folder, const QString& relative);

// Whether some existing part of path below folder (path itself included) is a symbolic link,
// through which a write would land elsewhere.
bool passesThroughLink(const QString& folder, const QString& path);

// The existing regular file that relative names inside folder, with every link resolved, when
// it really lies inside folder; none otherwise.
std::optional<QString> existingFile(const QString& folder, const QString& relative);

}  // namespace contained

}  // namespace zoda
