/*
 * Checks SoftwareRendererPolicy, the set of behaviours tied to drawing through a software
 * renderer. It tests which renderer strings count as software and that the active flag switches
 * every dependent setting on or off together. It also tests that a SteppedAnimation steps only
 * when its window is composed, and that closing many web views brings one delayed heap trim. Tests
 * may force the active state with setActiveForTesting, and cleanup clears that override so no
 * forced state leaks into the next test.
 */
#include <malloc.h>

#include <QDir>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/platform/entrance_effect.h"
#include "plugins/software_renderer.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;

namespace {

// Bytes the C library's heap hands out now.
qint64 heapInUse() {
    // mallinfo2 is the glibc call; uordblks is the total number of bytes currently allocated, so
    // it falls as blocks are freed.
    return qint64(mallinfo2().uordblks);
}

}  // namespace

class TestSoftwareRenderer : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SoftwareRendererPolicy::setActiveForTesting(std::nullopt); }

    void rendererNames_data() {
        QTest::addColumn<QByteArray>("renderer");
        QTest::addColumn<bool>("software");
        // Software renderers are recognised by name inside the full renderer string, version text
        // and all.
        QTest::newRow("llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
        QTest::newRow("softpipe") << QByteArray("softpipe") << true;
        QTest::newRow("swiftshader") << QByteArray("Google SwiftShader") << true;
        QTest::newRow("Windows' basic renderer")
            << QByteArray("Microsoft Basic Render Driver (software)") << true;
        QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
        // This hardware string mentions LLVM just as the llvmpipe row does, and must still not
        // count as software.
        QTest::newRow("AMD") << QByteArray("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)")
                             << false;
        QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce GTX 1060/PCIe/SSE2") << false;
    }
    void rendererNames() {
        QFETCH(QByteArray, renderer);
        QFETCH(bool, software);
        QCOMPARE(SoftwareRendererPolicy::isSoftwareRenderer(renderer), software);
    }

    // Off, every piece is: no hold, no throttle, no beat, no parking.
    void offTurnsEveryPieceOff_data() {
        QTest::addColumn<bool>("active");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void offTurnsEveryPieceOff() {
        QFETCH(bool, active);
        SoftwareRendererPolicy::setActiveForTesting(active);
        QCOMPARE(SoftwareRendererPolicy::copiesWindowsWithoutPage(), active);
        QCOMPARE(SoftwareRendererPolicy::parksPreparedView(), active);
        // When off, both the hold and the busy redraw interval are zero.
        QCOMPARE(SoftwareRendererPolicy::typedAddressHoldMs() > 0, active);
        QCOMPARE(SoftwareRendererPolicy::busyRedrawMs() > 0, active);
        // Without a window to ask, the beat counts the frames as compositions.
        QCOMPARE(SoftwareRendererPolicy::beatFor(nullptr) > 0, active);
        // No step widget is set, so stepNow relies on the windowless beat checked just above.
        SteppedAnimation<QVariantAnimation> animation;
        animation.setStep(FrameBeat::tabOpeningStepMs);
        QCOMPARE(animation.stepNow() > 0, active);
    }

    // A window copied plainly moves at the display's rate; a composed one on the beat.
    void beatFollowsTheWindowsComposition() {
        SoftwareRendererPolicy::setActiveForTesting(true);
        QWidget window;
        auto* part = new QWidget(&window);
        bool composed = false;
        // The probe answers only for the top-level window, so the animation has to ask about
        // part's window rather than part itself.
        SoftwareRendererPolicy::setCompositionProbe(
            [&](const QWidget* asked) { return asked == &window && composed; });
        SteppedAnimation<QVariantAnimation> animation;
        animation.setStep(FrameBeat::tabOpeningStepMs);
        animation.setStepWidget(part);
        animation.setDuration(500);
        // A plainly copied window gives no step and leaves the duration unchanged.
        QCOMPARE(animation.stepNow(), 0);
        QCOMPARE(animation.duration(), 500);
        composed = true;
        QCOMPARE(animation.stepNow(), FrameBeat::tabOpeningStepMs);
        // Once composed, the animation steps on the tab opening beat and its duration stretches
        // beyond 500 ms.
        QVERIFY(animation.duration() > 500);
        // Clears the probe, since its lambda captures this function's locals by reference and must
        // not outlive them.
        SoftwareRendererPolicy::setCompositionProbe({});
    }

    // Closing many views gives the heap back once, a while after the burst, and the heap in
    // use falls.
    void heapGivenBackOnceAfterViewsClose() {
        test::LocalHttpServer server;
        // Each page fills an 800 by 800 canvas, so every view holds a sizeable drawing buffer.
        server.route("/page", test::HttpResponse::text(
                                  "<html><body><canvas id=c width=800 height=800></canvas>"
                                  "<script>c.getContext('2d').fillRect(0,0,800,800)</script>"
                                  "</body></html>",
                                  "text/html"));
        QVERIFY(server.listen());
        auto factory = std::make_unique<plugins::QtWebViewFactory>();
        factory->setProfileDirectory(QDir::homePath() + QStringLiteral("/profile"));
        // Twenty views, each loaded fully before the next, so their memory is in use before the
        // baseline is measured.
        std::vector<test::ShownWebView> views;
        for (int n = 0; n < 20; ++n) {
            views.push_back(test::makeWebView(*factory, server.url(QStringLiteral("/page"))));
            QVERIFY(test::waitForLoadStop(views.back().controller()));
        }
        const int trimsBefore = SoftwareRendererPolicy::heapTrims();
        const qint64 before = heapInUse();
        // Keeps the first view alive while the other nineteen close in one burst.
        views.erase(views.begin() + 1, views.end());
        // Delivers pending deferred deletions now, so the closed views' objects are really
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The trim comes heapTrimDelayMs after the burst; 5000 ms more are allowed as slack.
        QVERIFY(test::waitUntil([&] { return SoftwareRendererPolicy::heapTrims() > trimsBefore; },
                                SoftwareRendererPolicy::heapTrimDelayMs + 5000));
        // Exactly one trim for the whole burst of nineteen closings.
        QCOMPARE(SoftwareRendererPolicy::heapTrims(), trimsBefore + 1);
        QVERIFY(test::waitUntil([&] { return heapInUse() < before; }, 10000));
    }
};

ZODA_TEST_MAIN(TestSoftwareRenderer)

#include "tst_software_renderer.moc"
