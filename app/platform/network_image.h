#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace zoda {

// Pictures named by outside content (an answer, a generated image, a site's icon): only from
// the web, bounded in bytes and time, through one client.
namespace webimage {

// The most bytes one picture may have; a larger one is dropped as it arrives.
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
// How far the network layer may read ahead of us: what is held past the bound at most.
constexpr qint64 kReadBufferBytes = 256 * 1024;
// The longest one picture may take, from the request to its last byte.
constexpr int kTimeoutMs = 30000;

bool isWebUrl(const QUrl& url);
// The one client for every picture, with a disk cache in the cache folder ("network_images"),
// so a picture seen once is not fetched again.
QNetworkAccessManager* client();

// One picture's bytes, read as they come into a buffer that never holds more than kMaxBytes:
// the network layer reads at most kReadBufferBytes ahead, and the reply is aborted once the
// bytes announced or received pass the bound, or at the deadline. Only redirects that stay on
// the web are followed. Deleting it aborts the reply.
class Download : public QObject {
    Q_OBJECT
public:
    explicit Download(const QUrl& url, QObject* parent = nullptr);
    ~Download() override;

    bool isFinished() const { return finished_; }
    // Finished whole, within the bounds and without an error.
    bool succeeded() const { return succeeded_; }
    QByteArray takeData() { return std::exchange(data_, QByteArray()); }

signals:
    void progress(qint64 received, qint64 total);
    void finished();

private:
    void drain();
    void refuse();
    void finish();

    QPointer<QNetworkReply> reply_;
    QByteArray data_;
    QTimer deadline_;
    bool refused_ = false;
    bool finished_ = false;
    bool succeeded_ = false;
};

// The bytes at url; null when it is not a web address or cannot be had in bounds.
QCoro::Task<QByteArray> fetchBytes(QUrl url);
// The picture in data scaled to fit within box as it is decoded (an empty box keeps its size);
// a null image when it is no picture.
QImage decode(const QByteArray& data, QSize box);
// decode() on a worker thread.
QFuture<QImage> decodeOffThread(const QByteArray& data, QSize box);
// The picture at url, decoded and scaled as decode() does, off the UI thread.
QCoro::Task<QImage> fetch(QUrl url, QSize box = QSize());

}  // namespace webimage

class NetworkImage {
public:
    // The image at url; a null image when it cannot be fetched in bounds or decoded.
    static QCoro::Task<QImage> load(QUrl url) { return webimage::fetch(std::move(url)); }
};

}  // namespace zoda
