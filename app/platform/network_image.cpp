#include "network_image.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace zoda::webimage {

bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QNetworkAccessManager* client() {
    static QNetworkAccessManager* manager = [] {
        auto* created = new QNetworkAccessManager();
        auto* cache = new QNetworkDiskCache(created);
        cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/network_images"));
        created->setCache(cache);
        return created;
    }();
    return manager;
}

Download::Download(const QUrl& url, QObject* parent) : QObject(parent) {
    deadline_.setSingleShot(true);
    if (!isWebUrl(url)) {
        // Finished before anyone could listen: reported from the event loop.
        QMetaObject::invokeMethod(this, &Download::finish, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    reply_ = client()->get(request);
    // Without a read buffer the network layer would take in the whole body, however long.
    reply_->setReadBufferSize(kReadBufferBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > kMaxBytes) refuse();
    });
    connect(reply_, &QNetworkReply::readyRead, this, &Download::drain);
    connect(reply_, &QNetworkReply::downloadProgress, this, &Download::progress);
    connect(reply_, &QNetworkReply::finished, this, [this] {
        drain();
        finish();
    });
    connect(&deadline_, &QTimer::timeout, this, &Download::refuse);
    deadline_.start(kTimeoutMs);
}

Download::~Download() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void Download::drain() {
    if (refused_ || !reply_) return;
    const qint64 available = reply_->bytesAvailable();
    if (available <= 0) return;
    if (data_.size() + available > kMaxBytes) {
        refuse();
        return;
    }
    data_ += reply_->read(available);
}

void Download::refuse() {
    if (refused_ || finished_) return;
    refused_ = true;
    // What was read goes at once.
    data_ = QByteArray();
    // Aborted from the event loop, not inside the reply's own signal: the network layer goes on
    // with the reply (and its cache file) after the signal returns.
    if (reply_)
        QMetaObject::invokeMethod(reply_.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

void Download::finish() {
    if (finished_) return;
    finished_ = true;
    deadline_.stop();
    succeeded_ = reply_ && !refused_ && reply_->error() == QNetworkReply::NoError;
    if (!succeeded_) data_ = QByteArray();
    if (reply_) {
        reply_->disconnect(this);
        reply_->deleteLater();
        reply_ = nullptr;
    }
    emit finished();
}

QCoro::Task<QByteArray> fetchBytes(QUrl url) {
    Download download(url);
    if (!download.isFinished()) co_await qCoro(&download, &Download::finished);
    co_return download.takeData();
}

QImage decode(const QByteArray& data, QSize box) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const bool bounded = box.isValid() && !box.isEmpty();
    if (bounded && size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (bounded && !image.isNull() &&
        (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QFuture<QImage> decodeOffThread(const QByteArray& data, QSize box) {
    return QtConcurrent::run(&decode, data, box);
}

QCoro::Task<QImage> fetch(QUrl url, QSize box) {
    const QByteArray data = co_await fetchBytes(std::move(url));
    if (data.isEmpty()) co_return QImage();
    // The work is a named future made from a plain function and its arguments. GCC 12 destroys
    // a capturing lambda written inside a co_await expression twice when the coroutine resumes:
    // its copy of the bytes was released twice and the heap corrupted (g++ 12.2, Debian 12).
    QFuture<QImage> decoding = decodeOffThread(data, box);
    const QImage image = co_await decoding;
    co_return image;
}

}  // namespace zoda::webimage
