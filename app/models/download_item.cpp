#include "download_item.h"

#include <QVariant>

#include "app/models/iso_time.h"

namespace zoda {

namespace {

const QString kAnonymous = QStringLiteral("anonymous");

QString textOf(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

DownloadStatus downloadStatusFromIndex(qint64 index) {
    switch (index) {
        case 0:
            return DownloadStatus::pending;
        case 1:
            return DownloadStatus::downloading;
        case 2:
            return DownloadStatus::completed;
        case 3:
            return DownloadStatus::failed;
        case 4:
            return DownloadStatus::cancelled;
        default:
            return DownloadStatus::failed;
    }
}

QString downloadStatusName(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::pending:
            return QStringLiteral("pending");
        case DownloadStatus::downloading:
            return QStringLiteral("downloading");
        case DownloadStatus::completed:
            return QStringLiteral("completed");
        case DownloadStatus::failed:
            return QStringLiteral("failed");
        case DownloadStatus::cancelled:
            return QStringLiteral("cancelled");
    }
    return QString();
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
    item.userId = user.isNull() ? kAnonymous : user.toString();
    item.progress = map.value(QStringLiteral("progress")).toDouble();
    item.totalBytes = map.value(QStringLiteral("totalBytes")).toLongLong();
    item.downloadedBytes = map.value(QStringLiteral("downloadedBytes")).toLongLong();
    const QVariant status = map.value(QStringLiteral("status"));
    item.status =
        status.isNull() ? DownloadStatus::failed : downloadStatusFromIndex(status.toLongLong());
    if (const auto start = parseIsoLenient(textOf(map, QStringLiteral("startTime")))) {
        item.startTime = *start;
    }
    const QVariant complete = map.value(QStringLiteral("completeTime"));
    if (!complete.isNull()) item.completeTime = parseIsoLenient(complete.toString());
    return item;
}

}  // namespace zoda
