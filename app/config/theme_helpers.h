#pragma once

#include <QColor>
#include <QFont>
#include <QtGlobal>

#include "app/config/zoda_theme.h"

namespace zoda {

// The colour with its alpha channel replaced (0..255).
inline QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

// The colour at the given opacity (0..1, clamped).
inline QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(float(qBound(0.0, opacity, 1.0)));
    return color;
}

// The colour a fraction t of the way from a to b, channel by channel.
inline QColor mixColors(const QColor& a, const QColor& b, qreal t) {
    auto m = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()),
                  m(a.alpha(), b.alpha()));
}

// A style sheet rule for a label's text colour over a transparent background.
inline QString textColorRule(const QColor& color) {
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

// The theme's body text at another size, weight and letter spacing.
inline QFont themeTextFont(int pixelSize, int weight, qreal letterSpacing = 0) {
    TextStyle style = ZODATheme::darkTheme().textTheme.bodyMedium;
    style.pixelSize = pixelSize;
    style.weight = weight;
    style.letterSpacing = letterSpacing;
    return style.font();
}

}  // namespace zoda
