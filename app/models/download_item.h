#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "app/platform/clock.h"

namespace zoda {

// The state of a download; stored as its position in this list.
enum class DownloadStatus { pending, downloading, completed, failed, cancelled };

// One download as the downloads table and the downloads screen see it. Build it with named
// fields: DownloadItem{.id = ..., .url = ..., .filename = ..., .savePath = ..., .userId = ...}.
struct DownloadItem {
    QString id{};  // the start time in milliseconds since the epoch, as decimal text
    QString url{};
    QString filename{};     // a bare name, directly inside the downloads folder
    QString savePath{};     // the downloads folder + "/" + filename
    QString userId{};       // the signed-in user's uid, or "anonymous" for a guest
    double progress = 0.0;  // 0 to 1
    qint64 totalBytes = 0;  // the declared length; 0 when the server declared none
    qint64 downloadedBytes = 0;
    DownloadStatus status = DownloadStatus::pending;
    QDateTime startTime = Clock::now();
    std::optional<QDateTime> completeTime{};

    // The stored row: the field names as keys, status as its position, the times as local
    // ISO-8601 text, no completion time as null.
    QVariantMap toMap() const;
    // The inverse of toMap. A missing or null "userId" reads as "anonymous". A value that no
    // status has reads as failed and an unreadable start time as now, so one damaged row does
    // not hide the others.
    static DownloadItem fromMap(const QVariantMap& map);

    // pending or downloading: the transfer has not ended.
    bool isActive() const {
        return status == DownloadStatus::pending || status == DownloadStatus::downloading;
    }
};

// The status of a stored position; failed for one that no status has.
DownloadStatus downloadStatusFromIndex(qint64 index);

}  // namespace zoda
