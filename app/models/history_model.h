#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/platform/clock.h"

namespace zoda {

// One recorded visit, as stored in the table history. Build it with named fields:
// HistoryModel{.url = ..., .title = ..., .workspaceId = ...}.
struct HistoryModel {
    std::optional<qint64> id{};  // none until stored
    std::optional<QString> userId{};
    QString url{};
    QString title{};
    std::optional<QString> faviconUrl{};
    std::optional<QString> screenshotPath{};  // the visit's JPEG screenshot
    QString workspaceId{};
    QDateTime visitedAt = Clock::now();
    // The microseconds past visitedAt's millisecond (0..999) that a time written elsewhere
    // carried; kept so that its text comes back the same.
    int visitedAtMicros = 0;

    // Reads a stored row: "url" and "title" "" when missing, "workspace_id" "default",
    // "visited_at" now when missing or unparsable. A value of the wrong kind throws
    // JsonTypeError.
    static HistoryModel fromJson(const QVariantMap& json);
    // "id" and "user_id" only when set (so an insert lets the database choose the row id);
    // absent texts as null.
    QVariantMap toJson() const;
    HistoryModel copyWith(qint64 newId) const;
    QString domain() const;
    QString toString() const;
};

}  // namespace zoda
