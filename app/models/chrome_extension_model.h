#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace zoda {

// One entry of a manifest's "content_scripts".
struct ContentScriptConfig {
    QStringList matches;
    QStringList excludeMatches;
    QStringList js;
    QStringList css;
    QString runAt = QStringLiteral("document_idle");
    bool allFrames = false;
    QString world = QStringLiteral("ISOLATED");

    // Throws JsonTypeError for a value of the wrong type.
    static ContentScriptConfig fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The manifest's "background".
struct BackgroundConfig {
    std::optional<QString> serviceWorker;
    QStringList scripts;
    bool persistent = false;

    static BackgroundConfig fromJson(const QJsonObject& json);
};

// The manifest's "action", "browser_action" or "page_action".
struct ExtensionAction {
    std::optional<QString> defaultPopup;
    std::optional<QString> defaultIcon;  // from a size map: the path under the largest size
    std::optional<QString> defaultTitle;

    static ExtensionAction fromJson(const QJsonObject& json);
};

// An installed Chrome extension, built from its unpacked folder's manifest.
class ChromeExtensionModel {
public:
    QString id;
    QString name = QStringLiteral("Unknown Extension");
    QString version = QStringLiteral("1.0.0");
    std::optional<QString> description;
    int manifestVersion = 2;
    QStringList permissions;
    QStringList hostPermissions;
    QList<ContentScriptConfig> contentScripts;
    std::optional<BackgroundConfig> background;
    std::optional<ExtensionAction> action;
    QMap<QString, QString> icons;  // size text to path
    std::optional<QString> optionsPage;
    QString localPath;
    bool isEnabled = true;
    QDateTime installedAt = QDateTime::currentDateTime();
    // The texts named by the content scripts, by the path as the manifest writes it; memory only.
    QMap<QString, QString> jsContents;
    QMap<QString, QString> cssContents;

    // Reads every known key of a manifest whose name and description are already resolved.
    // Enabled and stamped now. Throws JsonTypeError for a value of the wrong type.
    static ChromeExtensionModel fromManifest(const QJsonObject& manifest, const QString& localPath,
                                             const QString& id);

    // "id", "name", "version", "description", "manifest_version", "permissions",
    // "host_permissions", "content_scripts", "icons", "options_page", "local_path",
    // "is_enabled", "installed_at".
    QJsonObject toJson() const;
    ChromeExtensionModel copyWith(bool enabled) const;

    // The first 16 letters and digits of the lower-cased name, then the hash of all of them.
    static QString generateExtensionId(const QString& name);

    // The icon under the largest numeric size key, when that key is spelled in plain decimal.
    std::optional<QString> bestIconPath() const;
    // localPath + "/" + relativePath, unchecked: use resolveInside to read from it.
    QString getResourcePath(const QString& relativePath) const;
    // The file relativePath names when it lies inside the extension's folder (after resolving
    // "..", symbolic links and absolute forms); none otherwise, so a manifest cannot point the
    // browser at files outside its folder. A leading "/" names the folder itself.
    std::optional<QString> resolveInside(const QString& relativePath) const;
    // A manifest path as Chrome reads it: one leading "/" is the extension's root.
    static QString rootRelative(const QString& manifestPath);
    bool hasBackground() const;
    bool hasContentScripts() const { return !contentScripts.isEmpty(); }

    bool operator==(const ChromeExtensionModel& other) const { return id == other.id; }
    QString toString() const;
};

}  // namespace zoda
