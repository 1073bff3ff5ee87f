#pragma once

#include <QString>
#include <QStringList>

// Settings of the build: compiled in from CMake cache variables, each overridable at run
// time by an environment variable of the same name.
namespace zoda::settings {

// The value of a setting; the environment variable of that name wins when it is set.
// An unknown name gives the empty text.
QString value(const char* name);

// Whether a setting is a key or token that must never reach a log line.
bool isSecret(const char* name);

// For log lines: the value, or a fixed mask for secret settings.
QString printable(const char* name);

}  // namespace zoda::settings
