#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace zoda {

// A rounded rectangle with an optional border line: the shape of cards, buttons and dialogs,
// and the outline of input fields.
struct ThemeShape {
    enum class Kind { roundedRectangle, outline };

    Kind kind = Kind::roundedRectangle;
    qreal radius = 0;
    qreal borderWidth = 0;  // 0: no line
    QColor borderColor;

    bool hasBorder() const { return borderWidth > 0; }

    // The outline of rect with the shape's corners (the radius shrinks to fit a small rect).
    QPainterPath path(const QRectF& rect) const;
    // Fills rect with fill and draws the border line, if any, inside rect.
    void paint(QPainter* painter, const QRectF& rect, const QBrush& fill) const;
};

}  // namespace zoda
