/*
 * Paints a checkable button as a pill-shaped track with a white round knob. When checked, the knob
 * sits on the right and the track is drawn in onColor.
 */
#include "toggle_switch.h"

#include <QPainter>

#include "app/config/zoda_theme.h"

namespace zoda {

ToggleSwitch::ToggleSwitch(const QColor& onColor, QWidget* parent)
    : QAbstractButton(parent), onColor_(onColor) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? onColor_ : ZODATheme::mutedText);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At the fixed 44x24 size the track is 42x22, so the knob is 16 px. Its x is 1+3=4 when off
    // and 43-3-16=24 when on.
    const qreal knob = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

}  // namespace zoda
