/*
 * Paints soft rounded-box shadows by rendering each one into an image and drawing that image.
 * render fills the box, grown by spread, with the shadow colour inside a transparent premultiplied
 * image padded by extent on every side, then blurs it with three pairs of horizontal and vertical
 * box-blur passes, which come close to a Gaussian. paintBoxShadow keeps rendered images in a cache
 * keyed by size, radius, colour, blur and spread, and draws the image at the box's corner moved by
 * offset and pulled back by extent.
 */
#include "box_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <cstring>
#include <vector>

namespace zoda {

namespace {

qreal sigmaOf(qreal blurRadius) {
    // blurRadius 10 gives sigma 10 * 0.57735 + 0.5 = 6.27; zero or less means no blur at all.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0;
}

// One pass of a box blur of the given radius over every channel, along rows (horizontal) or
// columns; three passes come close to a Gaussian.
void boxBlur(QImage& image, int radius, bool horizontal) {
    if (radius <= 0) return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // The window spans radius pixels on each side plus the centre, so radius 2 averages 5 pixels.
    const int window = 2 * radius + 1;
    std::vector<quint32> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> quint32& {
            return horizontal ? reinterpret_cast<quint32*>(image.scanLine(l))[i]
                              : reinterpret_cast<quint32*>(image.scanLine(i))[l];
        };
        // The line is copied first because the loop below overwrites pixels that later windows
        // still read.
        for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Pixels beyond the edge count as zero while the sum is still divided by the full
            // window, so the shadow fades toward transparent at the image's edges.
            if (i < 0 || i >= length) return;
            const quint32 p = line[size_t(i)];
            // Each 32-bit pixel is split into its four 8-bit channels, which are summed
            // separately.
            sum[0] += sign * int(p >> 24);
            sum[1] += sign * int((p >> 16) & 0xFF);
            sum[2] += sign * int((p >> 8) & 0xFF);
            sum[3] += sign * int(p & 0xFF);
        };
        for (int i = -radius; i <= radius; ++i) add(i, 1);
        for (int i = 0; i < length; ++i) {
            at(i) = (quint32(sum[0] / window) << 24) | (quint32(sum[1] / window) << 16) |
                    (quint32(sum[2] / window) << 8) | quint32(sum[3] / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

QImage render(const QSizeF& box, qreal radius, const BoxShadow& shadow) {
    const qreal extent = shadow.extent();
    const QSize size(qCeil(box.width() + 2 * extent), qCeil(box.height() + 2 * extent));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow.color);
        const QRectF grown =
            QRectF(QPointF(extent, extent), box)
                .adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread);
        const qreal r = qMax<qreal>(0, radius + shadow.spread);
        p.drawRoundedRect(grown, r, r);
    }
    const qreal sigma = sigmaOf(shadow.blurRadius);
    // sigma 6.27 gives a box radius of round((sqrt(4 * 39.3 + 1) - 1) / 2) = round(5.79) = 6.
    if (sigma > 0) {
        // Three box blurs of this radius have about the Gaussian's variance.
        const int r = qMax(1, qRound((qSqrt(4 * sigma * sigma + 1) - 1) / 2));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(image, r, true);
            boxBlur(image, r, false);
        }
    }
    return image;
}

}  // namespace

qreal BoxShadow::extent() const {
    // Three sigmas cover nearly all of the blur; with blurRadius 10 and spread 2 this is ceil(2 +
    // 18.8) + 1 = 22.
    return qCeil(spread + 3 * sigmaOf(blurRadius)) + 1;
}

void paintBoxShadow(QPainter* painter, const QRectF& box, qreal radius, const BoxShadow& shadow) {
    if (!shadow.color.isValid() || shadow.color.alpha() == 0 || box.isEmpty()) return;
    static QCache<QString, QImage> cache(64);
    // The offset is not part of the key because it only moves where the image is drawn.
    const QString key = QStringLiteral("%1x%2 r%3 %4 b%5 s%6")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(radius)
                            .arg(shadow.color.name(QColor::HexArgb))
                            .arg(shadow.blurRadius)
                            .arg(shadow.spread);
    QImage image;
    if (const QImage* cached = cache.object(key)) {
        image = *cached;
    } else {
        image = render(box.size(), radius, shadow);
        // The cache owns the new copy; each entry costs 1, so at most 64 images are kept.
        cache.insert(key, new QImage(image));
    }
    const qreal extent = shadow.extent();
    painter->drawImage(box.topLeft() + shadow.offset - QPointF(extent, extent), image);
}

}  // namespace zoda
