#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/platform/circular_progress_indicator.h"
#include "app/widgets/tab_bar_widget.h"
#include "plugins/software_renderer.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/widgets/chrome_fixture.h"

using namespace zoda;
using zoda::test::await;
using zoda::test::ChromeFixture;

namespace {

QStringList chipIds(const TabBarWidget& bar) {
    QStringList ids;
    for (QWidget* chip : bar.chips())
        ids << chip->objectName().mid(QStringLiteral("tabChip_").size());
    return ids;
}

QStringList tabIds(const QList<TabModel>& tabs) {
    QStringList ids;
    for (const TabModel& tab : tabs) ids << tab.id;
    return ids;
}

QToolButton* closeButtonOf(QWidget* chip) {
    return chip->findChild<QToolButton*>(QStringLiteral("closeButton"));
}

// Which chips show their close button: only the current one does.
QList<bool> closeButtonsShown(const TabBarWidget& bar) {
    QList<bool> shown;
    for (QWidget* chip : bar.chips()) shown << closeButtonOf(chip)->isVisible();
    return shown;
}

// A closed tab without a view goes at once; one with a view after its media stopped.
bool changedOnce(QSignalSpy& spy) {
    return !spy.isEmpty() || spy.wait(5000);
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 3, widget->height() / 2));
}

// Whether the chip comes to show the current tab's title (a chip takes a new title on a beat).
bool showsCurrentTitle(const BrowserProvider& browser, const QWidget* chip) {
    return test::waitUntil(
        [&] { return chip->accessibleName() == browser.currentTab()->displayTitle(); });
}

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

class TestTabBar : public QObject {
    Q_OBJECT
private slots:
    void newTabButtonAddsBlankManualTabs() {
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        QCOMPARE(bar->height(), 40);
        QCOMPARE(bar->newTabButton()->toolTip(), QStringLiteral("New Tab"));
        QCOMPARE(bar->chips().size(), 1);

        // Two presses in a row: the user's own tabs are not throttled.
        bar->newTabButton()->click();
        bar->newTabButton()->click();
        const QList<TabModel> tabs = f.browser->tabs();
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(f.browser->currentTabIndex(), 2);
        QVERIFY(tabs[1].isBlank());
        QVERIFY(tabs[2].isBlank());
        QCOMPARE(chipIds(*bar), tabIds(tabs));
        QCOMPARE(bar->chips().last()->accessibleName(), QStringLiteral("New Tab"));
        QCOMPARE(closeButtonsShown(*bar), (QList<bool>{false, false, true}));
    }

    void chipClickSwitchesAndKeepsChips() {
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        f.browser->createNewTab(std::nullopt, true);
        f.browser->createNewTab(std::nullopt, true);
        const QList<QWidget*> before = bar->chips();
        QList<QPointer<QWidget>> kept;
        for (QWidget* chip : before) kept << chip;

        click(before[0]);
        QCOMPARE(f.browser->currentTabIndex(), 0);
        QCOMPARE(closeButtonsShown(*bar), (QList<bool>{true, false, false}));
        // The same chips, only their highlight moved.
        QCOMPARE(bar->chips(), before);

        // Selecting the tab that is already current changes nothing.
        QSignalSpy changed(f.browser, &ChangeNotifier::changed);
        click(before[0]);
        QCOMPARE(f.browser->currentTabIndex(), 0);
        QCOMPARE(changed.count(), 0);

        // A tab added at the end leaves the others' chips in place.
        f.browser->createNewTab(std::nullopt, true);
        QCOMPARE(bar->chips().size(), 4);
        for (int i = 0; i < 3; ++i) QCOMPARE(bar->chips()[i], kept[i].data());
    }

    void closeButtonClosesTheCurrentTab() {
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        f.browser->createNewTab(std::nullopt, true);
        f.browser->createNewTab(std::nullopt, true);
        f.browser->updateCurrentTab({.title = QStringLiteral("Third")});
        click(bar->chips()[1]);
        const QString closing = f.browser->tabs()[1].id;

        test::StderrCapture log;
        QSignalSpy changed(f.browser, &ChangeNotifier::changed);
        // The close button takes its own click: the chip under it is not selected again.
        closeButtonOf(bar->chips()[1])->click();
        QVERIFY(changedOnce(changed));
        log.restore();
        QVERIFY(log.contains(QStringLiteral("[TabBar] Closing tab at index 1")));
        QCOMPARE(f.browser->tabs().size(), 2);
        QVERIFY(!chipIds(*bar).contains(closing));
        QCOMPARE(chipIds(*bar), tabIds(f.browser->tabs()));
    }

    void closingTheOnlyTabLeavesOneBlankChip() {
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        await(f.browser->navigateTo(QStringLiteral("http://127.0.0.1:9/page")));
        f.browser->updateCurrentTab({.title = QStringLiteral("A page")});
        QVERIFY(showsCurrentTitle(*f.browser, bar->chips().first()));
        QCOMPARE(bar->chips().first()->accessibleName(), QStringLiteral("A page"));
        QCOMPARE(closeButtonsShown(*bar), (QList<bool>{true}));

        QSignalSpy changed(f.browser, &ChangeNotifier::changed);
        closeButtonOf(bar->chips().first())->click();
        QVERIFY(changedOnce(changed));
        QCOMPARE(bar->chips().size(), 1);
        QCOMPARE(bar->chips().first()->accessibleName(), QStringLiteral("New Tab"));
        QVERIFY(f.browser->tabs().first().isBlank());
    }

    // A chip is as wide as its title needs, within 100..180, and shows a title that fits
    // whole; a longer one is cut with an ellipsis at the chip's width.
    void chipWidthFollowsTheTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("new tab") << QString();
        QTest::newRow("short") << QStringLiteral("one");
        QTest::newRow("a few words") << QStringLiteral("Index page");
        QTest::newRow("wide letters") << QStringLiteral("WWW MMM");
        QTest::newRow("longer than a chip") << QStringLiteral("A page whose title is long");
    }
    void chipWidthFollowsTheTitle() {
        QFETCH(QString, title);
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        f.browser->updateCurrentTab({.title = title});
        QWidget* chip = bar->chips().first();
        QVERIFY(showsCurrentTitle(*f.browser, chip));
        const QString shown = chip->accessibleName();
        QCOMPARE(chip->width(), TabBarWidget::chipWidth(shown, true));
        for (const bool current : {true, false}) {
            const int width = TabBarWidget::chipWidth(shown, current);
            QVERIFY(width >= 100 && width <= 180);
            const QString painted = TabBarWidget::shownTitle(shown, width, current);
            if (width < 180) {
                QCOMPARE(painted, shown);
            } else {
                QVERIFY2(painted.endsWith(QChar(0x2026)) && painted.size() < shown.size(),
                         qPrintable(painted));
            }
        }
    }

    void titlesAndLoading_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QStringLiteral("New Tab");
        QTest::newRow("30 characters stay whole") << QString(30, u'a') << QString(30, u'a');
        QTest::newRow("31 characters are cut")
            << QString(31, u'b') << QString(27, u'b') + QStringLiteral("...");
    }

    void titlesAndLoading() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        f.browser->updateCurrentTab({.title = title});
        QWidget* chip = bar->chips().first();
        QVERIFY(showsCurrentTitle(*f.browser, chip));
        QCOMPARE(chip->accessibleName(), shown);
        QVERIFY(chip->width() >= 100 && chip->width() <= 180);

        // The spinner stands in for the globe while the tab loads.
        auto* spinner = chip->findChild<CircularProgressIndicator*>();
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());
        f.browser->updateCurrentTab({.isLoading = true, .progress = 0.0});
        QVERIFY(spinner->isVisible());
        // It follows the load's progress instead of turning endlessly.
        QVERIFY(!spinner->isSpinning());
        QVERIFY(spinner->value() && *spinner->value() > 0);
        // Changes in the middle of a load come on a slower beat, the last one standing; the
        // title too.
        f.browser->updateCurrentTab({.progress = 0.3});
        f.browser->updateCurrentTab({.title = QStringLiteral("Loading page"), .progress = 0.6});
        QVERIFY(test::waitUntil([&] { return spinner->value() == std::optional<qreal>(0.6); }));
        QCOMPARE(chip->accessibleName(), QStringLiteral("Loading page"));
        // The load's end shows at once, with what waited.
        f.browser->updateCurrentTab({.title = QStringLiteral("Loaded page"), .progress = 0.9});
        f.browser->updateCurrentTab({.isLoading = false});
        QVERIFY(!spinner->isVisible());
        QCOMPARE(chip->accessibleName(), QStringLiteral("Loaded page"));

        // A loaded page that renames itself again and again: the chip comes to the newest
        // title without drawing every one on the way (each would be a frame of the window).
        PaintCount count;
        chip->installEventFilter(&count);
        for (int i = 0; i < 40; ++i) {
            f.browser->updateCurrentTab({.title = QStringLiteral("Renamed %1").arg(i)});
            QCoreApplication::processEvents();
        }
        QVERIFY(showsCurrentTitle(*f.browser, chip));
        QCOMPARE(chip->accessibleName(), QStringLiteral("Renamed 39"));
        if (SoftwareRendererPolicy::busyRedrawMs() > 0)
            QVERIFY2(count.paints <= 3, qPrintable(QString::number(count.paints)));
    }

    void workspaceSwitchReplacesTheChips() {
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        f.browser->createNewTab(std::nullopt, true);
        const QStringList general = tabIds(f.browser->tabs());
        QCOMPARE(chipIds(*bar), general);

        WorkspaceModel study;
        for (const WorkspaceModel& w : f.browser->workspaces())
            if (w.id == QStringLiteral("study")) study = w;
        await(f.browser->switchWorkspace(study));
        const QStringList studyIds = tabIds(f.browser->tabs());
        QCOMPARE(chipIds(*bar), studyIds);
        for (const QString& id : general) QVERIFY(!studyIds.contains(id));
    }

    void privacyButtonOpensPrivacyMode() {
        ChromeFixture f;
        auto* bar = f.place(new TabBarWidget());
        QCOMPARE(bar->privacyButton()->toolTip(),
                 QStringLiteral("ZODA Privacy - Private Browsing"));
        bar->privacyButton()->click();
        QCOMPARE(f.navigator->currentRouteName(), QStringLiteral("/privacy"));
    }

    // A picture of the bar with three tabs, the middle one loading, for a look at its layout.
    void screenshotWithThreeTabs() {
        ChromeFixture f;
        f.window->resize(720, 40);
        auto* bar = f.place(new TabBarWidget());
        f.browser->updateCurrentTab({.title = QStringLiteral("Search")});
        f.browser->createNewTab(std::nullopt, true);
        f.browser->updateCurrentTab(
            {.title = QStringLiteral("A page with a rather long title that is cut"),
             .isLoading = true});
        f.browser->createNewTab(std::nullopt, true);
        click(bar->chips()[0]);
        // Let the entrances and the highlight finish.
        QVERIFY(test::waitUntil([bar] { return !bar->chips().last()->graphicsEffect(); }));
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();

        const QString dir = qEnvironmentVariable("ZODA_BUILD_DIR", QDir::tempPath()) +
                            QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(dir));
        const QImage image = f.window->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + QStringLiteral("/tab_bar_three_tabs.png")));
        QCOMPARE(bar->chips().size(), 3);
    }
};

ZODA_TEST_MAIN(TestTabBar)
#include "tst_tab_bar.moc"
