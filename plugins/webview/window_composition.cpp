#include "window_composition.h"

#include <QEvent>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <QtWidgets/private/qwidget_p.h>

namespace zoda::plugins {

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

void composeAgain(QWidget* window) {
    QWidgetPrivate::get(window)->usesRhiFlush = true;
    window->setProperty(kPlain, false);
    // What was copied plainly meanwhile never reached the composition's image of the window:
    // the window's next frame is drawn whole.
    window->setProperty(kWhole, true);
}

}  // namespace

QPointer<WindowComposition> WindowComposition::instance_;

WindowComposition::WindowComposition(QObject* parent) : QObject(parent) {}

void WindowComposition::watch() {
    if (instance_ || !qApp || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    instance_ = new WindowComposition(qApp);
    qApp->installEventFilter(instance_);
}

bool WindowComposition::composes(const QWidget* window) {
    return window && QWidgetPrivate::get(window)->usesRhiFlush;
}

bool WindowComposition::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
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

void WindowComposition::settle(QWidget* window) {
    QWidgetPrivate* d = QWidgetPrivate::get(window);
    if (window->property(kWhole).toBool() && window->updatesEnabled()) {
        window->setProperty(kWhole, false);
        window->update();
    }
    const bool plain = window->property(kPlain).toBool();
    // Qt composes the window again on its own when a view or a child window comes into it.
    if (!window->property(kReview).toBool() && !(d->usesRhiFlush && plain)) return;
    window->setProperty(kReview, false);
    if (!d->usesRhiFlush) return;
    QWindow* handle = window->windowHandle();
    if (handle && handle->surfaceType() != QSurface::RasterSurface && !showsTexture(window)) {
        // The window's image is whole: it is copied plainly from now on.
        d->usesRhiFlush = false;
        window->setProperty(kPlain, true);
    } else if (plain) {
        composeAgain(window);
    }
}

}  // namespace zoda::plugins
