#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace zoda {

// A soft shadow or glow around a rounded box: the box grown by spread, blurred by blurRadius
// (the blur's sigma is blurRadius * 0.57735 + 0.5), moved by offset.
struct BoxShadow {
    QColor color;
    qreal blurRadius = 0;
    qreal spread = 0;
    QPointF offset;

    // How far the shadow reaches beyond the box on each side.
    qreal extent() const;
};

// Paints shadow for box with corner radius; images are kept for repeated sizes.
void paintBoxShadow(QPainter* painter, const QRectF& box, qreal radius, const BoxShadow& shadow);

}  // namespace zoda
