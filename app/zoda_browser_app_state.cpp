/*
 * Sets up the root's shared state. The constructor registers lazy factories for the six holders
 * and subscribes to lifecycle changes. build() runs later, on the root's first polish and again on
 * each change signal of the language holder. Each build resolves the locale and puts in place the
 * theme, the fonts request and the toolkit translations. It creates the root navigator only the
 * first time, then hands it new error-page, route and home builders. Pauses and detaches ask the
 * browser holder stored by the last build to save its session, and the destructor removes the
 * translator and disposes the holders.
 */
#include "zoda_browser_app_state.h"

#include <QApplication>
#include <QLayout>
#include <QLibraryInfo>

#include "app/config/zoda_fonts.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/localizations_scope.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/providers/exam_provider.h"
#include "app/providers/locale_provider.h"
#include "app/route_table.h"
#include "app/screens/error_page.h"
#include "app/screens/splash_screen.h"
#include "app/services/download_manager.h"
#include "app/services/feedback_service.h"
#include "app/zoda_browser_app.h"

namespace zoda {

namespace {

// The frame offers the supported languages only; any other falls back to the first, English.
QLocale resolveLocale(const QLocale& wanted) {
    // A supported locale is kept as it is; otherwise the first entry of the provider's supported
    // list is used, so that list must not be empty.
    if (AppLocalizations::delegate().isSupported(wanted)) return wanted;
    return LocaleProvider::supportedLocales().constFirst().locale;
}

}  // namespace

void ZODABrowserAppState::registerStateHolders() {
    // Only factories are registered here, and a holder is made on the first AppScope::read of its
    // type. LocaleProvider's initialize() therefore starts at that first read, which build()
    // performs if nothing read it earlier.
    AppScope::registerFactory<LocaleProvider>([] {
        auto* provider = new LocaleProvider();
        startWithoutWaiting(provider->initialize());
        return provider;
    });
    AppScope::registerFactory<BrowserProvider>([] { return new BrowserProvider(); });
    AppScope::registerFactory<AuthProvider>([] { return new AuthProvider(); });
    AppScope::registerFactory<DownloadManager>([] { return new DownloadManager(); });
    AppScope::registerFactory<FeedbackService>([] { return new FeedbackService(); });
    AppScope::registerFactory<ExamProvider>([] { return new ExamProvider(); });
}

// There is no QObject parent: the root's unique_ptr owns this object and decides when it is
// destroyed.
ZODABrowserAppState::ZODABrowserAppState(ZODABrowserApp* app) : QObject(nullptr), app_(app) {
    registerStateHolders();
    connect(engine::Lifecycle::instance(), &engine::Lifecycle::stateChanged, this,
            &ZODABrowserAppState::didChangeAppLifecycleState);
}

ZODABrowserAppState::~ZODABrowserAppState() {
    // Disconnecting first keeps a lifecycle signal from reaching didChangeAppLifecycleState while
    // the holders below are being disposed.
    disconnect(engine::Lifecycle::instance(), nullptr, this, nullptr);
    // The translator is taken out of the application before the unique_ptr deletes it.
    if (toolkitTexts_) QCoreApplication::removeTranslator(toolkitTexts_.get());
    AppScope::disposeAll();
}

void ZODABrowserAppState::build() {
    // The part of the frame that listens to the language state.
    auto* locale = AppScope::read<LocaleProvider>();
    // build() is itself the connected slot, so this flag makes the connection only once; without
    // it each rebuild would add another connection and one language change would run build()
    // several times.
    if (!listening_) {
        listening_ = true;
        connect(locale, &ChangeNotifier::changed, this, &ZODABrowserAppState::build);
    }

    browserProvider_ = AppScope::read<BrowserProvider>();

    // The theme goes on the whole application, so dialogs and menus outside the root match.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        ZODATheme::applyTo(application);
    // The text font comes from the web font service once, then from its cache; until it
    // arrives the shipped fallback is drawn.
    static bool fontsRequested = false;
    // The static flag is shared by every instance in the process, so the fonts are requested at
    // most once even when the frame is built again or the root is created anew.
    if (!fontsRequested) {
        fontsRequested = true;
        startWithoutWaiting(ZODAFonts::instance()->load());
    }

    // Texts and direction first: the screens built below start in the right language, and
    // the ones already there hear QEvent::LocaleChange.
    frameLocale_ = resolveLocale(locale->locale());
    // On the first build the locale is attached before the navigator exists, so the home screen
    // and the screens pushed later start in it.
    LocalizationsScope::attachTo(app_)->setLocale(frameLocale_);
    installToolkitTexts(frameLocale_);

    // The navigator is created and added to the root's layout only once, so rebuilds keep its
    // route stack; isBuilt() becomes true from here on.
    if (!navigator_) {
        navigator_ = new Navigator(app_);
        navigator_->setObjectName(QStringLiteral("rootNavigator"));
        app_->layout()->addWidget(navigator_);
        navigator_->show();
    }
    // From here on the steps run on every build, replacing the builders so that new screens use
    // the current routes.
    Navigator::setRoot(navigator_);
    navigator_->setErrorPageBuilder([] { return new ErrorPage(); });
    navigator_->setRoutes(buildRouteTable());
    navigator_->setHome([] { return new SplashScreen(); });
}

void ZODABrowserAppState::installToolkitTexts(const QLocale& locale) {
    const QString language = AppLocalizations::normalizedLanguageCode(locale);
    // Locales that normalize to the same code keep the installed translator, so a rebuild with an
    // unchanged language does nothing here.
    if (language == toolkitLanguage_) return;
    toolkitLanguage_ = language;
    if (toolkitTexts_) {
        QCoreApplication::removeTranslator(toolkitTexts_.get());
        toolkitTexts_.reset();
    }
    // English gets no toolkit translator: the previous one has been removed and none is added.
    if (language == u"en") return;
    auto translator = std::make_unique<QTranslator>();
    // If no qtbase translation loads for this locale, the toolkit keeps its built-in texts.
    // toolkitLanguage_ already records the language, so no new load is tried until the language
    // changes.
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        toolkitTexts_ = std::move(translator);
    }
}

void ZODABrowserAppState::didChangeAppLifecycleState(engine::AppLifecycleState state) {
    switch (state) {
        case engine::AppLifecycleState::paused:
        case engine::AppLifecycleState::detached:
            // browserProvider_ is a QPointer, null before the first build or after the holder is
            // deleted, so the save is skipped in those cases.
            if (browserProvider_) startWithoutWaiting(browserProvider_->saveSession());
            break;
        case engine::AppLifecycleState::resumed:
        case engine::AppLifecycleState::inactive:
        case engine::AppLifecycleState::hidden:
            break;
    }
}

}  // namespace zoda
