#include "network_image.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

namespace zoda {

namespace {

QNetworkAccessManager* manager() {
    static QNetworkAccessManager* network = [] {
        auto* m = new QNetworkAccessManager();
        auto* cache = new QNetworkDiskCache(m);
        cache->setCacheDirectory(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
            QStringLiteral("/network_images"));
        m->setCache(cache);
        return m;
    }();
    return network;
}

}  // namespace

QCoro::Task<QImage> NetworkImage::load(QUrl url) {
    if (!url.isValid() || (url.scheme() != QLatin1String("http") &&
                           url.scheme() != QLatin1String("https")))
        co_return QImage();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::PreferCache);
    request.setTransferTimeout(kTimeoutMs);
    QPointer<QNetworkReply> reply = manager()->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    co_await reply.data();
    if (!reply || reply->error() != QNetworkReply::NoError) co_return QImage();
    co_return QImage::fromData(reply->readAll());
}

}  // namespace zoda
