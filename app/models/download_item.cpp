/*
 * Converts a DownloadItem to and from the map stored for each downloads row. Status is stored as
 * its position in kStatuses, and times are stored as ISO text. Reading is forgiving: a missing or
 * damaged value becomes a default, so one bad row still gives an item.
 */
#include "download_item.h"

#include <QVariant>
#include <array>

#include "app/models/iso_time.h"

namespace zoda {

namespace {

const QString kAnonymous = QStringLiteral("anonymous");

QString textOf(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    // A null or missing value becomes empty text rather than the text of an invalid variant.
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

namespace {

// Every status, in the order that gives its stored position.
constexpr std::array kStatuses{DownloadStatus::pending, DownloadStatus::downloading,
                               DownloadStatus::completed, DownloadStatus::failed,
                               DownloadStatus::cancelled};
// Checked at compile time: each status's enum value must equal its index in kStatuses, so the
// stored positions and the enum cannot drift apart.
static_assert([] {
    for (std::size_t i = 0; i < kStatuses.size(); ++i)
        if (std::size_t(kStatuses[i]) != i) return false;
    return true;
}());

}  // namespace

DownloadStatus downloadStatusFromIndex(qint64 index) {
    // Positions outside 0 to 4 read as failed. For example 2 gives completed, while 7 or -1 give
    // failed.
    if (index < 0 || index >= qint64(kStatuses.size())) return DownloadStatus::failed;
    return kStatuses[std::size_t(index)];
}

QVariantMap DownloadItem::toMap() const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("filename"), filename);
    map.insert(QStringLiteral("savePath"), savePath);
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("progress"), progress);
    map.insert(QStringLiteral("totalBytes"), totalBytes);
    map.insert(QStringLiteral("downloadedBytes"), downloadedBytes);
    // The status is stored as its enum position, which downloadStatusFromIndex reads back.
    map.insert(QStringLiteral("status"), int(status));
    map.insert(QStringLiteral("startTime"), toIsoString(startTime));
    map.insert(QStringLiteral("completeTime"),
               completeTime ? QVariant(toIsoString(*completeTime)) : QVariant());
    return map;
}

DownloadItem DownloadItem::fromMap(const QVariantMap& map) {
    DownloadItem item;
    item.id = textOf(map, QStringLiteral("id"));
    item.url = textOf(map, QStringLiteral("url"));
    item.filename = textOf(map, QStringLiteral("filename"));
    item.savePath = textOf(map, QStringLiteral("savePath"));
    const QVariant user = map.value(QStringLiteral("userId"));
    // A key that is missing yields an invalid variant, which isNull treats as null, so it also
    // reads as "anonymous".
    item.userId = user.isNull() ? kAnonymous : user.toString();
    item.progress = map.value(QStringLiteral("progress")).toDouble();
    item.totalBytes = map.value(QStringLiteral("totalBytes")).toLongLong();
    item.downloadedBytes = map.value(QStringLiteral("downloadedBytes")).toLongLong();
    const QVariant status = map.value(QStringLiteral("status"));
    item.status =
        status.isNull() ? DownloadStatus::failed : downloadStatusFromIndex(status.toLongLong());
    // When the start time does not parse, the member's default of now is kept.
    if (const auto start = parseIsoLenient(textOf(map, QStringLiteral("startTime")))) {
        item.startTime = *start;
    }
    const QVariant complete = map.value(QStringLiteral("completeTime"));
    // A completion time that is present but does not parse leaves completeTime empty.
    if (!complete.isNull()) item.completeTime = parseIsoLenient(complete.toString());
    return item;
}

}  // namespace zoda
