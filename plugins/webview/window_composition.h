#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace zoda::plugins {

// Qt composes a window through the GPU from its first page view on, and goes on doing so after
// the last one is hidden. On a software renderer every frame of a window that shows no page (a
// home page's entrance, a menu opening) then costs a composition of the whole window, about
// 40 ms of CPU at 1280×800, where copying what changed costs about 1 ms. This watcher lets such
// a window flush as a plain one while none of its page views shows, and has it composed again
// the moment one is shown. One piece of SoftwareRendererPolicy: off with it, and built only
// against Qt 6.4, whose private widget state it reads (elsewhere it does nothing).
class WindowComposition : public QObject {
public:
    // Whether this build can watch windows at all (the Qt it was built against is 6.4).
    static bool available();
    // Once per application; only on X11, where one window takes both kinds of drawing, and
    // while the policy is on.
    static void watch();
    static bool watching();
    // Whether window is composed with its page views now.
    static bool composes(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowComposition(QObject* parent);
    // Before a frame of window: plain while no view of it shows, composed while one does.
    static void settle(QWidget* window);
    // A window copied plainly is settled (Qt may have composed it again since its last frame)
    // and painted again where an expose uncovers it.
    static void exposed(QObject* watched);

    static QPointer<WindowComposition> instance_;
};

}  // namespace zoda::plugins
