#include <fcntl.h>
#include <unistd.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonValue>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <memory>

#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/shared_preferences.h"
#include "app/providers/locale_provider.h"
#include "app/screens/browser_screen.h"
#include "app/screens/language_selection_screen.h"
#include "app/screens/placeholder_screen.h"
#include "app/screens/splash_screen.h"
#include "app/zoda_browser_app.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/support/without_file_override.h"

using zoda::AppScope;
using zoda::LanguageSelectionScreen;
using zoda::LocaleProvider;
using zoda::Navigator;
using zoda::SplashScreen;

namespace {

zoda::SharedPreferences* prefs() {
    return QCoro::waitFor(zoda::SharedPreferences::getInstance());
}

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop for ms, whatever happens meanwhile.
void letTimePass(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFinished(QAbstractAnimation* animation) {
    if (!animation || animation->state() == QAbstractAnimation::Stopped) return true;
    QSignalSpy finished(animation, &QAbstractAnimation::finished);
    return finished.wait(5000);
}

bool near(QColor a, QColor b, int tolerance = 6) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Whether some pixel of rect in image is close to color.
bool anyPixelNear(const QImage& image, const QRect& rect, QColor color, int tolerance) {
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (near(image.pixelColor(x, y), color, tolerance)) return true;
        }
    }
    return false;
}

QString saveScreenshot(const QImage& image, const QString& name) {
    QString base = qEnvironmentVariable("ZODA_BUILD_DIR");
    if (base.isEmpty()) base = QDir::currentPath();
    const QString folder = base + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    image.save(path, "PNG");
    return path;
}

QAbstractButton* cardFor(LanguageSelectionScreen* screen, const QString& code) {
    for (QAbstractButton* card : screen->languageCards()) {
        if (card->objectName() == QStringLiteral("languageCard_") + code) return card;
    }
    return nullptr;
}

}  // namespace

// The splash screen leads on once the language state has read the preferences; the language
// screen stores the choice and ends the first launch.
class SplashLanguageTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<zoda::ZODABrowserApp> app;

    Navigator* navigator() { return app->navigator(); }

    void startApp(QSize size = QSize(1024, 768)) {
        app = std::make_unique<zoda::ZODABrowserApp>();
        app->resize(size);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QVERIFY(navigator());
    }

    // Waits until the splash has made way for the next screen.
    QWidget* pageAfterSplash() {
        const bool left = zoda::test::waitUntil(
            [&] { return !qobject_cast<SplashScreen*>(navigator()->currentWidget()); }, 8000);
        return left ? navigator()->currentWidget() : nullptr;
    }

    LanguageSelectionScreen* languageScreenAfterSplash() {
        return qobject_cast<LanguageSelectionScreen*>(pageAfterSplash());
    }

    bool waitForRoute(const QString& name) {
        return zoda::test::waitUntil([&] { return navigator()->currentRouteName() == name; }, 5000);
    }

private slots:
    void init() { QVERIFY(QCoro::waitFor(prefs()->clear())); }
    void cleanup() {
        app.reset();
        flushDeletes();
    }

    // First start: the splash, then the language screen in its place, English preselected.
    void firstLaunchEndsOnTheLanguageScreen() {
        startApp();
        QVERIFY(qobject_cast<SplashScreen*>(navigator()->currentWidget()));
        LanguageSelectionScreen* screen = languageScreenAfterSplash();
        QVERIFY(screen);
        // The splash was replaced by a page of its own, not by the named route.
        QCOMPARE(navigator()->routeNames(), QStringList{QString()});
        QCOMPARE(screen->selectedLanguageCode(), QStringLiteral("en"));
        QVERIFY(screen->continueButton()->isEnabled());
        QCOMPARE(screen->languageCards().size(), 11);
    }

    // "Continue" with English unchanged stores only the end of the first launch.
    void continueWithEnglishStoresOnlyTheFirstLaunch() {
        startApp();
        LanguageSelectionScreen* screen = languageScreenAfterSplash();
        QVERIFY(screen);
        QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
        QVERIFY(waitForRoute(QStringLiteral("/auth")));
        QCOMPARE(navigator()->stackDepth(), 1);
        QVERIFY(!prefs()->containsKey(LocaleProvider::localeKey));
        QCOMPARE(prefs()->getBool(LocaleProvider::firstLaunchKey), std::optional<bool>(true));
        QCOMPARE(prefs()->getKeys(), QStringList{LocaleProvider::firstLaunchKey});
    }

    // Another language chosen first is stored too, and the frame switches to it.
    void choosingAnotherLanguageStoresItsCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("german") << "de" << Qt::LeftToRight;
        QTest::newRow("japanese") << "ja" << Qt::LeftToRight;
        QTest::newRow("urdu") << "ur" << Qt::RightToLeft;
    }
    void choosingAnotherLanguageStoresItsCode() {
        QFETCH(QString, code);
        QFETCH(Qt::LayoutDirection, direction);
        startApp();
        LanguageSelectionScreen* screen = languageScreenAfterSplash();
        QVERIFY(screen);
        QAbstractButton* card = cardFor(screen, code);
        QVERIFY(card);
        card->click();
        QCOMPARE(screen->selectedLanguageCode(), code);
        // Nothing is stored before "Continue".
        QVERIFY(!prefs()->containsKey(LocaleProvider::localeKey));

        screen->continueButton()->click();
        QVERIFY(waitForRoute(QStringLiteral("/auth")));
        QCOMPARE(prefs()->getString(LocaleProvider::localeKey), std::optional<QString>(code));
        QCOMPARE(prefs()->getBool(LocaleProvider::firstLaunchKey), std::optional<bool>(true));
        QWidget* auth = navigator()->currentWidget();
        QCOMPARE(zoda::AppLocalizations::of(auth)->localeName(), code);
        QCOMPARE(auth->layoutDirection(), direction);
    }

    // When the choice cannot be stored, "Continue" goes no further and the error reaches the
    // top-level guard.
    void continueStopsWhenTheStoreFails() {
        startApp();
        LanguageSelectionScreen* screen = languageScreenAfterSplash();
        QVERIFY(screen);
        const QString file = prefs()->filePath();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        zoda::test::StderrCapture log;
        cardFor(screen, QStringLiteral("de"))->click();
        screen->continueButton()->click();
        QVERIFY(zoda::test::waitUntil(
            [&] { return log.contains(QStringLiteral("🔴 Unhandled Error: ")); }, 3000));
        QCoreApplication::processEvents();
        QCOMPARE(navigator()->currentWidget(), screen);
        QVERIFY(AppScope::read<LocaleProvider>()->isFirstLaunch());
        log.restore();
        QVERIFY(QDir(file).removeRecursively());
        QCoro::waitFor(prefs()->reload());
    }

    // A preferences file the program may not read (its mode binds every user here) does not
    // hold the start up: it goes on as with an unusable file, to the language screen, says
    // which file could not be read, and leaves that file as it was.
    void unreadablePreferencesStartOnTheLanguageScreen() {
        QVERIFY(QCoro::waitFor(prefs()->setBool(LocaleProvider::firstLaunchKey, true)));
        QVERIFY(
            QCoro::waitFor(prefs()->setString(LocaleProvider::localeKey, QStringLiteral("ja"))));
        const QString file = prefs()->filePath();
        QByteArray content;
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll();
        }
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        auto asAnyUser = std::make_unique<zoda::test::WithoutFileOverride>();
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        const int error = fd < 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        QCOMPARE(error, EACCES);

        zoda::test::StderrCapture log;
        // What the next start reads.
        QCoro::waitFor(prefs()->reload());
        startApp();
        LanguageSelectionScreen* screen = languageScreenAfterSplash();
        QVERIFY(screen);
        QCOMPARE(screen->selectedLanguageCode(), QStringLiteral("en"));
        auto noticeShown = [&] {
            for (QLabel* label : app->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text().contains(file)) return true;
            }
            return false;
        };
        QVERIFY(zoda::test::waitUntil(noticeShown, 5000));
        // The choice holds for this run.
        cardFor(screen, QStringLiteral("de"))->click();
        screen->continueButton()->click();
        QVERIFY(waitForRoute(QStringLiteral("/auth")));
        QCOMPARE(zoda::AppLocalizations::of(navigator()->currentWidget())->localeName(),
                 QStringLiteral("de"));
        log.restore();
        asAnyUser.reset();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QVERIFY2(!log.contains(QStringLiteral("🔴")), qPrintable(log.text()));
        QVERIFY2(log.contains(QStringLiteral("[SharedPreferences] Could not read ") + file),
                 qPrintable(log.text()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QCoro::waitFor(prefs()->reload());
        QCOMPARE(prefs()->getString(LocaleProvider::localeKey), std::optional<QString>("ja"));
    }

    // A stored Japanese makes the frame Japanese from the start, and the language screen under
    // its route preselects it; that screen too ends the first launch and leads to sign-in.
    void storedJapaneseMakesTheFrameJapanese() {
        QVERIFY(
            QCoro::waitFor(prefs()->setString(LocaleProvider::localeKey, QStringLiteral("ja"))));
        QVERIFY(QCoro::waitFor(prefs()->setBool(LocaleProvider::firstLaunchKey, true)));
        startApp();
        auto* locale = AppScope::read<LocaleProvider>();
        QVERIFY(locale->isInitialized());
        QCOMPARE(zoda::AppLocalizations::of(navigator())->localeName(), QStringLiteral("ja"));
        QCOMPARE(zoda::AppLocalizations::of(navigator())->settings(), QStringLiteral("設定"));

        auto* screen = qobject_cast<LanguageSelectionScreen*>(
            navigator()->pushNamed(QStringLiteral("/language")));
        QVERIFY(screen);
        QCOMPARE(screen->selectedLanguageCode(), QStringLiteral("ja"));
        QVERIFY(QCoro::waitFor(prefs()->remove(LocaleProvider::firstLaunchKey)));
        screen->continueButton()->click();
        QVERIFY(waitForRoute(QStringLiteral("/auth")));
        QCOMPARE(prefs()->getBool(LocaleProvider::firstLaunchKey), std::optional<bool>(true));
        QCOMPARE(prefs()->getString(LocaleProvider::localeKey), std::optional<QString>("ja"));
    }

    // Later starts go from the splash straight to the browser screen.
    void laterStartsGoToTheBrowser() {
        QVERIFY(QCoro::waitFor(prefs()->setBool(LocaleProvider::firstLaunchKey, true)));
        startApp();
        auto* browser = qobject_cast<zoda::BrowserScreen*>(pageAfterSplash());
        QVERIFY(browser);
        QCOMPARE(navigator()->stackDepth(), 1);
    }

    // A stored language that is none of the eleven, or no text, leaves English and a working
    // language screen.
    void badStoredLanguageLeavesEnglish_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::newRow("unknown code") << QJsonValue(QStringLiteral("klingon"));
        QTest::newRow("number") << QJsonValue(42);
        QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ja")});
    }
    void badStoredLanguageLeavesEnglish() {
        QFETCH(QJsonValue, stored);
        if (stored.isString()) {
            QVERIFY(
                QCoro::waitFor(prefs()->setString(LocaleProvider::localeKey, stored.toString())));
        } else if (stored.isDouble()) {
            QVERIFY(QCoro::waitFor(prefs()->setInt(LocaleProvider::localeKey, stored.toInt())));
        } else {
            QVERIFY(QCoro::waitFor(prefs()->setStringList(LocaleProvider::localeKey,
                                                          QStringList{QStringLiteral("ja")})));
        }
        zoda::test::StderrCapture log;
        startApp();
        QCOMPARE(zoda::AppLocalizations::of(navigator())->localeName(), QStringLiteral("en"));
        LanguageSelectionScreen* screen = languageScreenAfterSplash();
        QVERIFY(screen);
        QCOMPARE(screen->selectedLanguageCode(), QStringLiteral("en"));
        screen->continueButton()->click();
        QVERIFY(waitForRoute(QStringLiteral("/auth")));
        QVERIFY2(!log.contains(QStringLiteral("🔴")), qPrintable(log.text()));
    }

    // A splash that is taken away while it waits does not navigate.
    void removedSplashDoesNotNavigate() {
        startApp();
        QPointer<QWidget> splash = navigator()->currentWidget();
        QVERIFY(qobject_cast<SplashScreen*>(splash));
        navigator()->clearAndPushNamed(QStringLiteral("/settings"));
        letTimePass(SplashScreen::initialWaitMs + 600);
        QVERIFY(splash.isNull());
        QCOMPARE(navigator()->routeNames(), QStringList{QStringLiteral("/settings")});
    }

    // Until the language state has read the preferences, the splash keeps polling.
    void splashWaitsForTheLanguageState() {
        app = std::make_unique<zoda::ZODABrowserApp>();
        // A language state whose reading has not happened yet.
        AppScope::registerFactory<LocaleProvider>([] { return new LocaleProvider(); });
        app->resize(800, 600);
        app->show();
        QVERIFY(navigator());
        letTimePass(SplashScreen::initialWaitMs + 500);
        QVERIFY(qobject_cast<SplashScreen*>(navigator()->currentWidget()));

        QCoro::waitFor(AppScope::read<LocaleProvider>()->initialize());
        QVERIFY(languageScreenAfterSplash());
    }

    // The splash as drawn: the navy gradient, the white logo box with its gold glow, the gold
    // name. Saved as a picture beside the build.
    void splashLooksAsDrawn() {
        startApp(QSize(800, 600));
        auto* splash = qobject_cast<SplashScreen*>(navigator()->currentWidget());
        QVERIFY(splash);
        QVERIFY(waitFinished(splash->entranceAnimation()));
        QCoreApplication::processEvents();
        const QImage shot = splash->grab().toImage();
        saveScreenshot(shot, QStringLiteral("splash.png"));

        QVERIFY2(near(shot.pixelColor(2, 2), zoda::ZODATheme::deepNavy, 3),
                 qPrintable(shot.pixelColor(2, 2).name()));
        QVERIFY2(near(shot.pixelColor(2, shot.height() - 2), zoda::ZODATheme::pageBackground, 3),
                 qPrintable(shot.pixelColor(2, shot.height() - 2).name()));

        auto* logo = splash->findChild<QWidget*>(QStringLiteral("splashLogo"));
        QVERIFY(logo);
        const QRect logoRect = logo->geometry();
        const QPoint boxTop(logoRect.center().x(), logoRect.center().y() - 60 + 4);
        QCOMPARE(shot.pixelColor(boxTop), QColor(Qt::white));
        // The glow: warmer than the ground just outside the box.
        const QColor glow = shot.pixelColor(logoRect.center().x() - 60 - 6, logoRect.center().y());
        const QColor ground = shot.pixelColor(2, logoRect.center().y());
        QVERIFY2(glow.red() > ground.red() + 20 && glow.green() > ground.green() + 10,
                 qPrintable(glow.name() + u' ' + ground.name()));

        auto* title = splash->findChild<QLabel*>(QStringLiteral("splashTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("ZODA"));
        QVERIFY(anyPixelNear(shot, title->geometry(), zoda::ZODATheme::gold, 10));
        auto* subtitle = splash->findChild<QLabel*>(QStringLiteral("splashSubtitle"));
        QVERIFY(subtitle);
        QCOMPARE(subtitle->text(), QStringLiteral("BROWSER"));
        QVERIFY(title->geometry().top() > logoRect.center().y());
        QVERIFY(subtitle->geometry().top() > title->geometry().bottom());
    }

    // The language screen as drawn: its dark ground, the brand gradient of "Continue", the
    // selected card's navy border. Saved as a picture beside the build.
    void languageScreenLooksAsDrawn() {
        startApp(QSize(480, 800));
        auto* screen = qobject_cast<LanguageSelectionScreen*>(
            navigator()->pushNamed(QStringLiteral("/language")));
        QVERIFY(screen);
        QVERIFY(waitFinished(screen->entranceAnimation()));
        QCoreApplication::processEvents();
        const QImage shot = screen->grab().toImage();
        saveScreenshot(shot, QStringLiteral("language_selection.png"));

        QVERIFY2(near(shot.pixelColor(1, 1), QColor(0x0A, 0x0E, 0x21), 3),
                 qPrintable(shot.pixelColor(1, 1).name()));

        QAbstractButton* button = screen->continueButton();
        const QRect b(button->mapTo(screen, QPoint(0, 0)), button->size());
        QCOMPARE(b.height(), 56);
        QCOMPARE(b.width(), screen->width() - 48);
        const QColor start = shot.pixelColor(b.left() + 3, b.center().y());
        const QColor end = shot.pixelColor(b.right() - 3, b.center().y());
        QVERIFY2(near(start, zoda::ZODATheme::brandNavy, 8), qPrintable(start.name()));
        QVERIFY2(near(end, zoda::ZODATheme::continueGradientEnd, 8), qPrintable(end.name()));

        QAbstractButton* english = cardFor(screen, QStringLiteral("en"));
        QVERIFY(english);
        const QRect card(english->mapTo(screen, QPoint(0, 0)), english->size());
        QVERIFY(qAbs(card.width() / double(card.height()) - 1.4) < 0.02);
        const QColor border = shot.pixelColor(card.center().x(), card.top() + 1);
        QVERIFY2(near(border, zoda::ZODATheme::brandNavy, 10), qPrintable(border.name()));
        QAbstractButton* chinese = cardFor(screen, QStringLiteral("zh"));
        const QRect other(chinese->mapTo(screen, QPoint(0, 0)), chinese->size());
        QCOMPARE(other.top(), card.top());
        QCOMPARE(other.left() - card.right() - 1, 12);
        QVERIFY(!near(shot.pixelColor(other.center().x(), other.top()), zoda::ZODATheme::brandNavy,
                      10));
    }

    // Arabic runs the grid from the right: the first language stands in the right column.
    void rightToLeftGrid() {
        QVERIFY(
            QCoro::waitFor(prefs()->setString(LocaleProvider::localeKey, QStringLiteral("ar"))));
        startApp(QSize(600, 800));
        auto* screen = qobject_cast<LanguageSelectionScreen*>(
            navigator()->pushNamed(QStringLiteral("/language")));
        QVERIFY(screen);
        QCoreApplication::processEvents();
        QCOMPARE(screen->layoutDirection(), Qt::RightToLeft);
        QVERIFY(cardFor(screen, QStringLiteral("en"))->x() >
                cardFor(screen, QStringLiteral("zh"))->x());
    }
};

ZODA_TEST_MAIN(SplashLanguageTest)
#include "tst_splash_language.moc"
