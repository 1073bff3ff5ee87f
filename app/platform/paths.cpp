#include "paths.h"

#include <QDir>
#include <QFile>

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

// The folder the desktop names for key ("DOCUMENTS", "DOWNLOAD") in user-dirs.dirs of the
// configuration folder, as the desktop's own tools write it: XDG_<key>_DIR="$HOME/Name" or an
// absolute path. Empty when the file does not name one.
QString fromUserDirsFile(const QString& key) {
    const QString config = fromEnv("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    const QString prefix = QStringLiteral("XDG_") + key + QStringLiteral("_DIR=");
    QString found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(prefix)) continue;
        QString value = line.mid(prefix.size());
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"')) continue;
        value =
            value.mid(1, value.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
        if (value == QStringLiteral("$HOME") || value.startsWith(QStringLiteral("$HOME/"))) {
            value = home() + value.mid(5);
        } else if (!value.startsWith(u'/')) {
            continue;  // neither absolute nor under the home folder
        }
        found = value;  // the last line wins, as when the file is sourced by a shell
    }
    return found;
}

// The environment first, then the desktop's user-dirs file, then ~/fallbackName.
QString userDirectory(const char* variable, const QString& key, const QString& fallbackName) {
    QString path = qEnvironmentVariable(variable);
    if (path.isEmpty()) path = fromUserDirsFile(key);
    if (path.isEmpty()) path = home() + u'/' + fallbackName;
    return path;
}

QString ensured(const QString& path) {
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

}  // namespace

QString documentsDirectory() {
    return ensured(userDirectory("XDG_DOCUMENTS_DIR", QStringLiteral("DOCUMENTS"),
                                 QStringLiteral("Documents")));
}

QString applicationSupportDirectory() {
    const QString base = fromEnv("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
    return ensured(base + u'/' + settings::value("ZODA_COMPANY_NAME") + u'/' +
                   settings::value("ZODA_PRODUCT_NAME"));
}

QString downloadsDirectory() {
    return QDir::cleanPath(
        userDirectory("XDG_DOWNLOAD_DIR", QStringLiteral("DOWNLOAD"), QStringLiteral("Downloads")));
}

QString databasesDirectory() {
    return ensured(applicationSupportDirectory() + QStringLiteral("/databases"));
}

QString webViewProfileDirectory() {
    return QDir::cleanPath(applicationSupportDirectory() + QStringLiteral("/webview"));
}

}  // namespace zoda::paths
