#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace zoda::plugins {

inline const QString kWindowSizeChannel = QStringLiteral("plugins.zoda/window_size");

// The top-level window's frame and size limits, in logical pixels. Every call fails with a
// zoda::engine::PlatformError when there is no window.
class WindowSizeChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window's outer rectangle, its system frame included.
    virtual QCoro::Task<QRectF> getWindowFrame() = 0;
    virtual QCoro::Task<> setWindowFrame(QRectF frame) = 0;
    // An empty size removes the limit.
    virtual QCoro::Task<> setWindowMinSize(QSizeF size) = 0;
    virtual QCoro::Task<> setWindowMaxSize(QSizeF size) = 0;
};

}  // namespace zoda::plugins
