#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace zoda {

// One catalogue script, from the catalogue service or from a row of the script cache.
struct ExtensionModel {
    qint64 id = 0;
    QString name;
    QString description;
    std::optional<QString> iconUrl;
    std::optional<QString> jsCode;  // the script text
    QString category = QStringLiteral("utility");
    qint64 downloads = 0;
    QString version = QStringLiteral("1.0.0");
    std::optional<QDateTime> createdAt;
    bool isEnabled = false;

    // Reads a record. "id" must be a number or decimal text (FormatException otherwise); text
    // fields must be text when present (JsonTypeError otherwise); "js_code" falls back to
    // "script"; "downloads" that is not a number or decimal text reads as 0; "is_enabled" is
    // true only for true or the number 1.
    static ExtensionModel fromJson(const QVariantMap& json);
    static ExtensionModel fromJson(const QJsonObject& json);
    // "id", "name", "description", "icon_url", "js_code", "category", "downloads", "version",
    // "is_enabled" (a bool); the creation time is not written.
    QJsonObject toJson() const;
    // A copy, enabled.
    ExtensionModel copyWith() const;
    // The emoji of the category on the store cards.
    QString categoryIcon() const;

    bool operator==(const ExtensionModel& other) const { return id == other.id; }
    QString toString() const;
};

}  // namespace zoda
