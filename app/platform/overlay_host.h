#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "overlay_options.h"
#include "snack_bar_controller.h"

class QWidget;

namespace zoda {

class OverlayRoute;

// The dialogs, sheets and transient messages of one window, drawn inside it: the host widget
// is the nearest ancestor marked with markAsOverlayHost (the application's root), else the
// top-level window. A message stands above the dialogs and sheets open when it appears; one
// opened after it covers it with its barrier.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    // Marks widget as the place where the overlays of everything inside it are drawn.
    static void markAsOverlayHost(QWidget* widget);
    // The widget the overlays of anchor are drawn in (nullptr for no anchor).
    static QWidget* hostWidgetFor(const QWidget* anchor);
    // The overlays of anchor's host, created on first use; nullptr without a host.
    static OverlayHost* of(const QWidget* anchor);

    QWidget* widget() const { return widget_; }

    // Shows route above everything else on the host.
    void open(OverlayRoute* route);
    // The routes on screen from the bottom up, closing ones excluded.
    QList<OverlayRoute*> routes() const;
    OverlayRoute* topRoute() const;

    // Queues a message; it is shown when the ones before it have closed.
    SnackBarController* showSnackBar(SnackBar bar);
    SnackBarController* currentSnackBar() const;
    // Closes the message on screen (the next one follows).
    void hideCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::hide);
    // Drops the queue and closes the message on screen.
    void clearSnackBars();
    int queuedSnackBarCount() const { return int(queue_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* widget);
    void showNextSnackBar();
    void restack();
    void keepFocusInside(QWidget* now);

    QWidget* widget_;
    QList<QPointer<OverlayRoute>> routes_;
    QPointer<SnackBarController> current_;
    QList<QPointer<SnackBarController>> queue_;
};

}  // namespace zoda
