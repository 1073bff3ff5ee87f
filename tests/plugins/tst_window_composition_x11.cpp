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
#include "tests/support/screen_pixels.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;
using plugins::QtWebViewFactory;
using plugins::WindowComposition;
using test::screenImage;
using test::shows;
using test::showsImage;

namespace {

const QColor kPage(0x20, 0x60, 0xe0);

// As the program sets it up (host/main.cpp): every window composed from its first frame, so
// the composition holds a picture of the first screen before any page view comes in.
const bool kComposedFromTheStart = [] {
    qputenv("QT_WIDGETS_RHI", "1");
    return true;
}();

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
        QVERIFY(showPage(w));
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

    // What is uncovered is drawn again: after a minimise and a restore, and after another
    // window laid over it goes; with a page in sight and with none (a window copied plainly).
    void uncoveredDrawnAgain_data() {
        QTest::addColumn<bool>("pageInSight");
        QTest::newRow("no page in sight") << false;
        QTest::newRow("page in sight") << true;
    }
    void uncoveredDrawnAgain() {
        QFETCH(bool, pageInSight);
        Window w;
        QVERIFY(showPage(w));
        if (!pageInSight) {
            w.stack->setCurrentWidget(w.plain);
            QVERIFY(test::waitUntil([&] { return !WindowComposition::composes(w.top.get()); }));
            QVERIFY(shows(w.stack, Qt::darkRed));
        }
        const QImage before = screenImage(w.top.get());

        QVERIFY(test::minimiseAndRestore(w.top.get()));
        QVERIFY(showsImage(w.top.get(), before));
        QVERIFY(test::layOver(w.top->geometry().adjusted(40, 40, -40, -40)));
        QVERIFY(showsImage(w.top.get(), before));

        // Grown: the new part is drawn too.
        w.top->resize(w.top->width() + 120, w.top->height() + 80);
        QVERIFY(test::waitUntil([&] { return w.stack->width() == w.top->width(); }));
        const QPoint corner(w.stack->width() - 4, w.stack->height() - 4);
        QVERIFY(shows(w.stack, pageInSight ? kPage : QColor(Qt::darkRed), corner));
        QVERIFY(shows(w.bar, Qt::darkGreen, QPoint(w.bar->width() - 4, 4)));
    }

    // What the first screen left in the composition (here red) never shows again: not when a
    // page view comes into sight while little else is drawn, nor when the window is copied
    // plainly again after it. On a start without pages the composition kept the splash
    // screen's first frame until a page view came in, and a view that came in small had the
    // splash shown in place of the browser screen.
    void nothingOfTheFirstScreenComesBack() {
        QWidget top;
        QWidget* first = nullptr;
        QVERIFY(showFirstScreen(top, &first));

        // The next screen, drawn while plain. A strip at the right is left to the window itself,
        // as the browser screen's frame leaves some of its own background.
        delete first;
        QWidget* bar = solid(Qt::darkGreen, &top);
        bar->setGeometry(0, 0, top.width() - 4, 40);
        QWidget* area = solid(Qt::darkBlue, &top);
        area->setGeometry(0, 40, top.width(), top.height() - 40);
        bar->show();
        area->show();
        QVERIFY(shows(bar, Qt::darkGreen));
        QVERIFY(shows(area, Qt::darkBlue));

        // A page view comes into sight in a corner: composed, with the next screen whole.
        plugins::CreatedWebView view = factory_->createView(
            area, {}, plugins::WebViewRequest{server_.url(QStringLiteral("/page")), {}}, {});
        view.widget->setGeometry(area->width() - 24, area->height() - 24, 24, 24);
        view.widget->show();
        QVERIFY(test::waitUntil([&] { return WindowComposition::composes(&top); }));
        QVERIFY(shows(area, kPage, view.widget->geometry().center()));
        QVERIFY(shows(bar, Qt::darkGreen));
        QVERIFY(shows(area, Qt::darkBlue));

        // Plain again once it goes: still the next screen.
        delete view.widget;
        QVERIFY(test::waitUntil([&] { return !WindowComposition::composes(&top); }));
        QVERIFY(shows(bar, Qt::darkGreen));
        QVERIFY(shows(area, Qt::darkBlue, QPoint(area->width() - 12, area->height() - 12)));
    }

    // Qt composes a window again whenever a widget comes into it (every window is composed
    // from the start here); a part uncovered before the window is settled again is drawn with
    // what the window shows now, not with what the composition last held.
    void uncoveredWhileQtComposesAgain() {
        QWidget top;
        QWidget* first = nullptr;
        QVERIFY(showFirstScreen(top, &first));
        recolour(first, Qt::darkGreen);
        QVERIFY(shows(first, Qt::darkGreen));

        // A widget made while another window still covers this one.
        const QRect over = top.geometry().adjusted(60, 60, -60, -60);
        QVERIFY(test::layOver(over, [&] { new QWidget(first); }));
        QVERIFY(shows(first, Qt::darkGreen, first->mapFromGlobal(over.center())));
        QVERIFY(shows(first, Qt::darkGreen, QPoint(8, 8)));
    }

private:
    // Shows top with a first screen all red, composed, then has the view made ahead for the
    // first address wait hidden in it, after which top is copied plainly.
    bool showFirstScreen(QWidget& top, QWidget** first) {
        if (!kComposedFromTheStart) return false;
        top.setGeometry(100, 100, 500, 360);
        *first = solid(Qt::red, &top);
        (*first)->setGeometry(top.rect());
        top.show();
        if (!shows(*first, Qt::red) || !WindowComposition::composes(&top)) return false;
        factory_->prepareView(&top);
        return test::waitUntil([&] { return factory_->hasPreparedView(); }, 20000) &&
               test::waitUntil([&] { return !WindowComposition::composes(&top); });
    }

    // Shows w with a page view in its page part, once the page is drawn.
    bool showPage(Window& w) {
        plugins::CreatedWebView view = factory_->createView(
            w.page, {}, plugins::WebViewRequest{server_.url(QStringLiteral("/page")), {}}, {});
        w.page->layout()->addWidget(view.widget);
        w.top->show();
        return shows(w.stack, kPage);
    }

    test::LocalHttpServer server_;
    std::unique_ptr<QtWebViewFactory> factory_;
};

ZODA_X11_TEST_MAIN(TestWindowCompositionX11,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_window_composition_x11.moc"
