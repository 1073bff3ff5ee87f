/*
 * Decides whether the software-renderer workarounds are on: a test override wins, then the
 * environment switch, then a one-time check of the OpenGL renderer's name. beatFor turns that
 * decision into an animation interval for a widget's window, and trimHeapSoon folds a burst of
 * requests into one delayed malloc_trim on glibc, counting each trim. All state lives in
 * function-local statics shared by the whole process; only the override and the probe change after
 * first use.
 */
#include "software_renderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace zoda {

namespace {

std::optional<bool>& testingOverride() {
    static std::optional<bool> value;
    return value;
}

std::function<bool(const QWidget*)>& compositionProbe() {
    static std::function<bool(const QWidget*)> probe;
    return probe;
}

// "0" or "1" when set; read once (it is asked at every frame of an animation).
std::optional<bool> switchSetting() {
    static const std::optional<bool> setting = []() -> std::optional<bool> {
        const QByteArray value = qgetenv(SoftwareRendererPolicy::switchVariable).trimmed();
        if (value.isEmpty()) return std::nullopt;
        // Any set value other than "0" turns the workarounds on, so "yes" or "2" act as "1" does.
        return value != "0";
    }();
    return setting;
}

// The renderer behind the windows' OpenGL, asked once; empty when there is no OpenGL (the
// offscreen platform of the tests).
QByteArray openGlRenderer() {
    // Without a QGuiApplication no OpenGL context can be made, so the renderer is reported as
    // unknown.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    // glGetString needs a current context, which is why the offscreen surface is made current
    // first.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QByteArray renderer = name ? QByteArray(name) : QByteArray();
    context.doneCurrent();
    return renderer;
}

int& trims() {
    static int count = 0;
    return count;
}

}  // namespace

bool SoftwareRendererPolicy::isSoftwareRenderer(const QByteArray& renderer) {
    const QByteArray name = renderer.toLower();
    for (const char* software : {"llvmpipe", "softpipe", "software", "swrast", "swiftshader"})
        if (name.contains(software)) return true;
    return false;
}

bool SoftwareRendererPolicy::rendererIsSoftware() {
    // Unknown (no OpenGL to ask) counts as software: drawing is on the CPU either way.
    static const bool software = [] {
        const QByteArray renderer = openGlRenderer();
        return renderer.isEmpty() || isSoftwareRenderer(renderer);
    }();
    return software;
}

bool SoftwareRendererPolicy::active() {
    if (testingOverride()) return *testingOverride();
    if (const std::optional<bool> set = switchSetting()) return *set;
    return rendererIsSoftware();
}

void SoftwareRendererPolicy::setActiveForTesting(std::optional<bool> active) {
    testingOverride() = active;
}

void SoftwareRendererPolicy::setCompositionProbe(std::function<bool(const QWidget*)> probe) {
    compositionProbe() = std::move(probe);
}

int SoftwareRendererPolicy::beatFor(const QWidget* widget) {
    if (!active()) return 0;
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window) return compositionBeatMs;
    if (compositionProbe()) return compositionProbe()(window) ? compositionBeatMs : 0;
    const QWindow* handle = window->windowHandle();
    // A window with no native handle yet, or a raster one, gets 0 (every frame); any other surface
    // type gets the 83 ms beat.
    return handle && handle->surfaceType() != QSurface::RasterSurface ? compositionBeatMs : 0;
}

void SoftwareRendererPolicy::trimHeapSoon() {
#ifdef __GLIBC__
    // Unlike active(), the renderer is never asked: the override or the switch decides, and an
    // unset switch means on.
    const bool on = testingOverride() ? *testingOverride() : switchSetting().value_or(true);
    if (!on || !QCoreApplication::instance()) return;
    static bool pending = false;
    // The first of a burst sets the time; the others find it set.
    if (pending) return;
    pending = true;
    // pending is cleared only when the timer fires, so every request in the 1500 ms after the
    // first is absorbed into a single trim.
    QTimer::singleShot(heapTrimDelayMs, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
        ++trims();
    });
#endif
}

int SoftwareRendererPolicy::heapTrims() {
    return trims();
}

}  // namespace zoda
