/*
 * Converts one visit between a stored row map and the struct. Field readers from json_fields check
 * each value's type, and the lenient ISO parser reads the visit time. The digits past the
 * millisecond that the text carried are kept beside the QDateTime, so toJson writes the same time
 * text back.
 */
#include "history_model.h"

#include "iso_time.h"
#include "json_fields.h"
#include "url_domain.h"

namespace zoda {

HistoryModel HistoryModel::fromJson(const QVariantMap& json) {
    HistoryModel model;
    model.id = json::optionalInteger(json, QStringLiteral("id"));
    model.userId = json::optionalText(json, QStringLiteral("user_id"));
    model.url = json::text(json, QStringLiteral("url"));
    model.title = json::text(json, QStringLiteral("title"));
    model.faviconUrl = json::optionalText(json, QStringLiteral("favicon_url"));
    model.screenshotPath = json::optionalText(json, QStringLiteral("screenshot_path"));
    model.workspaceId = json::text(json, QStringLiteral("workspace_id"), QStringLiteral("default"));
    const auto visitedAt = json::optionalText(json, QStringLiteral("visited_at"));
    int micros = 0;
    // A missing or unparsable visited_at becomes now. For example "2024-03-05T14:07:09.123456"
    // gives a visitedAt at 09.123 and visitedAtMicros 456, which toIsoString appends again on
    // writing.
    const auto parsed = visitedAt ? parseIsoLenient(*visitedAt, &micros) : std::nullopt;
    model.visitedAt = parsed ? *parsed : Clock::now();
    // A time that fell back to now carries no extra microseconds.
    model.visitedAtMicros = parsed ? micros : 0;
    return model;
}

QVariantMap HistoryModel::toJson() const {
    QVariantMap map;
    if (id) map.insert(QStringLiteral("id"), QVariant::fromValue<qint64>(*id));
    if (userId) map.insert(QStringLiteral("user_id"), *userId);
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("favicon_url"), json::nullable(faviconUrl));
    map.insert(QStringLiteral("screenshot_path"), json::nullable(screenshotPath));
    map.insert(QStringLiteral("workspace_id"), workspaceId);
    map.insert(QStringLiteral("visited_at"), toIsoString(visitedAt, visitedAtMicros));
    return map;
}

HistoryModel HistoryModel::copyWith(qint64 newId) const {
    HistoryModel copy = *this;
    // Every other field, visit time and microseconds included, stays as in the source.
    copy.id = newId;
    return copy;
}

QString HistoryModel::domain() const {
    return domainOf(url);
}

QString HistoryModel::toString() const {
    return QStringLiteral("History(") + (id ? QString::number(*id) : QStringLiteral("null")) +
           QStringLiteral(": ") + title + u')';
}

}  // namespace zoda
