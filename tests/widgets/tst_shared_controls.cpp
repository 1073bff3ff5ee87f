/*
 * Tests the shared icon button and the loading widget. The button derives a look from three
 * inputs: active, hovered and the active colour. It blends to that look and emits lookSettled when
 * it arrives. The tests wait for that signal, render the button onto a transparent image and
 * compare premultiplied pixels. The loading widget has three looping controllers (run, bounce,
 * dots) and static helpers for trail alpha, swing and bounce. The tests check these at fixed times
 * by pausing a controller and setting its time. initTestCase loads the icon font first, because
 * every button shows a glyph from it.
 */
#include <QEnterEvent>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/widgets/zoda_icon_button.h"
#include "app/widgets/zoda_loading_widget.h"
#include "tests/support/test_environment.h"

using zoda::ZODAIconButton;
using zoda::ZODALoadingWidget;

Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {

// The colour an active button uses when setActiveColor gets an empty optional. lookFor(..., kGold)
// is expected to match it.
constexpr QColor kGold = zoda::argbColor(0xFFFFC140);
constexpr QColor kBlue = zoda::argbColor(0xFF1A3A8F);

QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// Sends the event directly, at the centre (22, 22) of the 44×44 button, so no real pointer is
// needed.
void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(22, 22), QPointF(22, 22), QPointF(22, 22));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

// Returns at once if no blend is running. Otherwise it waits up to 2000 ms for lookSettled, and
// the test fails if the signal does not arrive.
void settle(ZODAIconButton* button) {
    if (!button->isTransitioning()) return;
    QSignalSpy settled(button, &ZODAIconButton::lookSettled);
    QVERIFY(settled.wait(2000));
}

// The button drawn alone on a transparent image, so each pixel is exactly what it paints.
QImage render(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing only DrawChildren leaves out DrawWindowBackground, so pixels the button does not
    // paint stay transparent.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares premultiplied values, which is what the image holds; a faint fill keeps its hue
// only to within rounding.
bool samePixel(QRgb actual, const QColor& expected, int tolerance = 2) {
    // For alpha(kGold, 30) the stored red is 255×30/255 = 30 and the stored green is 193×30/255 ≈
    // 23. The tolerance absorbs that rounding.
    const QRgb want = qPremultiply(expected.rgba());
    return qAbs(qRed(actual) - qRed(want)) <= tolerance &&
           qAbs(qGreen(actual) - qGreen(want)) <= tolerance &&
           qAbs(qBlue(actual) - qBlue(want)) <= tolerance &&
           qAbs(qAlpha(actual) - qAlpha(want)) <= tolerance;
}

// Builds the failure message, so a mismatch shows the premultiplied values actually drawn.
QString describe(QRgb pixel) {
    return QStringLiteral("rgba(%1,%2,%3,%4) premultiplied")
        .arg(qRed(pixel))
        .arg(qGreen(pixel))
        .arg(qBlue(pixel))
        .arg(qAlpha(pixel));
}

}  // namespace

class TestSharedControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(zoda::icons::ensureLoaded()); }

    void iconButtonLooks_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<std::optional<QColor>>("activeColor");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<QColor>("icon");

        const QColor none = Qt::transparent;
        const QColor white10 = zoda::argbColor(0x1AFFFFFF);
        // An empty optional means no colour was given, so the active rows expect kGold.
        const std::optional<QColor> gold;  // none given: gold
        QTest::newRow("idle") << false << false << true << gold << none << none
                              << zoda::argbColor(0xFFB0B0B0);
        QTest::newRow("hovered") << false << true << true << gold << white10 << none
                                 << zoda::argbColor(0xFFF0F0F0);
        // Not tappable means the button gets an empty onTap. Its looks match the enabled rows.
        QTest::newRow("inert hovered looks like enabled hovered")
            << false << true << false << gold << white10 << none << zoda::argbColor(0xFFF0F0F0);
        QTest::newRow("inert idle looks like enabled idle")
            << false << false << false << gold << none << none << zoda::argbColor(0xFFB0B0B0);
        QTest::newRow("active, default gold")
            << true << false << true << gold << alpha(kGold, 30) << alpha(kGold, 80) << kGold;
        // Active overrides hover: the fill, ring and glyph stay the active ones.
        QTest::newRow("active wins over hover")
            << true << true << true << gold << alpha(kGold, 30) << alpha(kGold, 80) << kGold;
        QTest::newRow("active blue, pointer elsewhere")
            << true << false << true << std::optional<QColor>(kBlue) << alpha(kBlue, 30)
            << alpha(kBlue, 80) << kBlue;
        QTest::newRow("active blue, pointer over it")
            << true << true << true << std::optional<QColor>(kBlue) << alpha(kBlue, 30)
            << alpha(kBlue, 80) << kBlue;
        // A colour without the active state has no effect: the idle grey is shown.
        QTest::newRow("colour given but not active")
            << false << false << true << std::optional<QColor>(kBlue) << none << none
            << zoda::argbColor(0xFFB0B0B0);
    }

    // Rendered pixels: the fill well inside the box, the border ring at the left edge and the
    // middle of a filled square glyph.
    void iconButtonLooks() {
        QFETCH(bool, active);
        QFETCH(bool, hovered);
        QFETCH(bool, tappable);
        QFETCH(std::optional<QColor>, activeColor);
        QFETCH(QColor, background);
        QFETCH(QColor, border);
        QFETCH(QColor, icon);

        // Left empty when not tappable, which is how an inert button is built.
        std::function<void()> onTap;
        if (tappable) onTap = [] {};
        ZODAIconButton button(zoda::icons::codePoint(u"stop"), QStringLiteral("Stop"), onTap);
        button.setActiveColor(activeColor);
        button.setActive(active);
        if (hovered) hover(&button, true);
        // The active state and hover may both start a blend, so the look has to settle before
        // pixels are read.
        settle(&button);
        QCOMPARE(button.size(), QSize(44, 44));

        const QImage image = render(&button);
        // Three sample points: (6, 22) lies inside the fill, (0, 22) on the left edge where the
        // ring is, and (22, 22) in the glyph's centre.
        const QRgb fill = image.pixel(6, 22);
        const QRgb ring = image.pixel(0, 22);
        const QRgb glyph = image.pixel(22, 22);
        QVERIFY2(samePixel(fill, background), qPrintable(describe(fill)));
        // When the expected border is transparent, the edge pixel shows the fill instead.
        QVERIFY2(samePixel(ring, border.alpha() ? border : background), qPrintable(describe(ring)));
        QVERIFY2(samePixel(glyph, icon), qPrintable(describe(glyph)));
        // Outside the rounded corner nothing is drawn.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    // A look change blends: right after it the drawn look is on its way, and it arrives.
    void iconButtonTransition() {
        ZODAIconButton button(zoda::icons::codePoint(u"menu"), QStringLiteral("Workspaces"), [] {});
        button.setActive(true);
        // setActive starts the blend at once, so the drawn look still differs from its target.
        QVERIFY(button.isTransitioning());
        QVERIFY(button.currentLook() != button.targetLook());
        QSignalSpy settled(&button, &ZODAIconButton::lookSettled);
        QVERIFY(settled.wait(2000));
        QCOMPARE(button.currentLook(), ZODAIconButton::lookFor(true, false, kGold));

        // Hover comes and goes while active: the look stays the active one, nothing moves.
        hover(&button, true);
        QVERIFY(button.isHovered());
        // Hover does not change an active button's target, so no blend starts.
        QVERIFY(!button.isTransitioning());
        hover(&button, false);
        QVERIFY(!button.isHovered());
        QVERIFY(!button.isTransitioning());

        // Leaving the active state in mid-blend and hovering starts from what is drawn.
        button.setActive(false);
        hover(&button, true);
        settle(&button);
        // The blend ends at the inactive hovered look, even though it was interrupted by
        // setActive(false) and hover.
        QCOMPARE(button.currentLook(), ZODAIconButton::lookFor(false, true, kGold));
    }

    void iconButtonTaps() {
        int taps = 0;
        ZODAIconButton button(zoda::icons::codePoint(u"arrow_back"), QStringLiteral("Back"),
                              [&taps] { ++taps; });
        QCOMPARE(button.toolTip(), QStringLiteral("Back"));
        // A click calls onTap once.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);

        // Clearing onTap makes later clicks do nothing, and the tooltip stays.
        button.setOnTap({});
        QVERIFY(!button.hasOnTap());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QCOMPARE(button.toolTip(), QStringLiteral("Back"));
    }

    // The expected dot count is ms divided by 375, rounded down, within each 1500-ms cycle. 374
    // gives 0 dots, 375 gives 1, 1125 and 1499 give 3, and 1500 starts over at 0.
    void loadingDots_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << QStringLiteral("Preparing");
        QTest::newRow("just before the first stop") << 374 << QStringLiteral("Preparing");
        QTest::newRow("one") << 375 << QStringLiteral("Preparing.");
        QTest::newRow("two") << 750 << QStringLiteral("Preparing..");
        QTest::newRow("three") << 1125 << QStringLiteral("Preparing...");
        QTest::newRow("end of the cycle") << 1499 << QStringLiteral("Preparing...");
        QTest::newRow("next cycle starts over") << 1500 << QStringLiteral("Preparing");
    }

    // The dots follow the 1500-ms controller in 375-ms steps.
    void loadingDots() {
        QFETCH(int, ms);
        QFETCH(QString, text);
        ZODALoadingWidget loading(QStringLiteral("Preparing"));
        QVariantAnimation* dots = loading.dotsController();
        QCOMPARE(dots->state(), QAbstractAnimation::Running);
        // The controller starts running on construction. Pausing it lets setCurrentTime fix the
        // exact moment being checked.
        dots->pause();
        dots->setCurrentTime(ms);
        QCOMPARE(loading.displayedText(), text);
    }

    void loadingTrail_data() {
        QTest::addColumn<double>("run");
        QTest::addColumn<int>("dot");
        QTest::addColumn<int>("alpha");
        // These values fit 153 × (1 − phase), rounded, where phase = run + 0.1 per dot, wrapped
        // into [0, 1). For example, 153 × 0.5 = 76.5 → 77, and the third dot at run 0.9 has phase
        // 1.1 → 0.1, giving 138.
        QTest::newRow("first dot, start: full trail alpha") << 0.0 << 0 << 153;
        QTest::newRow("first dot, half way") << 0.5 << 0 << 77;
        QTest::newRow("first dot, nearly at the end") << 0.99 << 0 << 2;
        QTest::newRow("second dot, start") << 0.0 << 1 << 138;
        QTest::newRow("third dot, start") << 0.0 << 2 << 122;
        QTest::newRow("third dot wraps past the end") << 0.9 << 2 << 138;
    }

    void loadingTrail() {
        QFETCH(double, run);
        QFETCH(int, dot);
        QFETCH(int, alpha);
        QCOMPARE(ZODALoadingWidget::trailAlpha(run, dot), alpha);
    }

    void loadingMotion() {
        // swing peaks at +30 at 0.25 and at −30 at 0.75.
        QCOMPARE(ZODALoadingWidget::swing(0.0), 0.0);
        QVERIFY(qAbs(ZODALoadingWidget::swing(0.25) - 30) < 1e-9);
        QVERIFY(qAbs(ZODALoadingWidget::swing(0.75) + 30) < 1e-9);
        // bounceOffset goes from 0 to −15 and is at −7.5 half way. At 0.1 a linear curve would
        // give exactly −1.5, so a value above −1.5 shows the easing.
        QCOMPARE(ZODALoadingWidget::bounceOffset(0.0), 0.0);
        QCOMPARE(ZODALoadingWidget::bounceOffset(1.0), -15.0);
        QVERIFY(qAbs(ZODALoadingWidget::bounceOffset(0.5) + 7.5) < 0.01);
        // Ease-in-out: slow near the ends.
        QVERIFY(ZODALoadingWidget::bounceOffset(0.1) > -1.5);
    }

    // The controllers repeat while the view lives (bounce forth and back) and go with it.
    void loadingControllers() {
        // QPointer becomes null when its animation is deleted, which shows whether the controllers
        // die with the widget.
        QPointer<QVariantAnimation> run, bounce, dots;
        {
            ZODALoadingWidget loading(QStringLiteral("Setting up"));
            run = loading.runController();
            bounce = loading.bounceController();
            dots = loading.dotsController();
            QCOMPARE(run->duration(), 2000);
            QCOMPARE(dots->duration(), 1500);
            QCOMPARE(run->loopCount(), -1);
            QCOMPARE(bounce->loopCount(), -1);
            bounce->pause();
            // Bounce reaches 1.0 at 300 ms and is nearly 0 by 599 ms, so one loop runs forth and
            // back over 600 ms.
            bounce->setCurrentTime(300);
            QCOMPARE(bounce->currentValue().toReal(), 1.0);
            bounce->setCurrentTime(600 - 1);
            QVERIFY(bounce->currentValue().toReal() < 0.01);
            loading.resize(400, 400);
            // Renders once at 400×400 with the bounce paused, to check that painting produces an
            // image.
            const QImage image = loading.grab().toImage();
            QVERIFY(!image.isNull());
        }
        // All three pointers are null after the scope, so the widget deletes its controllers with
        // it.
        QVERIFY(run.isNull());
        QVERIFY(bounce.isNull());
        QVERIFY(dots.isNull());
    }
};

ZODA_TEST_MAIN(TestSharedControls)
#include "tst_shared_controls.moc"
