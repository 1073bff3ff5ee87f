/*
 * Reads an ExtensionModel from a loosely typed JSON map, accepting numbers given either as numbers
 * or as decimal text. It writes the model back out as JSON and maps its category to an icon glyph.
 * Only the id is strict: every other field falls back to a default when it is missing or
 * unreadable.
 */
#include "extension_model.h"

#include <QJsonValue>

#include "app/platform/format_exception.h"
#include "iso_time.h"
#include "json_fields.h"

namespace zoda {

namespace {

// The text form of a non-number value, as it would print.
QString textOf(const QVariant& value) {
    // Missing and null values print as "null", which is the text that shows up in the
    // FormatException message for a missing id.
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) return QStringLiteral("null");
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return value.toString();
}

bool isNumber(const QVariant& value) {
    return json::isInteger(value) || value.typeId() == QMetaType::Double ||
           value.typeId() == QMetaType::Float;
}

}  // namespace

ExtensionModel ExtensionModel::fromJson(const QVariantMap& json) {
    ExtensionModel model;

    // A numeric id is used directly. Otherwise the id's text must parse as a decimal number, so
    // "12" gives 12. A missing id is read as "null", which fails and throws FormatException.
    const QVariant id = json.value(QStringLiteral("id"));
    if (isNumber(id)) {
        model.id = id.toLongLong();
    } else {
        bool ok = false;
        model.id = textOf(id).toLongLong(&ok, 10);
        if (!ok) throw FormatException("Invalid radix-10 number: " + textOf(id).toStdString());
    }

    model.name = json::text(json, QStringLiteral("name"));
    model.description = json::text(json, QStringLiteral("description"));
    model.iconUrl = json::optionalText(json, QStringLiteral("icon_url"));
    model.jsCode = json::optionalText(json, QStringLiteral("js_code"));
    // "script" is consulted only when "js_code" is missing.
    if (!model.jsCode) model.jsCode = json::optionalText(json, QStringLiteral("script"));
    model.category = json::text(json, QStringLiteral("category"), QStringLiteral("utility"));

    const QVariant downloads = json.value(QStringLiteral("downloads"));
    // A missing key gives 0; an integer is used directly. Text is parsed in decimal, and anything
    // that does not parse, such as "many", also gives 0 instead of throwing.
    if (json::isAbsent(json, QStringLiteral("downloads"))) {
        model.downloads = 0;
    } else if (json::isInteger(downloads)) {
        model.downloads = downloads.toLongLong();
    } else {
        bool ok = false;
        const qint64 parsed = textOf(downloads).toLongLong(&ok, 10);
        model.downloads = ok ? parsed : 0;
    }

    model.version = json::text(json, QStringLiteral("version"), QStringLiteral("1.0.0"));
    const auto createdAt = json::optionalText(json, QStringLiteral("created_at"));
    // A created_at that is present but does not parse leaves createdAt empty.
    model.createdAt = createdAt ? parseIsoLenient(*createdAt) : std::nullopt;

    const QVariant enabled = json.value(QStringLiteral("is_enabled"));
    // Enabled only for the boolean true or a number equal to 1. The text "true", the number 2 and
    // a missing key all read as disabled.
    model.isEnabled = enabled.typeId() == QMetaType::Bool
                          ? enabled.toBool()
                          : isNumber(enabled) && enabled.toDouble() == 1.0;
    return model;
}

ExtensionModel ExtensionModel::fromJson(const QJsonObject& json) {
    // Converts the object to a variant map and parses it with the map overload.
    return fromJson(json.toVariantMap());
}

// createdAt is not written; a missing icon_url or js_code is written as null.
QJsonObject ExtensionModel::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("description"), description);
    object.insert(QStringLiteral("icon_url"), iconUrl ? QJsonValue(*iconUrl) : QJsonValue());
    object.insert(QStringLiteral("js_code"), jsCode ? QJsonValue(*jsCode) : QJsonValue());
    object.insert(QStringLiteral("category"), category);
    object.insert(QStringLiteral("downloads"), downloads);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("is_enabled"), isEnabled);
    return object;
}

ExtensionModel ExtensionModel::copyWith() const {
    ExtensionModel copy = *this;
    // The copy is always enabled, whatever the original's state.
    copy.isEnabled = true;
    return copy;
}

QString ExtensionModel::categoryIcon() const {
    // The match ignores case. Four categories each have their own glyph, and every other category,
    // including the default "utility", shares one fallback glyph.
    const QString key = category.toLower();
    if (key == QStringLiteral("productivity")) return QStringLiteral("\u26A1");
    if (key == QStringLiteral("privacy")) return QStringLiteral("\U0001F6E1\uFE0F");
    if (key == QStringLiteral("appearance")) return QStringLiteral("\U0001F3A8");
    if (key == QStringLiteral("social")) return QStringLiteral("\U0001F4AC");
    return QStringLiteral("\U0001F527");
}

QString ExtensionModel::toString() const {
    return QStringLiteral("Extension(") + QString::number(id) + QStringLiteral(": ") + name + u')';
}

}  // namespace zoda
