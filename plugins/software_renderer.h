#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

class QWidget;

namespace zoda {

// What the browser does differently because Qt composes its windows through OpenGL, and on a
// machine without a GPU that OpenGL is Mesa's llvmpipe: every composed frame of a 1280×800
// window is then about 40 ms of CPU on the UI thread, which also hands the page's requests to
// the network. Each piece below names the cost it avoids and how it was measured; all of them
// are on only while the policy is active.
//
// The switch: ZODA_SOFTWARE_RENDERER_WORKAROUNDS=0 turns every piece off, =1 turns them on.
// Unset, they are on unless OpenGL reports a hardware renderer.
class SoftwareRendererPolicy {
public:
    static constexpr char switchVariable[] = "ZODA_SOFTWARE_RENDERER_WORKAROUNDS";

    static bool active();
    // Decided here instead of by the switch and the renderer; nullopt goes back to them.
    static void setActiveForTesting(std::optional<bool> active);
    // Whether an OpenGL renderer name is one drawn by the CPU.
    static bool isSoftwareRenderer(const QByteArray& renderer);

    // A window that shows no page view is copied plainly instead of composed
    // (WindowComposition, Qt 6.4 only): "+" to idle took 1010-1310 ms of CPU composed, 320 ms
    // copied (bench_many_tabs, llvmpipe).
    static bool copiesWindowsWithoutPage() { return active(); }

    // The view made ahead for a blank tab waits hidden at a few pixels in a composed window, or
    // in a window of its own off the screen beside a raster one (a raster window would be made
    // again for the GPU the moment it came in), and shows at the tab's size only while the
    // address is typed: set up for its place before Return, it does not draw its blank page
    // again after it (Return → onload 90 ms over the bare engine without, traced at the
    // server). Off: it waits hidden at the tab's size in the window.
    static bool parksPreparedView() { return active(); }

    // How long a typed address keeps the window from redrawing while its request leaves: the
    // composition of the bar's new state came before the request (Return → request +25 ms,
    // harness). 0: not held.
    static int typedAddressHoldMs() { return active() ? 100 : 0; }

    // The beat of the motion that comes with a tab's opening, where each frame of widget's
    // window is a composition in software: 12 frames a second. 0 (every frame) in a window
    // copied plainly, where a frame is a copy of what changed (about 1 ms), and when off.
    static constexpr int compositionBeatMs = 83;
    // The beat of a motion without end (the home page's pulsing dots) in such a window: every
    // other beat of a tab's opening, so a page at rest there composes the window 6 times a
    // second rather than 12. 0 in a window copied plainly and when off, as above.
    static constexpr int endlessMotionBeatMs = 2 * compositionBeatMs;
    static int beatFor(const QWidget* widget);
    // How the beat learns whether a window is composed now; without it, a window is composed
    // once it is made for OpenGL.
    static void setCompositionProbe(std::function<bool(const QWidget* window)> probe);

    // A chip takes a new title or ring at most this often (so the newest shows within 250 ms):
    // each redraw of a composed window is a composition. A busy page renames itself 30 times a
    // second while it trickles in over 6 s, in the current tab: 110 window updates and 450 ms
    // of UI-thread CPU, 265 and 870 ms at once; behind a still page, 28 and 160 ms against 53
    // and 220 ms. A loaded page renaming itself 60 times a second: 13 % of a core for the
    // process, 186 % at once (bench_busy_page, llvmpipe, medians). 0: at once.
    static int busyRedrawMs() { return active() ? 240 : 0; }

    // The C library keeps what the engine frees (352 MiB of the process tree after 19 of 20
    // tabs closed at the end of a day's browsing). It is handed back a while after a load
    // ends or a view goes, once for a burst of them. Not a cost of the renderer: it follows
    // the switch alone, not the renderer found.
    static void trimHeapSoon();
    static constexpr int heapTrimDelayMs = 1500;
    // Trims done so far, for tests.
    static int heapTrims();

private:
    static bool rendererIsSoftware();
};

}  // namespace zoda
