#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Reading fields of a JSON object or stored row (a QVariantMap). A missing key and a null
// value both count as absent; a present value of the wrong kind throws JsonTypeError.
namespace zoda::json {

bool isAbsent(const QVariantMap& map, const QString& key);
// True for an integer value (or a real without a fractional part), false for bool and text.
bool isInteger(const QVariant& value);

std::optional<QString> optionalText(const QVariantMap& map, const QString& key);
QString text(const QVariantMap& map, const QString& key, const QString& fallback = {});
std::optional<qint64> optionalInteger(const QVariantMap& map, const QString& key);
qint64 integer(const QVariantMap& map, const QString& key, qint64 fallback);

// A text or null for writing an optional text.
QVariant nullable(const std::optional<QString>& value);

}  // namespace zoda::json
