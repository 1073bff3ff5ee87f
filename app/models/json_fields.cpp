/*
 * Typed readers over a QVariantMap row. Each optional reader first asks isAbsent, then checks the
 * variant's type id and throws JsonTypeError through wrongKind, naming the key. The plain forms
 * apply a fallback to the optional result. nullable is the writing side: it turns an unset text
 * into an invalid QVariant, which isAbsent reads back as absent.
 */
#include "json_fields.h"

#include <cmath>

#include "json_type_error.h"

namespace zoda::json {

namespace {

// The message carries the variant's actual type name, the expected kind and the key.
[[noreturn]] void wrongKind(const QString& key, const QVariant& value, const char* expected) {
    throw JsonTypeError(
        QStringLiteral("type '%1' is not a subtype of type '%2' (key \"%3\")")
            .arg(QString::fromLatin1(value.typeName()), QString::fromLatin1(expected), key)
            .toStdString());
}

}  // namespace

bool isAbsent(const QVariantMap& map, const QString& key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return true;
    const QVariant& value = *it;
    // Absent covers a missing key, an invalid variant, a nullptr value and a null QJsonValue held
    // in a variant.
    return !value.isValid() || value.typeId() == QMetaType::Nullptr ||
           (value.typeId() == QMetaType::QJsonValue && value.isNull());
}

bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        // A real counts only when finite and whole: 3.0 does, 3.5, infinity and NaN do not. Bool
        // and text fall to default and return false.
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            return std::isfinite(d) && std::floor(d) == d;
        }
        default:
            return false;
    }
}

std::optional<QString> optionalText(const QVariantMap& map, const QString& key) {
    if (isAbsent(map, key)) return std::nullopt;
    const QVariant value = map.value(key);
    // Only a QString passes; a number is never turned into text here.
    if (value.typeId() != QMetaType::QString) wrongKind(key, value, "String?");
    return value.toString();
}

QString text(const QVariantMap& map, const QString& key, const QString& fallback) {
    return optionalText(map, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const QVariantMap& map, const QString& key) {
    if (isAbsent(map, key)) return std::nullopt;
    const QVariant value = map.value(key);
    if (!isInteger(value)) wrongKind(key, value, "int?");
    // For a whole real the conversion is exact: 3.0 reads as 3.
    return value.toLongLong();
}

qint64 integer(const QVariantMap& map, const QString& key, qint64 fallback) {
    return optionalInteger(map, key).value_or(fallback);
}

QVariant nullable(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

}  // namespace zoda::json
