#include "window_composition.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "plugins/software_renderer.h"

// Qt's private widget state is read and set as Qt 6.4 keeps it; any other Qt gets the no-op
// below the guard.
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define ZODA_WINDOW_COMPOSITION 1
#include <QtWidgets/private/qwidget_p.h>
#endif

namespace zoda::plugins {

#ifdef ZODA_WINDOW_COMPOSITION

namespace {

// On windows: made plain by this watcher; its page views changed since its last frame; its next
// frame is to be drawn whole.
constexpr char kPlain[] = "zodaFlushedPlain";
constexpr char kReview[] = "zodaReviewComposition";
constexpr char kWhole[] = "zodaComposeWhole";

bool isTextureWidget(const QWidget* widget) {
    return QWidgetPrivate::get(widget)->renderToTexture;
}

// Whether a page view shows under widget, in widget's own window (child windows of their own,
// native ones included, are flushed with it).
bool showsTexture(const QWidget* widget) {
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        if (isTextureWidget(child) || showsTexture(child)) return true;
    }
    return false;
}

// Every widget of window is drawn again in its next frame, whatever drew it. update() is not
// enough: Qt then draws the window's own background alone and takes its opaque children as
// they are, and the composition's image would keep its old picture of them. With updates held,
// at the first frame after.
void redrawWhole(QWidget* window) {
    if (!window->updatesEnabled()) {
        window->setProperty(kWhole, true);
        return;
    }
    window->setProperty(kWhole, false);
    QWidgetPrivate::get(window)->invalidateBackingStore(window->rect());
}

void composeAgain(QWidget* window) {
    QWidgetPrivate::get(window)->usesRhiFlush = true;
    window->setProperty(kPlain, false);
    // What was copied plainly meanwhile never reached the composition's image of the window,
    // which still holds the window as it was last composed (on a start without pages, the
    // splash screen's first frames): the window is drawn whole before it is composed again.
    redrawWhole(window);
}

}  // namespace

QPointer<WindowComposition> WindowComposition::instance_;

WindowComposition::WindowComposition(QObject* parent) : QObject(parent) {}

bool WindowComposition::available() {
    return true;
}

void WindowComposition::watch() {
    if (instance_ || !qApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (!SoftwareRendererPolicy::copiesWindowsWithoutPage()) return;
    instance_ = new WindowComposition(qApp);
    qApp->installEventFilter(instance_);
    SoftwareRendererPolicy::setCompositionProbe(&WindowComposition::composes);
}

bool WindowComposition::watching() {
    return instance_;
}

bool WindowComposition::composes(const QWidget* window) {
    return window && QWidgetPrivate::get(window)->usesRhiFlush;
}

bool WindowComposition::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose) {
        exposed(watched);
        return false;
    }
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::ParentChange &&
        type != QEvent::UpdateRequest)
        return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (type) {
        case QEvent::UpdateRequest:
            // Just before the window's frame is drawn.
            if (widget->isWindow()) settle(widget);
            break;
        case QEvent::Show:
            // At once: the view is composed from its very first frame.
            if (isTextureWidget(widget)) {
                QWidget* window = widget->window();
                if (window->property(kPlain).toBool()) composeAgain(window);
            }
            break;
        case QEvent::Hide:
            if (isTextureWidget(widget)) widget->window()->setProperty(kReview, true);
            break;
        default:
            // A page view moved into a window has Qt compose that window again.
            if (QWidgetPrivate::get(widget)->textureChildSeen && !widget->isWindow())
                widget->window()->setProperty(kReview, true);
            break;
    }
    return false;
}

void WindowComposition::exposed(QObject* watched) {
    auto* handle = qobject_cast<QWindow*>(watched);
    if (!handle || !handle->isExposed()) return;
    QWidget* window = QWidget::find(handle->winId());
    if (!window || !window->isWindow() || !window->property(kPlain).toBool()) return;
    // Qt composes the window again as soon as any widget comes into it, and draws an expose at
    // once, before the window's next frame: it would compose what it uncovers from the
    // composition's old image, and leave that picture in the whole window. Settled first.
    settle(window);
    if (!window->property(kPlain).toBool()) return;
    // Qt 6.4 flushes an expose of a window it copies plainly from an image that no longer
    // holds the window (it shows black): what the expose uncovers, after a restore, a resize or
    // another window going, is painted again first.
    window->update();
}

void WindowComposition::settle(QWidget* window) {
    QWidgetPrivate* d = QWidgetPrivate::get(window);
    if (window->property(kWhole).toBool()) redrawWhole(window);
    const bool plain = window->property(kPlain).toBool();
    // Qt composes the window again on its own when a view or a child window comes into it, and
    // where every window is composed from the start (QT_WIDGETS_RHI=1), when any widget does.
    if (!window->property(kReview).toBool() && !(d->usesRhiFlush && plain)) return;
    window->setProperty(kReview, false);
    if (!d->usesRhiFlush) return;
    QWindow* handle = window->windowHandle();
    if (handle && handle->surfaceType() != QSurface::RasterSurface && !showsTexture(window)) {
        // The window's image is whole: it is copied plainly from now on, from a first frame
        // that replaces the last composed picture whole. (Made plain again after Qt alone
        // turned composition on, no frame was composed meanwhile.)
        d->usesRhiFlush = false;
        window->setProperty(kPlain, true);
        if (!plain) redrawWhole(window);
    } else if (plain) {
        composeAgain(window);
    }
}

#else

QPointer<WindowComposition> WindowComposition::instance_;

bool WindowComposition::available() {
    return false;
}

void WindowComposition::watch() {}

bool WindowComposition::watching() {
    return false;
}

bool WindowComposition::composes(const QWidget* window) {
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle && handle->surfaceType() != QSurface::RasterSurface;
}

bool WindowComposition::eventFilter(QObject*, QEvent*) {
    return false;
}

#endif

}  // namespace zoda::plugins
