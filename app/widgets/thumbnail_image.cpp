#include "thumbnail_image.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

namespace zoda {

namespace {

QThreadPool& decodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(ThumbnailImage::kDecodeThreads);
        return p;
    }();
    return *pool;
}

// Reads the file scaled so that it covers target (the reader scales while it decodes, so a
// large screenshot never exists at its full size).
QImage decodeCovering(const QString& path, QSize target) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty() && !target.isEmpty()) {
        const qreal scale =
            qMax(qreal(target.width()) / full.width(), qreal(target.height()) / full.height());
        if (scale < 1)
            reader.setScaledSize(QSize(qMax(1, qRound(full.width() * scale)),
                                       qMax(1, qRound(full.height() * scale))));
    }
    return reader.read();
}

}  // namespace

ThumbnailImage::ThumbnailImage(QString path, Placeholder placeholder, QWidget* parent)
    : QWidget(parent), path_(std::move(path)), placeholder_(std::move(placeholder)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (path_.isEmpty()) state_ = State::failed;
}

ThumbnailImage::~ThumbnailImage() {
    gone_->store(true);
}

void ThumbnailImage::startDecode() {
    state_ = State::decoding;
    const QSize target = (QSizeF(size()) * devicePixelRatioF()).toSize();
    const QString path = path_;
    const std::shared_ptr<std::atomic_bool> gone = gone_;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        image_ = watcher->result();
        watcher->deleteLater();
        state_ = image_.isNull() ? State::failed : State::shown;
        update();
        emit decoded(state_ == State::shown);
    });
    watcher->setFuture(QtConcurrent::run(&decodePool(), [path, target, gone] {
        // A thumbnail scrolled away and closed before its turn costs nothing.
        if (gone->load()) return QImage();
        return decodeCovering(path, target);
    }));
}

void ThumbnailImage::paintEvent(QPaintEvent*) {
    // Painted into an effect's off-screen picture is not seen: only what is in view decodes.
    if (state_ == State::waiting && !size().isEmpty() && !visibleRegion().isEmpty()) startDecode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (state_ == State::shown) {
        // Cropped to fill: the image scaled to cover the widget, its centre kept.
        const QSizeF scaled =
            QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                            scaled.width(), scaled.height());
        painter.drawImage(target, image_);
        return;
    }
    painter.fillRect(rect(), placeholder_.background);
    painter.setPen(placeholder_.color);
    painter.setFont(placeholder_.font);
    painter.drawText(rect(), Qt::AlignCenter, placeholder_.text);
}

}  // namespace zoda
