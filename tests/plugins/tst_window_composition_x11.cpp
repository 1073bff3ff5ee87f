#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "plugins/webview/qt_webview_factory.h"
#include "plugins/webview/window_composition.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;
using plugins::QtWebViewFactory;
using plugins::WindowComposition;

namespace {

const QColor kPage(0x20, 0x60, 0xe0);

QWidget* solid(const QColor& colour, QWidget* parent = nullptr) {
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

void recolour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// What the X server shows at the middle of widget: the window's pixels as the user sees them.
QColor onScreen(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 &&
           qAbs(a.blue() - b.blue()) <= 6;
}

// Polled at a pace that leaves the window its frames (a grab of the screen is a round trip).
bool shows(QWidget* widget, const QColor& colour) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!near(onScreen(widget), colour)) {
        if (elapsed.elapsed() > 20000) return false;
        QTest::qWait(20);
    }
    return true;
}

// A window under a window manager: a bar on top, and under it a page view or a plain part.
struct Window {
    std::unique_ptr<QWidget> top = std::make_unique<QWidget>();
    QWidget* bar = solid(Qt::darkGreen);
    QStackedWidget* stack = new QStackedWidget;
    QWidget* page = new QWidget;  // holds the page view
    QWidget* plain = solid(Qt::darkRed);

    Window() {
        auto* layout = new QVBoxLayout(top.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar->setFixedHeight(40);
        layout->addWidget(bar);
        layout->addWidget(stack);
        new QVBoxLayout(page);
        page->layout()->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(page);
        stack->addWidget(plain);
        top->setGeometry(100, 100, 500, 360);
    }
};

}  // namespace

// On X11: a window goes back to plain copies of what changed while none of its page views
// shows, and is composed again, whole, when one does.
class TestWindowCompositionX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        server_.route("/page", test::HttpResponse::text(
                                   "<html><body style='margin:0;background:#2060e0'></body></html>",
                                   "text/html"));
        QVERIFY(server_.listen());
        factory_ = std::make_unique<QtWebViewFactory>();
        factory_->setProfileDirectory(QDir::homePath() + QStringLiteral("/profile"));
    }
    void cleanupTestCase() { factory_.reset(); }

    void plainWhileNoPageShows() {
        Window w;
        plugins::CreatedWebView view = factory_->createView(
            w.page, {}, plugins::WebViewRequest{server_.url(QStringLiteral("/page")), {}}, {});
        w.page->layout()->addWidget(view.widget);
        w.top->show();
        QVERIFY(shows(w.stack, kPage));
        QVERIFY(WindowComposition::composes(w.top.get()));

        w.stack->setCurrentWidget(w.plain);
        QVERIFY(test::waitUntil([&] { return !WindowComposition::composes(w.top.get()); }));
        QVERIFY(shows(w.stack, Qt::darkRed));
        // Drawn while plain: the composition must take it in when the page comes back.
        recolour(w.bar, Qt::darkYellow);
        QVERIFY(shows(w.bar, Qt::darkYellow));

        // Composed from the page's first frame on.
        w.stack->setCurrentWidget(w.page);
        QVERIFY(WindowComposition::composes(w.top.get()));
        QVERIFY(shows(w.stack, kPage));
        QVERIFY(shows(w.bar, Qt::darkYellow));
    }

    // A view waiting behind the plain part leaves the window plain, also once it has moved
    // there after its blank page (Qt composes the window again for a view moved in), except
    // while an address is edited; taken into the page, it is composed.
    void waitingViewLeavesItPlain() {
        Window w;
        plugins::CreatedWebView first = factory_->createView(
            w.page, {}, plugins::WebViewRequest{server_.url(QStringLiteral("/page")), {}}, {});
        w.page->layout()->addWidget(first.widget);
        w.top->show();
        QVERIFY(shows(w.stack, kPage));

        w.stack->setCurrentWidget(w.plain);
        delete first.widget;
        factory_->prepareView(w.stack);
        QVERIFY(test::waitUntil([&] { return factory_->hasPreparedView(); }, 20000));
        recolour(w.bar, Qt::darkCyan);
        QVERIFY(shows(w.bar, Qt::darkCyan));
        QVERIFY(test::waitUntil([&] { return !WindowComposition::composes(w.top.get()); }));
        QVERIFY(shows(w.stack, Qt::darkRed));
        // Shown behind the plain part while an address is edited: composed, with what was
        // drawn meanwhile; plain again once the editing ends.
        factory_->fitPreparedView(true);
        QVERIFY(WindowComposition::composes(w.top.get()));
        QVERIFY(shows(w.stack, Qt::darkRed));
        QVERIFY(shows(w.bar, Qt::darkCyan));
        factory_->fitPreparedView(false);
        QVERIFY(test::waitUntil([&] { return !WindowComposition::composes(w.top.get()); }));

        plugins::CreatedWebView taken = factory_->createView(
            w.page, {}, plugins::WebViewRequest{server_.url(QStringLiteral("/page")), {}}, {});
        QVERIFY(!factory_->hasPreparedView());
        w.page->layout()->addWidget(taken.widget);
        w.stack->setCurrentWidget(w.page);
        QVERIFY(WindowComposition::composes(w.top.get()));
        QVERIFY(shows(w.stack, kPage));
        QVERIFY(shows(w.bar, Qt::darkCyan));
    }

private:
    test::LocalHttpServer server_;
    std::unique_ptr<QtWebViewFactory> factory_;
};

ZODA_X11_TEST_MAIN(TestWindowCompositionX11, "<?xml version=\"1.0\"?>\n"
                                             "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_window_composition_x11.moc"
