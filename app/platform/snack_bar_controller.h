#pragma once

#include <QColor>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

namespace zoda {

// A transient message at the bottom of the window.
struct SnackBar {
    QString text;
    // Invalid colours take the theme's (first surface, primary text).
    QColor backgroundColor;
    QColor textColor;
    // A Material icon shown before the text (zoda::icons::codePoint("check_circle")); 0: none.
    char32_t icon = 0;
    QColor iconColor;  // invalid: the text colour
    // A button at the end; a press runs onAction (when set) and closes the message.
    QString actionLabel;
    std::function<void()> onAction;
    int durationMs = 4000;
};

// Marks bar as a screen's bottom navigation bar: a floating message stands above it while it
// is shown, instead of covering its buttons.
void keepSnackBarsAbove(QWidget* bar);

enum class SnackBarClosedReason {
    action,   // its action was pressed
    hide,     // closed by the program, with the exit animation
    remove,   // taken away at once, or dropped from the queue
    timeout,  // its time ran out
};

// One message: waiting in its window's queue, then shown for its duration, then closed.
// Messages of a window are shown one at a time, in the order they were asked for. The
// controller deletes itself after it has closed.
class SnackBarController : public QObject {
    Q_OBJECT
public:
    ~SnackBarController() override;

    const SnackBar& snackBar() const { return bar_; }
    bool isShowing() const { return view_ && !closing_; }
    bool isClosed() const { return closed_; }
    // The message's frame while it is on screen.
    QFrame* view() const { return view_; }

    // Closes the message: with the exit animation for hide, at once otherwise. A message that
    // waits in the queue leaves it.
    void close(SnackBarClosedReason reason = SnackBarClosedReason::hide);

signals:
    // The message is on screen; its time runs from now.
    void shown();
    void closed(zoda::SnackBarClosedReason reason);

private:
    friend class OverlayHost;
    SnackBarController(SnackBar bar, QWidget* host);

    void present();
    void relayout();
    void conclude(SnackBarClosedReason reason);
    // The host's bars that messages stand above, shown or not; each is watched for moves.
    QList<QWidget*> watchFloors();
    bool eventFilter(QObject* watched, QEvent* event) override;

    SnackBar bar_;
    QPointer<QWidget> host_;
    QPointer<QFrame> view_;
    QList<QPointer<QWidget>> floors_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
    QTimer timer_;
    bool closing_ = false;
    bool closed_ = false;
    SnackBarClosedReason reason_ = SnackBarClosedReason::hide;
};

}  // namespace zoda
