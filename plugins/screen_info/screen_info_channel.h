#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace zoda::plugins {

inline const QString kScreenInfoChannel = QStringLiteral("plugins.zoda/screen_info");

// One display, in logical pixels of the desktop.
struct DisplayInfo {
    QString id;
    QString name;
    QRectF bounds;
    // The work area: the display without the taskbar and docks.
    QRectF visibleArea;
    double scaleFactor = 1.0;

    QSizeF size() const { return bounds.size(); }
    bool operator==(const DisplayInfo&) const = default;
};

// The displays of the desktop and where the mouse cursor is. Fails with a
// zoda::engine::PlatformError when the desktop has no display at all.
class ScreenInfoChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<QList<DisplayInfo>> getAllDisplays() = 0;
    virtual QCoro::Task<DisplayInfo> getPrimaryDisplay() = 0;
    virtual QCoro::Task<QPointF> getCursorScreenPoint() = 0;
    // The display holding the cursor, or nothing when the cursor is on none.
    virtual QCoro::Task<std::optional<DisplayInfo>> getDisplayAtCursor() = 0;
};

}  // namespace zoda::plugins
