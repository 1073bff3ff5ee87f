#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QScreen>
#include <QtTest>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/utils/desktop_init.h"
#include "engine/engine.h"
#include "plugins/window_manager/window_manager_channel.h"
#include "tests/support/await.h"
#include "tests/support/wait.h"
#include "tests/support/window_manager_host.h"
#include "tests/support/x11_test_main.h"

using zoda::plugins::WindowManagerChannel;
using zoda::test::await;

namespace {

const QByteArray kOpenboxConfig =
    "<?xml version=\"1.0\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n";

// The window as the X server and openbox have it, in device pixels.
struct XFrame {
    QRect client;
    // Left, top, right, bottom; none until openbox has framed the window.
    std::optional<QMargins> extents;
    QRect outer() const { return client.marginsAdded(extents.value_or(QMargins())); }
};

xcb_connection_t* connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QRect rootRect() {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    return QRect(0, 0, s->width_in_pixels, s->height_in_pixels);
}

XFrame frameOf(const QWidget& w) {
    xcb_connection_t* c = connection();
    const auto window = xcb_window_t(w.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    XFrame frame;
    xcb_get_geometry_reply_t* size =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (size && at) frame.client = QRect(at->dst_x, at->dst_y, size->width, size->height);
    std::free(size);
    std::free(at);

    const char* name = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_get_property_reply_t* reply =
        atom ? xcb_get_property_reply(
                   c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr)
             : nullptr;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        frame.extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(reply);
    std::free(atom);
    return frame;
}

// The start-up size where it fits: 1280 by 800, cut to the screen less the frame.
QSize expectedSize(const QWidget& w, const QMargins& deviceExtents) {
    const qreal ratio = w.devicePixelRatioF();
    const auto up = [ratio](int v) { return int(std::ceil(v / ratio)); };
    const QSize frame(up(deviceExtents.left()) + up(deviceExtents.right()),
                      up(deviceExtents.top()) + up(deviceExtents.bottom()));
    return QSize(1280, 800).boundedTo(w.screen()->availableGeometry().size() - frame);
}

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// The main window's first size and place under openbox on the screen this test is registered
// with (a laptop's 1366x768, a 2560x1600 one at scale 2, a 1920x1080 one), as the start-up
// gives them: the whole frame, title bar included, on the screen, and no smaller than the
// screens stay usable.
class WindowFitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<zoda::engine::Engine> engine_;
    std::unique_ptr<QWidget> window_;
    WindowManagerChannel* wm_ = nullptr;

    // The frame lies on the screen, centred in it give or take the rounding of a scaled frame.
    static bool onScreenCentred(const XFrame& frame) {
        const QRect screen = rootRect();
        const QRect outer = frame.outer();
        return screen.contains(outer) &&
               qAbs(outer.left() - (screen.right() - outer.right())) <= 3 &&
               qAbs(outer.top() - (screen.bottom() - outer.bottom())) <= 3;
    }

    // Shows the window as the start-up does and waits until openbox has framed it at its size
    // and place (it places a new window in steps: framed first, moved then).
    bool showAsAtStartUp(XFrame* frame) {
        WindowManagerChannel* wm = wm_;
        await(wm_->waitUntilReadyToShow(zoda::mainWindowOptions(),
                                        [wm]() { return zoda::runShowSequence(wm); }));
        return zoda::test::waitUntil([&] {
            *frame = frameOf(*window_);
            return window_->isVisible() && frame->extents &&
                   window_->size() == expectedSize(*window_, *frame->extents) &&
                   frame->client.size() == window_->size() * window_->devicePixelRatioF() &&
                   onScreenCentred(*frame);
        });
    }

private slots:
    void init() {
        QVERIFY(connection());
        engine_ = std::make_unique<zoda::engine::Engine>(zoda::engine::EngineProject{});
        window_ = std::make_unique<QWidget>();
        wm_ = zoda::test::hostWindowManager(engine_.get(), window_.get());
        QVERIFY(wm_);
    }

    void cleanup() {
        engine_.reset();
        window_.reset();
        wm_ = nullptr;
    }

    // Close, minimise and maximise stay within reach: the whole frame lies on the screen.
    void wholeFrameOnTheScreen() {
        XFrame frame;
        QVERIFY2(showAsAtStartUp(&frame),
                 qPrintable(
                     QStringLiteral("frame %1 (client %2) on %3, window %4x%5")
                         .arg(describe(frame.outer()), describe(frame.client), describe(rootRect()))
                         .arg(window_->width())
                         .arg(window_->height())));
    }

    // A user who drags the window smaller stops at the least usable size.
    void noSmallerThanUsable() {
        XFrame frame;
        QVERIFY(showAsAtStartUp(&frame));
        const QSize least = zoda::mainWindowOptions().minimumSize->toSize();
        QCOMPARE(window_->minimumSize(), least);
        // Asked from outside, as a resize by the window manager's handles would.
        const uint32_t tiny[] = {60, 60};
        xcb_configure_window(connection(), xcb_window_t(window_->winId()),
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, tiny);
        xcb_flush(connection());
        QVERIFY2(zoda::test::waitUntil([&] { return window_->size() == least; }),
                 qPrintable(QStringLiteral("%1x%2").arg(window_->width()).arg(window_->height())));
    }
};

ZODA_X11_TEST_MAIN(WindowFitTest, kOpenboxConfig)
#include "tst_window_fit_x11.moc"
