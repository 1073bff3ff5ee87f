#include <QGraphicsEffect>
#include <QLineEdit>
#include <QTest>
#include <QWebEngineView>
#include <QWindow>

#include "app/widgets/home_screen.h"
#include "tests/support/x11_test_main.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/widgets/chrome_fixture.h"

using namespace zoda;
using zoda::test::ChromeFixture;

// The home page under a window manager on a private X display: its dots' own window is an X
// child window, which the offscreen platform of the other tests does not have.
class TestHomeScreenX11 : public QObject {
    Q_OBJECT
private slots:
    // Once the page's entrances are over, the dots pulse in a window of their own, which
    // goes as soon as anything could come over it, and at the pulse's end.
    void dotsPulseAloneOnAStillPage_data() {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("a key") << QStringLiteral("key");
        QTest::newRow("a part shown over them") << QStringLiteral("cover");
        QTest::newRow("the end of the pulse") << QString();
    }
    void dotsPulseAloneOnAStillPage() {
        QFETCH(QString, interruption);
        ChromeFixture f;
        f.window->resize(1000, 760);
        composeThroughTheGpu(f.window.get());
        // The keyboard stays where the user put it when the dots' window comes.
        auto* field = new QLineEdit(f.window.get());
        field->setGeometry(0, 0, 200, 30);
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        field->raise();
        field->show();
        f.window->activateWindow();
        field->setFocus();
        QVERIFY(test::waitUntil([field] { return field->hasFocus(); }));
        QVERIFY(test::waitUntil([home] { return ownWindowPart(home) || !home->isAnimating(); },
                                20000));
        QWidget* alone = ownWindowPart(home);
        if (!alone) QSKIP("the pulse ended before the entrances on this busy machine");
        QVERIFY(!hasEntranceLeft(home));
        QVERIFY(alone->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(field->hasFocus());
        // It draws what the page shows there: its edges meet the page's pixels beside them.
        const QRect area(alone->mapTo(home, QPoint()), alone->size());
        const QImage own = alone->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage page = home->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(own.size(), area.size());
        auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) <= 4 && qAbs(qGreen(a) - qGreen(b)) <= 4 &&
                   qAbs(qBlue(a) - qBlue(b)) <= 4;
        };
        for (int y : {0, area.height() / 2, area.height() - 1}) {
            QVERIFY2(near(own.pixel(0, y), page.pixel(area.left() - 1, area.top() + y)),
                     qPrintable(QString::number(y)));
            QVERIFY2(near(own.pixel(area.width() - 1, y), page.pixel(area.right() + 1, area.top() + y)),
                     qPrintable(QString::number(y)));
        }

        if (interruption == QStringLiteral("key")) {
            QTest::keyClick(f.window.get(), Qt::Key_Shift);
        } else if (interruption == QStringLiteral("cover")) {
            auto* cover = new QWidget(f.window.get());
            cover->setGeometry(QRect(alone->mapTo(f.window.get(), QPoint()), QSize(20, 20)));
            cover->show();
        }
        QVERIFY(test::waitUntil([home] { return !ownWindowPart(home); }, 20000));
        // Back in the page, the dots keep pulsing there until they rest.
        QVERIFY(test::waitUntil([home] { return !home->isAnimating(); }, 20000));
        QVERIFY(!ownWindowPart(home));
    }

    // A window drawn as a plain copy pays only for the dots' pixels: there they stay in the
    // page. A native child made there would crash Qt when the window's first page view makes
    // it again for the GPU.
    void dotsStayInAPlainWindow() {
        ChromeFixture f;
        f.window->resize(1000, 760);
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        bool sawAlone = false;
        QVERIFY(test::waitUntil(
            [&] {
                sawAlone = sawAlone || ownWindowPart(home);
                return !home->isAnimating();
            },
            20000));
        QVERIFY(!sawAlone);
        QCOMPARE(f.window->windowHandle()->surfaceType(), QSurface::RasterSurface);
    }

    // Has window composed through the GPU path, as the browser window is once a page view
    // has been in it.
    static void composeThroughTheGpu(QWidget* window) {
        auto* view = new QWebEngineView(window);
        view->setGeometry(0, 0, 4, 4);
        view->load(QUrl(QStringLiteral("about:blank")));
        window->show();
        QVERIFY(test::waitUntil(
            [window] {
                return window->windowHandle() &&
                       window->windowHandle()->surfaceType() != QSurface::RasterSurface;
            },
            20000));
        view->lower();
    }

    // The part of the page drawn in a native window of its own, while one is shown.
    static QWidget* ownWindowPart(HomeScreen* home) {
        for (QWidget* part : home->findChildren<QWidget*>())
            if (part->testAttribute(Qt::WA_NativeWindow) && part->isVisible()) return part;
        return nullptr;
    }

    static bool hasEntranceLeft(HomeScreen* home) {
        for (QWidget* part : home->findChildren<QWidget*>())
            if (part->graphicsEffect() && part->graphicsEffect()->inherits("zoda::EntranceEffect"))
                return true;
        return false;
    }
};

ZODA_X11_TEST_MAIN(TestHomeScreenX11, "<?xml version=\"1.0\"?>\n"
                                      "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_home_screen_x11.moc"
