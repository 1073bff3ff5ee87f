#include "paths.h"

#include <QDir>

#include "settings/build_settings.h"

namespace zoda::paths {

namespace {

QString home() {
    const QString h = qEnvironmentVariable("HOME");
    return h.isEmpty() ? QDir::homePath() : h;
}

QString fromEnv(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString ensured(const QString& path) {
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

}  // namespace

QString documentsDirectory() {
    return ensured(fromEnv("XDG_DOCUMENTS_DIR", home() + QStringLiteral("/Documents")));
}

QString applicationSupportDirectory() {
    const QString base = fromEnv("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    return ensured(base + u'/' + settings::value("ZODA_COMPANY_NAME") + u'/' +
                   settings::value("ZODA_PRODUCT_NAME"));
}

QString downloadsDirectory() {
    return QDir::cleanPath(fromEnv("XDG_DOWNLOAD_DIR", home() + QStringLiteral("/Downloads")));
}

QString databasesDirectory() { return ensured(applicationSupportDirectory() + QStringLiteral("/databases")); }

}  // namespace zoda::paths
