/*
 * Reads an unpacked extension's manifest into ChromeExtensionModel and its nested config structs,
 * and writes the model back out as JSON. The readers treat a key as missing when it is absent or
 * null, and throw JsonTypeError when the value has the wrong type. ExtensionAction,
 * ContentScriptConfig and BackgroundConfig are each parsed from their own object inside
 * fromManifest. The model also generates extension ids, picks icons by their numeric size keys,
 * and resolves manifest paths inside the extension folder through contained::existingFile.
 */
#include "chrome_extension_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <climits>

#include "app/models/json_type_error.h"
#include "app/utils/contained_path.h"
#include "app/utils/string_hash.h"

namespace zoda {

namespace {

// The message names the key in quotes followed by the expected kind, for example "\"matches\" is
// not a list of text".
[[noreturn]] void wrongType(const QString& key, const char* expected) {
    throw JsonTypeError(("\"" + key + "\" is not " + QString::fromLatin1(expected)).toStdString());
}

// An absent key, an explicit null and an undefined value all count as missing, so each reader
// returns its fallback for them.
bool present(const QJsonObject& json, const QString& key) {
    return json.contains(key) && !json.value(key).isNull() && !json.value(key).isUndefined();
}

std::optional<QString> optionalText(const QJsonObject& json, const QString& key) {
    if (!present(json, key)) return std::nullopt;
    const QJsonValue value = json.value(key);
    if (!value.isString()) wrongType(key, "a text");
    return value.toString();
}

QString text(const QJsonObject& json, const QString& key, const QString& fallback) {
    return optionalText(json, key).value_or(fallback);
}

QStringList textList(const QJsonObject& json, const QString& key) {
    if (!present(json, key)) return {};
    const QJsonValue value = json.value(key);
    if (!value.isArray()) wrongType(key, "a list of text");
    QStringList list;
    // A single non-text element rejects the whole list, rather than being skipped.
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) wrongType(key, "a list of text");
        list << element.toString();
    }
    return list;
}

bool boolean(const QJsonObject& json, const QString& key, bool fallback) {
    if (!present(json, key)) return fallback;
    const QJsonValue value = json.value(key);
    if (!value.isBool()) wrongType(key, "a boolean");
    return value.toBool();
}

std::optional<QJsonObject> optionalObject(const QJsonObject& json, const QString& key) {
    if (!present(json, key)) return std::nullopt;
    const QJsonValue value = json.value(key);
    if (!value.isObject()) wrongType(key, "an object");
    return value.toObject();
}

int integer(const QJsonObject& json, const QString& key, int fallback) {
    if (!present(json, key)) return fallback;
    const QJsonValue value = json.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || number != double(qint64(number)) || number < INT_MIN ||
        number > INT_MAX)
        wrongType(key, "an integer");
    return int(number);
}

// A size key as a number; a key that is not a number counts as 0.
qint64 sizeOf(const QString& key) {
    // "128" gives 128 and "-5" gives -5; "128x128" fails to parse and gives 0.
    bool ok = false;
    const qint64 size = key.toLongLong(&ok, 10);
    return ok ? size : 0;
}

QString textOfValue(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
        }
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        default:
            return QString();
    }
}

QJsonArray toArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// No value is written as JSON null rather than leaving the key out.
QJsonValue nullable(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

}  // namespace

ContentScriptConfig ContentScriptConfig::fromJson(const QJsonObject& json) {
    ContentScriptConfig config;
    config.matches = textList(json, QStringLiteral("matches"));
    config.excludeMatches = textList(json, QStringLiteral("exclude_matches"));
    config.js = textList(json, QStringLiteral("js"));
    config.css = textList(json, QStringLiteral("css"));
    // Passing the member's own initial value as the fallback keeps the defaults "document_idle"
    // and "ISOLATED" when the key is missing.
    config.runAt = text(json, QStringLiteral("run_at"), config.runAt);
    config.allFrames = boolean(json, QStringLiteral("all_frames"), false);
    config.world = text(json, QStringLiteral("world"), config.world);
    return config;
}

QJsonObject ContentScriptConfig::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("matches"), toArray(matches));
    object.insert(QStringLiteral("exclude_matches"), toArray(excludeMatches));
    object.insert(QStringLiteral("js"), toArray(js));
    object.insert(QStringLiteral("css"), toArray(css));
    object.insert(QStringLiteral("run_at"), runAt);
    object.insert(QStringLiteral("all_frames"), allFrames);
    object.insert(QStringLiteral("world"), world);
    return object;
}

BackgroundConfig BackgroundConfig::fromJson(const QJsonObject& json) {
    BackgroundConfig config;
    config.serviceWorker = optionalText(json, QStringLiteral("service_worker"));
    config.scripts = textList(json, QStringLiteral("scripts"));
    config.persistent = boolean(json, QStringLiteral("persistent"), false);
    return config;
}

ExtensionAction ExtensionAction::fromJson(const QJsonObject& json) {
    ExtensionAction action;
    action.defaultPopup = optionalText(json, QStringLiteral("default_popup"));
    action.defaultTitle = optionalText(json, QStringLiteral("default_title"));
    const QJsonValue icon = json.value(QStringLiteral("default_icon"));
    // A default_icon that is neither text nor an object, for example a number, is ignored without
    // an error.
    if (icon.isString()) {
        action.defaultIcon = icon.toString();
    } else if (icon.isObject()) {
        const QJsonObject sizes = icon.toObject();
        QString best;
        qint64 bestSize = -1;
        // Picks the largest numeric key. Because the comparison is strict, the first key met wins
        // a tie. For {"16":"a.png","48":"b.png"} the result is b.png. A non-numeric key counts as
        // 0, so it can still be chosen when nothing is larger.
        for (auto it = sizes.begin(); it != sizes.end(); ++it) {
            const qint64 size = sizeOf(it.key());
            if (size > bestSize) {
                bestSize = size;
                best = it.key();
            }
        }
        // An empty map, or a map whose keys are all negative numbers, never moves bestSize above
        // -1, so no icon is set.
        if (bestSize >= 0) {
            const QJsonValue path = sizes.value(best);
            // Only the chosen entry is type-checked; other entries may hold any value.
            if (!path.isString()) wrongType(QStringLiteral("default_icon"), "a map of text");
            action.defaultIcon = path.toString();
        }
    }
    return action;
}

ChromeExtensionModel ChromeExtensionModel::fromManifest(const QJsonObject& manifest,
                                                        const QString& localPath,
                                                        const QString& id) {
    ChromeExtensionModel model;
    model.id = id;
    // The member defaults "Unknown Extension" and "1.0.0" apply when the key is missing.
    model.name = text(manifest, QStringLiteral("name"), model.name);
    model.version = text(manifest, QStringLiteral("version"), model.version);
    model.description = optionalText(manifest, QStringLiteral("description"));
    // A manifest without manifest_version is read as version 2.
    model.manifestVersion = integer(manifest, QStringLiteral("manifest_version"), 2);
    model.permissions = textList(manifest, QStringLiteral("permissions"));
    model.hostPermissions = textList(manifest, QStringLiteral("host_permissions"));

    if (present(manifest, QStringLiteral("content_scripts"))) {
        const QJsonValue scripts = manifest.value(QStringLiteral("content_scripts"));
        if (!scripts.isArray()) wrongType(QStringLiteral("content_scripts"), "a list of objects");
        for (const QJsonValue& entry : scripts.toArray()) {
            if (!entry.isObject())
                wrongType(QStringLiteral("content_scripts"), "a list of objects");
            model.contentScripts << ContentScriptConfig::fromJson(entry.toObject());
        }
    }
    if (const auto background = optionalObject(manifest, QStringLiteral("background")))
        model.background = BackgroundConfig::fromJson(*background);
    // Only the first object among action, browser_action and page_action is used; any later ones
    // are not read.
    for (const QString& key : {QStringLiteral("action"), QStringLiteral("browser_action"),
                               QStringLiteral("page_action")}) {
        if (const auto action = optionalObject(manifest, key)) {
            model.action = ExtensionAction::fromJson(*action);
            break;
        }
    }
    if (const auto icons = optionalObject(manifest, QStringLiteral("icons"))) {
        // Icon values are converted with textOfValue instead of being checked, so a non-text icon
        // never throws; it just becomes text.
        for (auto it = icons->begin(); it != icons->end(); ++it)
            model.icons.insert(it.key(), textOfValue(it.value()));
    }
    model.optionsPage = optionalText(manifest, QStringLiteral("options_page"));
    // options_ui.page is read only when options_page is missing.
    if (!model.optionsPage) {
        if (const auto ui = optionalObject(manifest, QStringLiteral("options_ui")))
            model.optionsPage = optionalText(*ui, QStringLiteral("page"));
    }
    model.localPath = localPath;
    return model;
}

// background, action, jsContents and cssContents are not written. Missing description and
// options_page are written as null. installed_at is written as ISO text with milliseconds.
QJsonObject ChromeExtensionModel::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("description"), nullable(description));
    object.insert(QStringLiteral("manifest_version"), manifestVersion);
    object.insert(QStringLiteral("permissions"), toArray(permissions));
    object.insert(QStringLiteral("host_permissions"), toArray(hostPermissions));
    QJsonArray scripts;
    for (const ContentScriptConfig& script : contentScripts) scripts << script.toJson();
    object.insert(QStringLiteral("content_scripts"), scripts);
    QJsonObject iconMap;
    for (auto it = icons.begin(); it != icons.end(); ++it) iconMap.insert(it.key(), it.value());
    object.insert(QStringLiteral("icons"), iconMap);
    object.insert(QStringLiteral("options_page"), nullable(optionsPage));
    object.insert(QStringLiteral("local_path"), localPath);
    object.insert(QStringLiteral("is_enabled"), isEnabled);
    object.insert(QStringLiteral("installed_at"), installedAt.toString(Qt::ISODateWithMs));
    return object;
}

ChromeExtensionModel ChromeExtensionModel::copyWith(bool enabled) const {
    // The copy includes the in-memory script and style texts.
    ChromeExtensionModel copy = *this;
    copy.isEnabled = enabled;
    return copy;
}

QString ChromeExtensionModel::generateExtensionId(const QString& name) {
    QString s;
    // After lower-casing, only ASCII letters and digits are kept. For example "My Ext 2!" keeps
    // "myext2", and the id is "myext2" followed by the hash of "myext2". Names longer than 16 kept
    // characters are cut for the prefix, but the hash still covers every kept character.
    for (const QChar c : name.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) s += c;
    }
    return s.left(16) + stringHashHex(s);
}

std::optional<QString> ChromeExtensionModel::bestIconPath() const {
    if (icons.isEmpty()) return std::nullopt;
    qint64 largest = 0;
    bool first = true;
    // The first key always seeds largest, even when it parses to 0 or a negative number. Later
    // keys replace it only when they are larger.
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        const qint64 size = sizeOf(it.key());
        if (first || size > largest) largest = size;
        first = false;
    }
    // The lookup uses the plain decimal form of the number. So a key spelled "048" parses to 48,
    // but the lookup for "48" fails and gives none. A map whose largest value came from a
    // non-numeric key looks up "0" and also gives none.
    const auto found = icons.find(QString::number(largest));
    if (found == icons.end()) return std::nullopt;
    return found.value();
}

QString ChromeExtensionModel::getResourcePath(const QString& relativePath) const {
    // Plain joining of the two parts; ".." and absolute parts are not resolved here.
    return localPath + u'/' + relativePath;
}

QString ChromeExtensionModel::rootRelative(const QString& manifestPath) {
    // Only one leading slash is removed: "/js/a.js" becomes "js/a.js", while "//x" becomes "/x".
    return manifestPath.startsWith(u'/') ? manifestPath.mid(1) : manifestPath;
}

std::optional<QString> ChromeExtensionModel::resolveInside(const QString& relativePath) const {
    return contained::existingFile(localPath, rootRelative(relativePath));
}

bool ChromeExtensionModel::hasBackground() const {
    // A background object with neither a service worker nor any scripts counts as having no
    // background.
    return background && (background->serviceWorker || !background->scripts.isEmpty());
}

QString ChromeExtensionModel::toString() const {
    return QStringLiteral("ChromeExtension(") + id + QStringLiteral(": ") + name +
           QStringLiteral(" v") + version + u')';
}

}  // namespace zoda
