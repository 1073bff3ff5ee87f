#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <functional>

#include "tests/support/wait.h"

namespace zoda::test {

// What the X server shows at point of widget (its middle by default): the window's pixels as
// the user sees them.
inline QColor onScreen(QWidget* widget, QPoint point = {-1, -1}) {
    const QPoint at = widget->mapToGlobal(point.x() < 0 ? widget->rect().center() : point);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

// What the X server shows of widget, whole.
inline QImage screenImage(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

inline bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 &&
           qAbs(a.blue() - b.blue()) <= 6;
}

// The share of pixels that differ from expected beyond a rounding's noise.
inline double differing(const QImage& image, const QImage& expected) {
    if (image.size() != expected.size()) return 1;
    qint64 off = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixelColor(x, y), expected.pixelColor(x, y))) ++off;
    return double(off) / (qint64(image.width()) * image.height());
}

// Polled at a pace that leaves the window its frames (a grab of the screen is a round trip).
inline bool pollScreen(const std::function<bool()>& shown, int timeoutMs = 20000) {
    return waitUntil(shown, timeoutMs, 20);
}

inline bool shows(QWidget* widget, const QColor& colour, QPoint point = {-1, -1}) {
    return pollScreen([&] { return near(onScreen(widget, point), colour); });
}

inline bool showsImage(QWidget* widget, const QImage& expected) {
    if (pollScreen([&] { return differing(screenImage(widget), expected) == 0; })) return true;
    qWarning() << "pixels off:" << differing(screenImage(widget), expected);
    return false;
}

// Minimises window and restores it; false when the window manager did not follow.
inline bool minimiseAndRestore(QWidget* window) {
    window->showMinimized();
    if (!pollScreen([&] { return !window->windowHandle()->isExposed(); })) return false;
    window->showNormal();
    return pollScreen([&] { return window->windowHandle()->isExposed(); });
}

// Lays a window of its own over place (global coordinates) until it shows, then does
// whileCovered and takes the window away.
inline bool layOver(const QRect& place, const std::function<void()>& whileCovered = {}) {
    QWidget over;
    over.setAutoFillBackground(true);
    QPalette palette = over.palette();
    palette.setColor(QPalette::Window, Qt::magenta);
    over.setPalette(palette);
    over.setGeometry(place);
    over.show();
    if (!shows(&over, Qt::magenta)) return false;
    if (whileCovered) whileCovered();
    return true;
}

}  // namespace zoda::test
