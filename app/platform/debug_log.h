#pragma once

#include <QString>

namespace zoda {

// The debug console: one line (or several, split at newlines) to standard error, as given.
void debugPrint(const QString& text);

}  // namespace zoda
