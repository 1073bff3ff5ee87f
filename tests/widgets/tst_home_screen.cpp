#include <QAnimationGroup>
#include <QDir>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "app/l10n/localizations_scope.h"
#include "app/platform/clock.h"
#include "app/platform/entrance_effect.h"
#include "app/widgets/home_screen.h"
#include "plugins/software_renderer.h"
#include "settings/build_settings.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/widgets/chrome_fixture.h"

using namespace zoda;

Q_DECLARE_METATYPE(zoda::Entrance)
Q_DECLARE_METATYPE(zoda::TabUpdate)
using zoda::test::await;
using zoda::test::ChromeFixture;

namespace {

const QDate kDay(2025, 3, 12);

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

QStringList names(const QList<QWidget*>& widgets) {
    QStringList list;
    for (QWidget* w : widgets) list << w->accessibleName();
    return list;
}

// Waits for the speed dial's answer to the read the page started.
bool refreshed(QSignalSpy& spy) {
    return !spy.isEmpty() || spy.wait(5000);
}

// count sites, site k visited count - k times, so they rank in order.
void visitSites(ChromeFixture& f, int count) {
    const QString user = f.browser->_currentUserId();
    for (int k = 0; k < count; ++k) {
        const QString url = QStringLiteral("https://www.site%1.test/page").arg(k);
        for (int visit = 0; visit < count - k; ++visit)
            await(f.services.database.updateSpeedDial(url, QStringLiteral("Site"), std::nullopt,
                                                      user));
    }
}

// The widest run of white pixels in any row of the widget's picture: the width of its tile.
int tileWidth(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) ++count;
        }
        widest = qMax(widest, count);
    }
    return widest;
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace

class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::reset(); }

    void greetingByHour_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("midnight starts the morning")
            << QTime(0, 0) << QStringLiteral("Good Morning, Explorer");
        QTest::newRow("11:59") << QTime(11, 59) << QStringLiteral("Good Morning, Explorer");
        QTest::newRow("12:00") << QTime(12, 0) << QStringLiteral("Good Afternoon, Explorer");
        QTest::newRow("16:59") << QTime(16, 59) << QStringLiteral("Good Afternoon, Explorer");
        QTest::newRow("17:00") << QTime(17, 0) << QStringLiteral("Good Evening, Explorer");
        QTest::newRow("23:59") << QTime(23, 59) << QStringLiteral("Good Evening, Explorer");
    }

    void greetingByHour() {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        ChromeFixture f;
        Clock::setNow(QDateTime(kDay, time));
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QCOMPARE(home->greetingText(), greeting);
    }

    // The hour is read when the greeting is built again, not on a timer.
    void greetingFollowsItsRebuilds() {
        ChromeFixture f;
        Clock::setNow(QDateTime(kDay, QTime(11, 59)));
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        Clock::setNow(QDateTime(kDay, QTime(12, 0)));
        QCOMPARE(home->greetingText(), QStringLiteral("Good Morning, Explorer"));
        AppScope::read<AuthProvider>()->notifyListeners();
        QCOMPARE(home->greetingText(), QStringLiteral("Good Afternoon, Explorer"));

        // Another language builds it again too.
        LocalizationsScope::attachTo(f.window.get())->setLocale(QLocale(QStringLiteral("de")));
        const auto german = lookupAppLocalizations(QStringLiteral("de"));
        QCOMPARE(home->greetingText(),
                 german->goodAfternoon() + QStringLiteral(", ") + german->explorer());
    }

    void quickLinksNavigate_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("setting");
        QTest::newRow("Google") << 0 << QStringLiteral("Google")
                                << QStringLiteral("ZODA_SEARCH_URL");
        QTest::newRow("YouTube") << 1 << QStringLiteral("YouTube")
                                 << QStringLiteral("ZODA_QUICKLINK_YOUTUBE");
        QTest::newRow("ChatGPT") << 2 << QStringLiteral("ChatGPT")
                                 << QStringLiteral("ZODA_QUICKLINK_CHATGPT");
        QTest::newRow("Wikipedia")
            << 3 << QStringLiteral("Wikipedia") << QStringLiteral("ZODA_QUICKLINK_WIKIPEDIA");
        QTest::newRow("GitHub") << 4 << QStringLiteral("GitHub")
                                << QStringLiteral("ZODA_QUICKLINK_GITHUB");
        QTest::newRow("LinkedIn") << 5 << QStringLiteral("LinkedIn")
                                  << QStringLiteral("ZODA_QUICKLINK_LINKEDIN");
        QTest::newRow("ZODA") << 6 << QStringLiteral("ZODA")
                              << QStringLiteral("ZODA_QUICKLINK_ZODA");
        QTest::newRow("Reddit") << 7 << QStringLiteral("Reddit")
                                << QStringLiteral("ZODA_QUICKLINK_REDDIT");
    }

    // Each card hands its URL, a setting of the build, to onNavigate; pointed elsewhere, the
    // setting moves the link.
    void quickLinksNavigate() {
        QFETCH(int, index);
        QFETCH(QString, label);
        QFETCH(QString, setting);
        const QByteArray name = setting.toLatin1();
        const QString local = QStringLiteral("http://127.0.0.1:9/") + label;
        qputenv(name.constData(), local.toUtf8());
        ChromeFixture f;
        QStringList opened;
        auto* home = f.place(new HomeScreen([&opened](const QString& url) { opened << url; }));
        const QList<QWidget*> cards = home->quickLinkCards();
        QCOMPARE(cards.size(), 8);
        QCOMPARE(cards[index]->accessibleName(), label);
        click(cards[index]);
        qunsetenv(name.constData());
        QCOMPARE(opened, QStringList{local});
    }

    // Under the pointer a card grows (its white tile is drawn wider) and shrinks back after.
    void hoveredQuickLinkGrows() {
        ChromeFixture f;
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QWidget* card = home->quickLinkCards()[3];
        QVERIFY(test::waitUntil([card] { return !card->graphicsEffect(); }));
        const int plain = tileWidth(card);
        QVERIFY2(qAbs(plain - 48) <= 2, qPrintable(QString::number(plain)));

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(card, &enter);
        QVERIFY(test::waitUntil([card] { return tileWidth(card) >= 51; }));
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        QVERIFY(test::waitUntil([card, plain] { return tileWidth(card) == plain; }));
    }

    // Asked to rest, the page ends its entrances and pulses at once and shows all its parts.
    void restStopsEveryAnimation() {
        ChromeFixture f;
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QVERIFY(home->isAnimating());
        home->rest();
        QVERIFY(!home->isAnimating());
        QVERIFY(test::waitUntil([home] { return !hasEntranceLeft(home); }));
        for (QWidget* card : home->quickLinkCards()) QVERIFY(card->isVisible());
    }

    void quickLinksByDefault() {
        const QList<QuickLink> links = HomeScreen::quickLinks();
        QStringList labels;
        for (const QuickLink& link : links) {
            labels << link.label;
            QVERIFY2(link.url.startsWith(QStringLiteral("https://")), qPrintable(link.url));
        }
        QCOMPARE(labels, (QStringList{"Google", "YouTube", "ChatGPT", "Wikipedia", "GitHub",
                                      "LinkedIn", "ZODA", "Reddit"}));
        QCOMPARE(links.first().url, settings::value("ZODA_SEARCH_URL"));
        QCOMPARE(links[1].emoji, QStringLiteral("\u25B6\uFE0F"));
    }

    void noHistoryShowsNoSpeedDial() {
        ChromeFixture f;
        auto* home = new HomeScreen([](const QString&) {});
        QSignalSpy spy(home, &HomeScreen::speedDialRefreshed);
        f.place(home);
        QVERIFY(refreshed(spy));
        QVERIFY(home->speedDialChips().isEmpty());
        QVERIFY(!home->speedDialSection()->isVisible());
        // The heading goes with its section.
        auto* heading =
            home->speedDialSection()->findChild<QLabel*>(QStringLiteral("speedDialHeading"));
        QVERIFY(heading);
        QVERIFY(!heading->isVisible());
    }

    void speedDialShowsTheSixMostVisited() {
        ChromeFixture f;
        visitSites(f, 12);
        QStringList opened;
        auto* home = new HomeScreen([&opened](const QString& url) { opened << url; });
        QSignalSpy spy(home, &HomeScreen::speedDialRefreshed);
        f.place(home);
        QVERIFY(refreshed(spy));
        QVERIFY(home->speedDialSection()->isVisible());
        QCOMPARE(names(home->speedDialChips()),
                 (QStringList{"site0.test", "site1.test", "site2.test", "site3.test", "site4.test",
                              "site5.test"}));
        click(home->speedDialChips()[2]);
        QCOMPARE(opened, QStringList{QStringLiteral("https://www.site2.test/page")});
    }

    // A later home page lays out the speed dial read for an earlier one before it is first
    // drawn, and still reads it again.
    void laterPageStartsWithTheKnownSpeedDial() {
        ChromeFixture f;
        visitSites(f, 2);
        auto* first = new HomeScreen([](const QString&) {});
        QSignalSpy firstRead(first, &HomeScreen::speedDialRefreshed);
        f.place(first);
        QVERIFY(refreshed(firstRead));
        QCOMPARE(first->speedDialChips().size(), 2);

        visitSites(f, 3);
        auto* later = new HomeScreen([](const QString&) {});
        QCOMPARE(names(later->speedDialChips()), (QStringList{"site0.test", "site1.test"}));
        QVERIFY(!later->speedDialSection()->isHidden());
        QSignalSpy laterRead(later, &HomeScreen::speedDialRefreshed);
        f.place(later);
        QVERIFY(refreshed(laterRead));
        QCOMPARE(names(later->speedDialChips()),
                 (QStringList{"site0.test", "site1.test", "site2.test"}));
    }

    // Every notification of the browser state reads the store again.
    void speedDialFollowsTheStore() {
        ChromeFixture f;
        auto* home = new HomeScreen([](const QString&) {});
        QSignalSpy spy(home, &HomeScreen::speedDialRefreshed);
        f.place(home);
        QVERIFY(refreshed(spy));
        QVERIFY(home->speedDialChips().isEmpty());

        visitSites(f, 2);
        spy.clear();
        f.browser->createNewTab(std::nullopt, true);
        QVERIFY(test::waitUntil([home] { return home->speedDialChips().size() == 2; }));
        QVERIFY(home->speedDialSection()->isVisible());
        QCOMPARE(names(home->speedDialChips()), (QStringList{"site0.test", "site1.test"}));
    }

    // A tab's new title or progress leaves the store's speed dial as it was: the page does not
    // read it again for them (a busy page behind reports either many times a second).
    void speedDialReadOnlyForChangesThatMayMoveIt_data() {
        QTest::addColumn<TabUpdate>("update");
        QTest::addColumn<bool>("reads");
        QTest::newRow("title") << TabUpdate{.title = QStringLiteral("Renamed")} << false;
        QTest::newRow("progress") << TabUpdate{.progress = 0.5} << false;
        QTest::newRow("title and progress")
            << TabUpdate{.title = QStringLiteral("Renamed"), .progress = 0.5} << false;
        QTest::newRow("url") << TabUpdate{.url = QStringLiteral("https://a.test/")} << true;
        QTest::newRow("loading ends") << TabUpdate{.isLoading = false} << true;
        QTest::newRow("title with url") << TabUpdate{.url = QStringLiteral("https://a.test/"),
                                                     .title = QStringLiteral("Renamed")}
                                        << true;
    }
    void speedDialReadOnlyForChangesThatMayMoveIt() {
        QFETCH(TabUpdate, update);
        QFETCH(bool, reads);
        ChromeFixture f;
        f.browser->createNewTab(std::nullopt, false);
        const QString behind = f.browser->tabs().last().id;
        f.browser->updateTab(
            behind, TabUpdate{.url = QStringLiteral("https://b.test/"), .isLoading = true});
        auto* home = new HomeScreen([](const QString&) {});
        QSignalSpy spy(home, &HomeScreen::speedDialRefreshed);
        f.place(home);
        QVERIFY(refreshed(spy));
        const int asked = home->speedDialReadsAsked();

        f.browser->updateTab(behind, update);
        QCOMPARE(home->speedDialReadsAsked(), asked + (reads ? 1 : 0));
        // A later change of another kind still reads.
        f.browser->updateTab(behind, TabUpdate{.openedByPage = true});
        QCOMPARE(home->speedDialReadsAsked(), asked + (reads ? 2 : 1));
    }

    void domainRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("domain");
        QTest::newRow("leading www.")
            << QStringLiteral("https://www.example.com/a?b=c") << QStringLiteral("example.com");
        QTest::newRow("www. further in") << QStringLiteral("https://mail.www.example.com/")
                                         << QStringLiteral("mail.example.com");
        QTest::newRow("only the first")
            << QStringLiteral("http://www.www.example.com") << QStringLiteral("www.example.com");
        QTest::newRow("without www.")
            << QStringLiteral("https://github.com/x") << QStringLiteral("github.com");
        QTest::newRow("does not parse")
            << QStringLiteral("http://exa mple.com") << QStringLiteral("http://exa mple.com");
    }

    void domainRule() {
        QFETCH(QString, url);
        QFETCH(QString, domain);
        QCOMPARE(HomeScreen::_extractDomain(url), domain);
    }

    void dotsPulse_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("scale");
        QTest::newRow("start") << 0.0 << 1.0;
        QTest::newRow("half way: largest") << 0.5 << 1.5;
        QTest::newRow("end") << 1.0 << 1.0;
    }

    void dotsPulse() {
        QFETCH(double, t);
        QFETCH(double, scale);
        QVERIFY(qAbs(HomeScreen::pulseScale(t) - scale) < 1e-9);
        // Easing out: the growth is mostly done a quarter in.
        QVERIFY(HomeScreen::pulseScale(0.25) > 1.35);
    }

    // The page's motion shows fewer frames, never a different end: an entrance or pulse that
    // stopped short of its last value would leave its part moved, faded or enlarged.
    void steppedAnimationShowsItsEnds_data() {
        QTest::addColumn<int>("stepMs");
        QTest::newRow("every frame") << 0;
        QTest::newRow("the page's beat") << 66;
        QTest::newRow("a beat longer than the animation") << 1000;
    }
    void steppedAnimationShowsItsEnds() {
        QFETCH(int, stepMs);
        constexpr int kDurationMs = 300;
        SteppedAnimation<QVariantAnimation> animation;
        animation.setStep(stepMs);
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(kDurationMs);
        QList<double> shown;
        connect(&animation, &QVariantAnimation::valueChanged, this,
                [&shown](const QVariant& value) { shown << value.toDouble(); });
        QSignalSpy finished(&animation, &QAbstractAnimation::finished);
        animation.start();
        QVERIFY(finished.wait(10000));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last(), 1.0);
        QCOMPARE(animation.currentValue().toDouble(), 1.0);
        // Inner values only on new beats.
        if (stepMs > 0)
            QVERIFY2(shown.size() <= kDurationMs / stepMs + 3,
                     qPrintable(QString::number(shown.size())));
    }

    // Animations of different kinds that play together, with odd delays and lengths, show
    // their values on the same beats, ends and first moves too: each beat is one frame of the
    // window for all of them.
    void steppedAnimationsShareTheirBeats_data() {
        QTest::addColumn<int>("stepMs");
        QTest::newRow("the tab opening's beat") << FrameBeat::tabOpeningStepMs;
        QTest::newRow("a short beat") << 40;
    }
    void steppedAnimationsShareTheirBeats() {
        QFETCH(int, stepMs);
        // As in a window composed in software, where the beat applies.
        SoftwareRendererPolicy::setActiveForTesting(true);
        SoftwareRendererPolicy::setCompositionProbe([](const QWidget*) { return true; });
        const auto restore = qScopeGuard([] {
            SoftwareRendererPolicy::setCompositionProbe({});
            SoftwareRendererPolicy::setActiveForTesting(std::nullopt);
        });
        QWidget host;
        QWidget part(&host);
        QList<qint64> pulseBeats;
        QList<qint64> entranceBeats;

        SteppedAnimation<QVariantAnimation> pulse;
        pulse.setStep(stepMs);
        pulse.setStartValue(0.0);
        pulse.setEndValue(1.0);
        pulse.setDuration(7 * stepMs + 13);
        connect(&pulse, &QVariantAnimation::valueChanged, this,
                [&pulseBeats, stepMs] { pulseBeats << FrameBeat::now(stepMs); });
        auto* entrance = qobject_cast<QAnimationGroup*>(
            EntranceEffect::animate(&part, Entrance::rise(), stepMs / 3, 4 * stepMs + 29, &host,
                                    QEasingCurve::OutCubic, stepMs));
        QVERIFY(entrance);
        auto* play =
            qobject_cast<QVariantAnimation*>(entrance->animationAt(entrance->animationCount() - 1));
        QVERIFY(play);
        // A value shown again (the end, once the rest of the way no longer shows) draws
        // nothing new.
        qreal lastShown = 0;
        connect(play, &QVariantAnimation::valueChanged, this,
                [&entranceBeats, &lastShown, stepMs](const QVariant& v) {
                    if (v.toReal() > lastShown) entranceBeats << FrameBeat::now(stepMs);
                    lastShown = v.toReal();
                });
        QSignalSpy entered(entrance, &QAbstractAnimation::finished);
        QSignalSpy pulsed(&pulse, &QAbstractAnimation::finished);
        entrance->start();
        pulse.start();
        QVERIFY(pulsed.wait(10000));
        QVERIFY(entered.count() == 1 || entered.wait(10000));
        QCOMPARE(pulse.currentValue().toDouble(), 1.0);
        QCOMPARE(play->currentValue().toDouble(), 1.0);
        QVERIFY(!part.graphicsEffect());
        // Every move of the entrance, its end too, came on a beat the pulse moved on.
        QVERIFY(!entranceBeats.isEmpty());
        for (qint64 beat : std::as_const(entranceBeats))
            QVERIFY2(pulseBeats.contains(beat), qPrintable(QString::number(beat)));
    }

    // Left alone, the page plays its entrances out, every part drawn in its place, while the
    // logo's dots go on pulsing; a rest stops them, and they pulse again after it.
    void entrancesEndAndTheDotsPulseOn() {
        ChromeFixture f;
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QVERIFY(home->isAnimating());
        QVERIFY(test::waitUntil([home] { return !hasEntranceLeft(home); }, 20000));
        for (QWidget* card : home->quickLinkCards()) QVERIFY(card->isVisible());
        QVERIFY(home->isAnimating());
        home->rest();
        QVERIFY(!home->isAnimating());
        home->pulseAgain();
        QVERIFY(home->isAnimating());
    }

    // A frame of the pulsing dots repaints the logo alone: nothing of the page under it or
    // around it is painted again (each of those widgets paints through a style sheet, which
    // at the display's rate cost more than the dots).
    void dotsRepaintTheLogoAlone() {
        ChromeFixture f;
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QWidget* logo = restingLogo(home);
        QVERIFY(logo);
        PaintCounter logoPaints;
        PaintCounter otherPaints;
        logo->installEventFilter(&logoPaints);
        QList<QWidget*> others = home->findChildren<QWidget*>();
        others << home;
        for (QWidget* widget : std::as_const(others))
            if (widget != logo && !logo->isAncestorOf(widget))
                widget->installEventFilter(&otherPaints);
        // The rest's own repaint first.
        QVERIFY(test::waitUntil([&] { return logoPaints.count > 0; }));
        otherPaints.count = 0;
        logoPaints.count = 0;
        home->pulseAgain();
        QVERIFY(test::waitUntil([&] { return logoPaints.count >= 10; }, 10000));
        QCOMPARE(otherPaints.count, 0);
    }

    // The logo paints the page's background under itself as the page does: no seam where the
    // two meet, at any height of the logo.
    void logoContinuesThePageBackground() {
        ChromeFixture f;
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QWidget* logo = restingLogo(home);
        QVERIFY(logo);
        const QImage page = home->grab().toImage();
        const QPoint left = logo->mapTo(home, QPoint());
        QVERIFY(left.x() > 2);
        for (int y = 0; y < logo->height(); y += 7) {
            // The background runs from top to bottom: along a row it is one colour.
            const QRgb outside = page.pixel(left.x() - 1, left.y() + y);
            const QRgb inside = page.pixel(left.x() + 1, left.y() + y);
            QVERIFY2(outside == inside, qPrintable(QStringLiteral("row %1: %2 beside %3")
                                                       .arg(y)
                                                       .arg(outside, 0, 16)
                                                       .arg(inside, 0, 16)));
        }
    }

    // The dots pulse at the display's rate in a window copied plainly, and on a beat of their
    // own only where each frame of the window is a composition in software.
    void dotsPulseOnTheWindowsBeat_data() {
        QTest::addColumn<bool>("policy");
        QTest::addColumn<bool>("composed");
        QTest::addColumn<int>("stepMs");
        QTest::newRow("copied plainly") << true << false << 0;
        QTest::newRow("composed in software")
            << true << true << SoftwareRendererPolicy::endlessMotionBeatMs;
        QTest::newRow("composed, the workarounds off") << false << true << 0;
    }
    void dotsPulseOnTheWindowsBeat() {
        QFETCH(bool, policy);
        QFETCH(bool, composed);
        QFETCH(int, stepMs);
        SoftwareRendererPolicy::setActiveForTesting(policy);
        SoftwareRendererPolicy::setCompositionProbe(
            [composed](const QWidget*) { return composed; });
        const auto restore = qScopeGuard([] {
            SoftwareRendererPolicy::setCompositionProbe({});
            SoftwareRendererPolicy::setActiveForTesting(std::nullopt);
        });
        ChromeFixture f;
        auto* home = f.place(new HomeScreen([](const QString&) {}));
        QCOMPARE(home->pulseStepNow(), stepMs);
    }

    // An entrance ends once what is left of it no longer shows: under half a pixel of its way
    // or growth, and under one step of 255 of its fade.
    void entranceSettles_data() {
        QTest::addColumn<Entrance>("entrance");
        QTest::addColumn<qreal>("progress");
        QTest::addColumn<bool>("settled");
        QTest::newRow("rising, a pixel left") << Entrance::rise(100) << 0.99 << false;
        QTest::newRow("rising, half its last fade step left")
            << Entrance::rise(100) << 0.995 << false;
        QTest::newRow("rising, nothing that shows") << Entrance::rise(100) << 0.997 << true;
        QTest::newRow("dropping, nothing that shows") << Entrance::drop(100) << 0.997 << true;
        QTest::newRow("fading only") << Entrance::fade() << 0.99 << false;
        QTest::newRow("fading only, nothing that shows") << Entrance::fade() << 0.997 << true;
        QTest::newRow("zooming, a pixel of 200 left") << Entrance::zoom() << 0.99 << false;
        QTest::newRow("zooming, nothing that shows") << Entrance::zoom() << 0.996 << true;
        QTest::newRow("at its start") << Entrance::rise(100) << 0.0 << false;
        QTest::newRow("at its end") << Entrance::rise(100) << 1.0 << true;
    }
    void entranceSettles() {
        QFETCH(Entrance, entrance);
        QFETCH(qreal, progress);
        QFETCH(bool, settled);
        QCOMPARE(EntranceEffect::looksSettled(entrance, progress, QSizeF(200, 100)), settled);
    }

    // A hidden part has nothing to show of its entrance: it ends at its first move, and the
    // part shows as laid out when it is shown.
    void hiddenPartEndsItsEntrance() {
        QWidget host;
        auto* part = new QWidget(&host);
        part->hide();
        QAbstractAnimation* entrance =
            EntranceEffect::animate(part, Entrance::rise(100), 0, 60000, &host,
                                    QEasingCurve::OutCubic, FrameBeat::tabOpeningStepMs);
        QSignalSpy finished(entrance, &QAbstractAnimation::finished);
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
        QVERIFY(finished.wait(30000));
        QVERIFY(!part->graphicsEffect());
    }

    // The page's logo once the page stands in its place, its dots at rest; null if it never
    // does.
    static QWidget* restingLogo(HomeScreen* home) {
        home->rest();
        if (!test::waitUntil([home] { return !hasEntranceLeft(home); })) return nullptr;
        return home->findChild<QWidget*>(QStringLiteral("homeLogo"));
    }

    static bool hasEntranceLeft(HomeScreen* home) {
        for (QWidget* part : home->findChildren<QWidget*>())
            if (part->graphicsEffect() && part->graphicsEffect()->inherits("zoda::EntranceEffect"))
                return true;
        return false;
    }

    // A picture of the home page of a user with some history, for a look at its layout.
    void screenshot() {
        ChromeFixture f;
        visitSites(f, 7);
        f.window->resize(1000, 760);
        Clock::setNow(QDateTime(kDay, QTime(9, 30)));
        auto* home = new HomeScreen([](const QString&) {});
        QSignalSpy spy(home, &HomeScreen::speedDialRefreshed);
        f.place(home);
        QVERIFY(refreshed(spy));
        // After the entrances (the longest ends at 1300 ms).
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        const QString dir = qEnvironmentVariable("ZODA_BUILD_DIR", QDir::tempPath()) +
                            QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(f.window->grab().toImage().save(dir + QStringLiteral("/home_screen.png")));
    }
};

ZODA_TEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
