/*
 * Lays out items in a grid with a fixed number of columns. Every cell gets the same width, taken
 * from the available width minus the gaps, and a height taken from the aspect ratio. cellRect
 * computes each cell's box, and heightForWidth derives the total height from the row count.
 * setGeometry places the items in list order, row by row, mirrored for right-to-left hosts. The
 * layout owns its items and deletes them in its destructor.
 */
#include "aspect_grid_layout.h"

#include <QGuiApplication>
#include <QStyle>
#include <QWidget>
#include <cmath>

namespace zoda {

AspectGridLayout::AspectGridLayout(int columns, int spacing, qreal aspectRatio, QWidget* parent)
    : QLayout(parent), columns_(qMax(1, columns)), gap_(spacing), aspect_(aspectRatio) {
    setContentsMargins(0, 0, 0, 0);
}

AspectGridLayout::~AspectGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void AspectGridLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* AspectGridLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AspectGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

qreal AspectGridLayout::cellWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    // For example, width 320 with 3 columns and gap 10 gives (320 - 20) / 3 = 100 per cell; a
    // width narrower than the gaps gives 0.
    return qMax<qreal>(0, qreal(inner - gap_ * (columns_ - 1)) / columns_);
}

QRect AspectGridLayout::cellRect(int index, int width) const {
    const QMargins m = contentsMargins();
    const qreal w = cellWidth(width);
    // A ratio of zero or below falls back to square cells.
    const qreal h = aspect_ > 0 ? w / aspect_ : w;
    const int row = index / columns_;
    const int column = index % columns_;
    // Edges rounded, not sizes: the gaps stay whole and equal.
    const qreal x = m.left() + column * (w + gap_);
    const qreal y = m.top() + row * (h + gap_);
    // For example, w 100.4 and gap 10 in column 1 give x 110.4, so left is 110, the right edge is
    // round(210.8) = 211 and the width is 101.
    const int left = int(std::round(x));
    const int top = int(std::round(y));
    return QRect(left, top, int(std::round(x + w)) - left, int(std::round(y + h)) - top);
}

int AspectGridLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    if (items_.isEmpty()) return m.top() + m.bottom();
    // Rows are rounded up: 7 items in 3 columns give 3 rows.
    const int rows = int((items_.size() + columns_ - 1) / columns_);
    const qreal w = cellWidth(width);
    const qreal h = aspect_ > 0 ? w / aspect_ : w;
    // Gaps count only between rows; ceil keeps a fractional last pixel from being cut off.
    return int(std::ceil(m.top() + m.bottom() + rows * h + (rows - 1) * gap_));
}

QSize AspectGridLayout::sizeHint() const {
    // The size hint assumes 100 px per column.
    const int width = 100 * columns_;
    return QSize(width, heightForWidth(width));
}

QSize AspectGridLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    // The minimum width is one pixel per column plus the margins; the minimum height is the
    // margins alone.
    return QSize(m.left() + m.right() + columns_, m.top() + m.bottom());
}

void AspectGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Rows fill from the start of the line: from the right when the host reads right to left.
    const QWidget* host = parentWidget();
    const Qt::LayoutDirection direction =
        host ? host->layoutDirection() : QGuiApplication::layoutDirection();
    for (int i = 0; i < items_.size(); ++i) {
        // cellRect works from the origin, so each cell is shifted to the rect's corner before
        // being mirrored.
        const QRect cell = cellRect(i, rect.width()).translated(rect.topLeft());
        items_[i]->setGeometry(QStyle::visualRect(direction, rect, cell));
    }
}

}  // namespace zoda
