#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "overlay_options.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace zoda {

// What a route hands to those who await it: settled once, when the route is popped or goes
// away unpopped. Those who wait hold it, so it outlives the route.
class OverlayResultState : public QObject {
    Q_OBJECT
public:
    bool ready = false;
    OverlayResult value;
    // The first call counts.
    void settle(OverlayResult result);

signals:
    void settled();
};

// One dialog or bottom sheet on its host (see OverlayHost): a barrier over the whole host and
// the content above it, centred (dialog) or at the bottom on a surface with rounded top
// corners (sheet). It comes in with an animation, answers with a result when popped, goes out
// with the reverse animation and then deletes itself.
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    enum class Kind { dialog, bottomSheet };

    // The route takes content. Call open() to show it.
    OverlayRoute(QWidget* host, QWidget* content, const DialogOptions& options);
    OverlayRoute(QWidget* host, QWidget* content, const BottomSheetOptions& options);
    ~OverlayRoute() override;

    // The route that holds widget, or nullptr.
    static OverlayRoute* of(const QWidget* widget);

    void open();
    // Closes the route with result; false (and nothing changes) when it is already closing.
    bool pop(OverlayResult result = std::nullopt);

    // The route's result. The awaiting coroutine goes on from the event loop, never inside the
    // click that closed the route.
    QCoro::Task<OverlayResult> result() const;

    Kind kind() const { return kind_; }
    bool isDismissible() const { return dismissible_; }
    bool isClosing() const { return closing_; }
    // Whether the entrance animation has finished and the route is not closing.
    bool isOpen() const { return opened_ && !closing_; }
    QWidget* content() const { return content_; }
    // The surface the content stands on: the sheet's panel, or the dialog's content itself.
    QWidget* panel() const { return panel_; }
    QColor barrierColor() const { return barrierColor_; }

    // Gives the keyboard focus to the first control of the content.
    void focusContent();
    // Places the content for the host's current size.
    void relayout();

signals:
    // The entrance animation has finished.
    void opened();
    // The route was popped with result; its exit animation runs now.
    void popped(const zoda::OverlayResult& result);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayRoute(QWidget* host, QWidget* content, Kind kind);
    void setProgress(qreal progress);
    QSize contentSize(QSize available) const;
    void finish();

    Kind kind_;
    QPointer<QWidget> host_;
    QWidget* content_ = nullptr;
    QWidget* panel_ = nullptr;
    bool dismissible_ = true;
    QColor barrierColor_;
    QMargins insets_;
    bool scrollControlled_ = false;
    int maxWidth_ = 0;
    qreal progress_ = 0;
    bool opened_ = false;
    bool closing_ = false;
    bool pressOnBarrier_ = false;
    QVariantAnimation* animation_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPointer<QWidget> previousFocus_;
    std::shared_ptr<OverlayResultState> state_;
};

}  // namespace zoda
