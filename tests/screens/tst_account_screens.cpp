#include <QAbstractButton>
#include <QAction>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/l10n/localizations_scope.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/shared_preferences.h"
#include "app/platform/snack_bar_controller.h"
#include "app/route_table.h"
#include "app/screens/auth_screen.h"
#include "app/screens/browser_screen.h"
#include "app/screens/feedback_screen.h"
#include "app/screens/setup_profile_screen.h"
#include "app/services/feedback_service.h"
#include "app/widgets/welcome_popup.h"
#include "app/widgets/workspace_drawer.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::waitUntil;

namespace {

// The application's routes on the navigator of a shown window, over a scoped browser state.
struct Shown {
    test::ScopedBrowser scope;
    QWidget root;
    Navigator* navigator = nullptr;

    Shown() {
        AppScope::registerFactory<FeedbackService>([] { return new FeedbackService(); });
        OverlayHost::markAsOverlayHost(&root);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&root);
        navigator->setRoutes(buildRouteTable());
        layout->addWidget(navigator);
        Navigator::setRoot(navigator);
        root.resize(900, 700);
        root.show();
    }
    ~Shown() { Navigator::setRoot(nullptr); }

    template <typename T>
    T* open(const QString& route) {
        return qobject_cast<T*>(navigator->pushNamed(route));
    }
    // The welcome dialog when it is open over the window.
    WelcomeDialog* welcomeDialog() {
        OverlayRoute* top = OverlayHost::of(&root) ? OverlayHost::of(&root)->topRoute() : nullptr;
        return top && top->isOpen() && !top->isClosing()
                   ? qobject_cast<WelcomeDialog*>(top->content())
                   : nullptr;
    }
    QString snackText() {
        SnackBarController* bar =
            OverlayHost::of(&root) ? OverlayHost::of(&root)->currentSnackBar() : nullptr;
        return bar ? bar->snackBar().text : QString();
    }
};

std::optional<bool> storedSeen(const QString& userId) {
    SharedPreferences* prefs = test::await(SharedPreferences::getInstance());
    test::await(prefs->reload());
    return prefs->getBool(WelcomePopup::seenKeyPrefix + userId);
}

void fill(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

// The tabs of every workspace: workspace, place and URL of each, the selected one marked,
// workspace by workspace in the order of their ids; and the selected workspace. (Titles follow
// the pages, which load again in the new views.)
QStringList tabsShown(const BrowserProvider& browser) {
    QStringList shown{QStringLiteral("current ") + browser.currentWorkspace().id};
    for (const auto& [workspaceId, tabs] : browser.tabsByWorkspace()) {
        const int selected = browser.currentIndexByWorkspace().value(workspaceId, 0);
        for (int i = 0; i < tabs.size(); ++i)
            shown << QStringLiteral("%1 %2 %3%4")
                         .arg(workspaceId)
                         .arg(i)
                         .arg(tabs[i].url, i == selected ? QStringLiteral(" *") : QString());
    }
    std::sort(shown.begin() + 1, shown.end());
    return shown;
}

// Points one setting at another origin for the length of a scope.
struct ScopedSetting {
    QByteArray name;
    QByteArray saved;
    ScopedSetting(const char* n, const QString& value) : name(n), saved(qgetenv(n)) {
        qputenv(n, value.toUtf8());
    }
    ~ScopedSetting() { qputenv(name.constData(), saved); }
};

}  // namespace

// The sign-in, profile-setup and feedback screens as the user drives them, against the
// real emulators.
class AccountScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ZODA_REQUIRE_EMULATORS();
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel,
                                                    new plugins::QtWebViewFactory(this));
    }
    void init() { test::signOutUser(); }

    // Checked only on submit, untrimmed; nothing is sent for an invalid form.
    void validation_data() {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("all empty, sign-up") << true << ""
                                            << ""
                                            << ""
                                            << "Please enter your name"
                                            << "Please enter your email"
                                            << "Please enter your password";
        QTest::newRow("no at sign") << false << ""
                                    << "user.example.com"
                                    << "x"
                                    << ""
                                    << "Please enter a valid email"
                                    << "";
        QTest::newRow("short password, sign-up") << true << "Ada"
                                                 << "a@b.c"
                                                 << "12345"
                                                 << ""
                                                 << ""
                                                 << "Password must be at least 6 characters";
        QTest::newRow("empty password") << false << ""
                                        << "a@b.c"
                                        << ""
                                        << ""
                                        << ""
                                        << "Please enter your password";
    }
    void validation() {
        QFETCH(bool, signUp);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, nameError);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        Shown shown;
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        QVERIFY(screen);
        if (signUp) QTest::mouseClick(screen->modeButton(), Qt::LeftButton);
        QCOMPARE(screen->isSignUpMode(), signUp);
        fill(screen->nameField(), name);
        fill(screen->emailField(), email);
        fill(screen->passwordField(), password);
        // Enter in a field submits nothing.
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);
        QVERIFY(screen->emailError().isEmpty());
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QCOMPARE(screen->nameError(), nameError);
        QCOMPARE(screen->emailError(), emailError);
        QCOMPARE(screen->passwordError(), passwordError);
        QVERIFY(!screen->isLoading());
        QVERIFY(!AuthService::instance().currentUser());
    }

    // A refused sign-in shows the service's text and leaves the typed values.
    void failedSignInShowsError() {
        Shown shown;
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        fill(screen->emailField(), test::uniqueEmail());
        fill(screen->passwordField(),
             QStringLiteral("12345"));  // not refused locally in sign-in mode
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(screen->isLoading());
        QVERIFY(screen->loadingOverlay()->isVisible());
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }, 30000));
        QCOMPARE(shown.snackText(), QStringLiteral("No account found with this email"));
        QVERIFY(!AppScope::read<AuthProvider>()->errorMessage());
        QCOMPARE(screen->passwordField()->text(), QStringLiteral("12345"));
    }

    // The password is accepted but the look-up that follows fails: the screen says the sign-in
    // failed, nobody is signed in, and a visit made afterwards is the guest's.
    void failedLookupSignsNobodyIn() {
        const QString email = test::uniqueEmail();
        const QString uid = test::signInNewUser(email).uid;
        test::signOutUser();
        test::FaultProxy proxy(test::FirebaseEmulators::shared().authOrigin());
        QVERIFY(proxy.listen());
        ScopedSetting accounts("ZODA_FIREBASE_AUTH_URL",
                               proxy.origin() + QStringLiteral("/identitytoolkit.googleapis.com"));
        proxy.setFault(test::FaultProxy::Fault::unavailable, "/v1/accounts:lookup");
        Shown shown;
        BrowserProvider* browser = shown.scope.initialized();
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        fill(screen->emailField(), email);
        fill(screen->passwordField(), QStringLiteral("secret-123"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !screen->isLoading(); }, 30000));
        QCOMPARE(shown.snackText(),
                 QStringLiteral("Sign in failed: the authentication service answered HTTP 503: "
                                "The service is currently unavailable."));
        QCOMPARE(proxy.requestCount("/v1/accounts:lookup"), 1);
        QVERIFY(!AuthService::instance().currentUser());
        QVERIFY(!AppScope::read<AuthProvider>()->user());
        QCOMPARE(browser->_currentUserId(), browser->deviceId());
        test::await(shown.scope.database.addHistory(
            HistoryModel{.url = QStringLiteral("http://after.test/")}, browser->_currentUserId()));
        QVERIFY(test::await(shown.scope.database.getAllHistory(10, uid)).isEmpty());
    }

    // Signing in keeps the guest's tabs when the account has no session stored here: they
    // become the account's session and are there after a restart too. An account with its own
    // stored session gets its own tabs.
    void signInKeepsTheGuestsTabs_data() {
        QTest::addColumn<bool>("signUp");
        QTest::addColumn<bool>("accountHasSession");
        QTest::newRow("sign-up") << true << false;
        QTest::newRow("first sign-in on this device") << false << false;
        QTest::newRow("sign-in with a session stored here") << false << true;
    }
    void signInKeepsTheGuestsTabs() {
        QFETCH(bool, signUp);
        QFETCH(bool, accountHasSession);
        test::LocalHttpServer server;
        QVERIFY(server.listen());
        for (const char* page : {"/a.html", "/b.html", "/c.html", "/mine.html"})
            server.route(page, test::HttpResponse::text(QByteArray("<title>") + page + "</title>",
                                                        "text/html"));
        const QString email = test::uniqueEmail();
        QString uid;
        if (!signUp) {
            uid = test::signInNewUser(email).uid;
            test::await(AuthService::instance().updateDisplayName(QStringLiteral("Keeper")));
            test::signOutUser();
        }
        Shown shown;
        if (accountHasSession) {
            const QJsonObject own =
                QJsonDocument::fromJson(
                    QStringLiteral(
                        R"({"currentWorkspace":"default","workspaces":{"default":{"currentIndex":0,
                    "tabs":[{"id":"t-own","url":"%1","title":"Mine"}]}}})")
                        .arg(server.origin() + "/mine.html")
                        .toUtf8())
                    .object();
            test::await(SessionManager().saveSession(own, uid));
        }
        BrowserProvider* browser = shown.scope.initialized();
        shown.navigator->pushNamed(QStringLiteral("/browser"));
        // The guest's tabs: two in "default", one in the second workspace, which stays selected.
        browser->createNewTab(server.origin() + QStringLiteral("/a.html"), true);
        browser->createNewTab(server.origin() + QStringLiteral("/b.html"), true);
        test::await(browser->switchWorkspace(browser->workspaces().at(1)));
        browser->createNewTab(server.origin() + QStringLiteral("/c.html"), true);
        const QStringList guests = tabsShown(*browser);

        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        if (signUp) {
            QTest::mouseClick(screen->modeButton(), Qt::LeftButton);
            fill(screen->nameField(), QStringLiteral("Keeper"));
        }
        fill(screen->emailField(), email);
        fill(screen->passwordField(), QStringLiteral("secret-123"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] {
                return shown.navigator->routeNames() == QStringList{QStringLiteral("/browser")};
            },
            60000));
        uid = AuthService::instance().currentUser()->uid;
        QCOMPARE(browser->_currentUserId(), uid);
        if (accountHasSession) {
            QCOMPARE(browser->tabs().size(), 1);
            QCOMPARE(browser->currentTab()->id, QStringLiteral("t-own"));
            return;
        }
        QCOMPARE(tabsShown(*browser), guests);
        // As after a restart: a new browser state for the same account opens the same tabs.
        BrowserProvider restarted(browser->services());
        test::await(restarted.initialize());
        QCOMPARE(tabsShown(restarted), guests);
    }

    // Signing out from the drawer shows that it is working while the upload runs, and ends
    // within the upload's time-out even when the document store never answers.
    void signOutShowsItIsWorking() {
        test::signInNewUser();
        test::FaultProxy store(test::FirebaseEmulators::shared().firestoreOrigin());
        QVERIFY(store.listen());
        store.setFault(test::FaultProxy::Fault::silent, "");
        ScopedSetting documents("ZODA_FIRESTORE_URL", store.origin());
        Shown shown;
        shown.scope.initialized();
        auto* drawer = new WorkspaceDrawer(&shown.root);
        drawer->show();
        QSignalSpy closing(drawer, &WorkspaceDrawer::closeRequested);
        QVERIFY(drawer->profileCard());
        auto* entry = drawer->findChild<QAction*>(QStringLiteral("signout"));
        QVERIFY(entry);
        entry->trigger();
        QVERIFY(waitUntil([&] { return store.requestCount(":commit") > 0; }, 30000));
        QVERIFY(drawer->findChild<CircularProgressIndicator*>(QStringLiteral("signingOut")));
        QVERIFY(!drawer->findChild<QToolButton*>(QStringLiteral("profileMenu")));
        QVERIFY(AuthService::instance().currentUser());
        QVERIFY(closing.wait(30000));
        QVERIFY(!AuthService::instance().currentUser());
        QVERIFY(drawer->signInPrompt());
        // The card with the spinner is hidden at once and goes when the event loop runs.
        QVERIFY(waitUntil(
            [&] {
                return !drawer->findChild<CircularProgressIndicator*>(QStringLiteral("signingOut"));
            },
            5000));
    }

    // Built before they join the window, the sign-in and feedback screens still speak its language
    // (the first launch opens it right after a language was chosen).
    void signInScreenSpeaksTheChosenLanguage() {
        Shown shown;
        LocalizationsScope::attachTo(&shown.root)->setLocale(QLocale(QStringLiteral("zh")));
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        const std::unique_ptr<AppLocalizations> chinese =
            lookupAppLocalizations(QStringLiteral("zh"));
        QCOMPARE(screen->titleLabel()->text(), chinese->welcomeBack());
        QCOMPARE(screen->submitButton()->text(), chinese->signIn());
        // The feedback screen, opened from the settings, likewise.
        auto* feedback = shown.open<FeedbackScreen>(QStringLiteral("/feedback"));
        QVERIFY(feedback->submitButton()->text().endsWith(chinese->submitFeedback()));
        QCOMPARE(feedback->messageField()->placeholderText(), chinese->feedbackInputHint());
    }

    // A sign-up with blanks around the address opens the browser with nothing below it, and the
    // new account is welcomed there at once, not at the next start: from the browser, and at the
    // first launch, where the sign-in screen is alone.
    void signUpOpensBrowser_data() {
        QTest::addColumn<bool>("fromBrowser");
        QTest::newRow("from the browser") << true;
        QTest::newRow("at the first launch") << false;
    }
    void signUpOpensBrowser() {
        QFETCH(bool, fromBrowser);
        // The guest's own welcome stays out of the way.
        test::await(WelcomePopup::markAsSeen(QStringLiteral("anonymous")));
        Shown shown;
        if (fromBrowser) shown.navigator->pushNamed(QStringLiteral("/browser"));
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        QTest::mouseClick(screen->modeButton(), Qt::LeftButton);
        const QString email = test::uniqueEmail();
        fill(screen->nameField(), QStringLiteral("  Grace  "));
        fill(screen->emailField(), QStringLiteral("  ") + email + QStringLiteral(" "));
        fill(screen->passwordField(), QStringLiteral("secret-123"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] {
                return shown.navigator->routeNames() == QStringList{QStringLiteral("/browser")};
            },
            60000));
        const std::optional<AuthUser> user = AuthService::instance().currentUser();
        QVERIFY(user);
        QCOMPARE(user->email, std::optional<QString>(email));
        QCOMPARE(user->displayName, std::optional<QString>(QStringLiteral("Grace")));
        QCOMPARE(shown.scope.browser()->_currentUserId(), user->uid);
        QVERIFY(waitUntil([&] { return shown.welcomeDialog() != nullptr; }, 30000));
        QVERIFY(shown.welcomeDialog()->isVisible());
        QTest::mouseClick(shown.welcomeDialog()->exploreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return storedSeen(user->uid) == true; }));
    }

    // At the first launch the sign-in screen is alone: going on as a guest opens the browser;
    // from the browser it goes back.
    void continueWithoutAccount() {
        Shown shown;
        shown.navigator->pushNamed(QStringLiteral("/auth"));
        QTest::mouseClick(qobject_cast<AuthScreen*>(shown.navigator->pages().last())
                              ->continueWithoutAccountButton(),
                          Qt::LeftButton);
        QCOMPARE(shown.navigator->routeNames(), QStringList{QStringLiteral("/browser")});
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        QTest::mouseClick(screen->continueWithoutAccountButton(), Qt::LeftButton);
        QCOMPARE(shown.navigator->routeNames(), QStringList{QStringLiteral("/browser")});
        QVERIFY(!AuthService::instance().currentUser());
    }

    // A sign-in of an account without a name leads to the profile setup, which stores the
    // trimmed name, refuses one character, and leaves only the browser.
    void profileSetup() {
        const QString email = test::uniqueEmail();
        test::signInNewUser(email);
        test::signOutUser();
        Shown shown;
        auto* screen = shown.open<AuthScreen>(QStringLiteral("/auth"));
        fill(screen->emailField(), email);
        fill(screen->passwordField(), QStringLiteral("secret-123"));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] { return shown.navigator->currentRouteName() == QLatin1String("/setup-profile"); },
            60000));
        QCOMPARE(shown.navigator->routeNames(), QStringList{QStringLiteral("/setup-profile")});
        auto* setup = qobject_cast<SetupProfileScreen*>(shown.navigator->pages().last());
        QVERIFY(setup->isLoading());
        QSignalSpy loaded(setup, &SetupProfileScreen::loaded);
        QVERIFY(loaded.wait(30000));
        fill(setup->nameField(), QStringLiteral(" A "));
        QTest::mouseClick(setup->saveButton(), Qt::LeftButton);
        QCOMPARE(setup->nameError(), QStringLiteral("Name must be at least 2 characters"));
        fill(setup->nameField(), QStringLiteral("  Linus  "));
        QTest::mouseClick(setup->saveButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] {
                return shown.navigator->routeNames() == QStringList{QStringLiteral("/browser")};
            },
            30000));
        QCOMPARE(AuthService::instance().currentUser()->displayName,
                 std::optional<QString>(QStringLiteral("Linus")));
        QCOMPARE(AppScope::read<AuthProvider>()->displayName(), QStringLiteral("Linus"));
        // The account's first sign-in here: welcomed on the browser screen it leads to.
        QVERIFY(waitUntil([&] { return shown.welcomeDialog() != nullptr; }, 30000));
        QTest::mouseClick(shown.welcomeDialog()->exploreButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] { return storedSeen(AuthService::instance().currentUser()->uid) == true; }));
    }

    // "Skip for now" opens the browser and leaves the account without a name.
    void profileSetupSkip() {
        test::signInNewUser();
        Shown shown;
        auto* setup = shown.open<SetupProfileScreen>(QStringLiteral("/setup-profile"));
        QSignalSpy loaded(setup, &SetupProfileScreen::loaded);
        QVERIFY(loaded.wait(30000));
        QTest::mouseClick(setup->skipButton(), Qt::LeftButton);
        QCOMPARE(shown.navigator->routeNames(), QStringList{QStringLiteral("/browser")});
        QVERIFY(!AuthService::instance().currentUser()->displayName);
    }

    // A signed-in user is welcomed once under the account's id, when the browser screen has
    // loaded that account's tabs: not again after a restart, again for another account, and
    // the guests' welcome stays apart.
    void welcomeOncePerAccount() {
        const std::optional<bool> guests = storedSeen(QStringLiteral("anonymous"));
        const QString firstUid = test::signInNewUser().uid;
        QCOMPARE(WelcomePopup::currentUserId(), firstUid);
        {
            Shown shown;
            shown.navigator->pushNamed(QStringLiteral("/browser"));
            QVERIFY(waitUntil([&] { return shown.welcomeDialog() != nullptr; }, 30000));
            // Shown over a browser state that holds this account's tabs.
            QCOMPARE(shown.scope.browser()->_currentUserId(), firstUid);
            QVERIFY(!shown.scope.browser()->tabs().isEmpty());
            QCOMPARE(storedSeen(firstUid), std::nullopt);
            QTest::mouseClick(shown.welcomeDialog()->exploreButton(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return storedSeen(firstUid) == true; }));
            QVERIFY(waitUntil([&] { return !shown.welcomeDialog(); }));
        }
        QCOMPARE(storedSeen(QStringLiteral("anonymous")), guests);
        {
            // As after a restart: the same account sees nothing.
            Shown shown;
            auto* screen = qobject_cast<BrowserScreen*>(
                shown.navigator->pushNamed(QStringLiteral("/browser")));
            QVERIFY(screen);
            QVERIFY(waitUntil([&] { return !shown.scope.browser()->tabs().isEmpty(); }, 30000));
            // The screen's own check reads the same store; once this one is answered, so is it.
            QVERIFY(test::await(WelcomePopup::hasSeenPopup(firstUid)));
            QCoreApplication::sendPostedEvents();
            QVERIFY(!shown.welcomeDialog());
        }
        test::signOutUser();
        const QString secondUid = test::signInNewUser().uid;
        Shown shown;
        shown.navigator->pushNamed(QStringLiteral("/browser"));
        QVERIFY(waitUntil([&] { return shown.welcomeDialog() != nullptr; }, 30000));
        // Its tip leads to the feedback screen and counts as having seen it.
        QTest::mouseClick(shown.welcomeDialog()->feedbackLink(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return shown.navigator->currentRouteName() == u"/feedback"; }));
        QVERIFY(waitUntil([&] { return storedSeen(secondUid) == true; }));
        QCOMPARE(storedSeen(firstUid), std::optional<bool>(true));
        QCOMPARE(storedSeen(QStringLiteral("anonymous")), guests);
    }

    // A screen that asks before it stands in the window (the browser screen built for a new
    // account can finish its start before the navigator places it) is welcomed once it shows;
    // one covered by another screen, once it is uncovered; one that goes first, never.
    void welcomeWaitsForItsScreen() {
        const QString uid = test::signInNewUser().uid;
        Shown shown;
        auto* gone = new QWidget();
        startWithoutWaiting(WelcomePopup::showIfNeeded(gone));
        delete gone;
        auto* page = new QWidget();
        startWithoutWaiting(WelcomePopup::showIfNeeded(page));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!shown.welcomeDialog());
        shown.navigator->push(page);
        QVERIFY(waitUntil([&] { return shown.welcomeDialog() != nullptr; }));
        QTest::mouseClick(shown.welcomeDialog()->exploreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return storedSeen(uid) == true; }));
        QVERIFY(waitUntil([&] { return !shown.welcomeDialog(); }));

        test::signOutUser();
        const QString second = test::signInNewUser().uid;
        auto* over = new QWidget();
        shown.navigator->push(over);
        QVERIFY(waitUntil([&] { return over->isVisible() && !page->isVisible(); }));
        startWithoutWaiting(WelcomePopup::showIfNeeded(page));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!shown.welcomeDialog());
        shown.navigator->pop();
        QVERIFY(waitUntil([&] { return shown.welcomeDialog() != nullptr; }));
        QTest::mouseClick(shown.welcomeDialog()->exploreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return storedSeen(second) == true; }));
    }

    // Feedback: a blank message is refused; no star sends 0; the third then the first star
    // leaves 1; a guest's record carries "anonymous".
    void feedback() {
        test::FirebaseEmulators::shared().reset();
        Shown shown;
        shown.navigator->pushNamed(QStringLiteral("/browser"));
        auto* screen = shown.open<FeedbackScreen>(QStringLiteral("/feedback"));
        QTest::keyClicks(screen->messageField(), QStringLiteral("   "));
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QCOMPARE(shown.snackText(), QStringLiteral("Tell us what you think..."));
        QCOMPARE(screen->rating(), 0);
        QTest::mouseClick(screen->stars().at(2), Qt::LeftButton);
        QTest::mouseClick(screen->stars().at(0), Qt::LeftButton);
        QCOMPARE(screen->rating(), 1);
        screen->messageField()->setPlainText(QStringLiteral("  Lovely browser  "));
        QPointer<FeedbackScreen> alive(screen);
        QTest::mouseClick(screen->submitButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] {
                return shown.navigator->routeNames() == QStringList{QStringLiteral("/browser")};
            },
            30000));
        const QList<QJsonObject> stored =
            test::FirebaseEmulators::shared().ownerDocuments(QStringLiteral("feedback"));
        QCOMPARE(stored.size(), 1);
        const QJsonObject fields = stored.first().value(QStringLiteral("fields")).toObject();
        QCOMPARE(fields.value(QStringLiteral("user_id"))
                     .toObject()
                     .value(QStringLiteral("stringValue"))
                     .toString(),
                 QStringLiteral("anonymous"));
        QCOMPARE(fields.value(QStringLiteral("message"))
                     .toObject()
                     .value(QStringLiteral("stringValue"))
                     .toString(),
                 QStringLiteral("Lovely browser"));
        QCOMPARE(fields.value(QStringLiteral("rating"))
                     .toObject()
                     .value(QStringLiteral("integerValue"))
                     .toString(),
                 QStringLiteral("1"));
        // Shown after the earlier message has had its time.
        QVERIFY(waitUntil(
            [&] { return shown.snackText() == QLatin1String("Thank you for your feedback!"); },
            15000));
    }
};

ZODA_TEST_MAIN(AccountScreensTest)
#include "tst_account_screens.moc"
