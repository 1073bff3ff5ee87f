/*
 * Builds the rounded outline of a shape for any rect and paints it: the fill covers the whole
 * rect, then an optional border is stroked along an inset copy of the shape.
 */
#include "theme_shape.h"

#include <QPainter>
#include <algorithm>

namespace zoda {

QPainterPath ThemeShape::path(const QRectF& rect) const {
    // The radius is capped at half the shorter side so the corners never overlap; for example,
    // radius 24 on a 40×30 rect becomes 15.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath p;
    p.addRoundedRect(rect, r, r);
    return p;
}

void ThemeShape::paint(QPainter* painter, const QRectF& rect, const QBrush& fill) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawPath(path(rect));
    if (hasBorder()) {
        // The line lies inside rect, as a border of the shape does.
        const qreal half = borderWidth / 2;
        ThemeShape inner = *this;
        inner.radius = std::max<qreal>(0, radius - half);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(borderColor, borderWidth));
        // The path is inset by half the pen width so the stroke's outer edge meets rect's edge.
        // For example, width 2 insets by 1 and the radius drops from 24 to 23, which keeps the
        // curves concentric.
        painter->drawPath(inner.path(rect.adjusted(half, half, -half, -half)));
    }
    painter->restore();
}

}  // namespace zoda
