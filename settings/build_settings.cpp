/*
 * Looks up compiled-in settings by name with a linear search of the table; a set environment
 * variable of that name takes precedence, and printable masks secret entries.
 */
#include "build_settings.h"

#include <cstring>

#include "build_settings_table.h"

namespace zoda::settings {

namespace {

const detail::Entry* find(const char* name) {
    // First match by exact name wins; no match gives null.
    for (const auto& entry : detail::kEntries) {
        if (std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace

QString value(const char* name) {
    if (qEnvironmentVariableIsSet(name)) return qEnvironmentVariable(name);
    const auto* entry = find(name);
    if (!entry) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(entry->value));
}

bool isSecret(const char* name) {
    const auto* entry = find(name);
    return entry && entry->secret;
}

QString printable(const char* name) {
    // Secrets are judged by the table, but emptiness by value(), so an environment override
    // counts.
    if (isSecret(name))
        return value(name).isEmpty() ? QStringLiteral("(unset)") : QStringLiteral("****");
    return value(name);
}

}  // namespace zoda::settings
