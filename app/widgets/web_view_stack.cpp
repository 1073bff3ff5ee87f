#include "web_view_stack.h"

#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/services/download_manager.h"
#include "app/services/extension_manager.h"
#include "app/services/script_injector.h"
#include "app/widgets/page_trouble_view.h"
#include "engine/channel_registry.h"

namespace zoda {

// The thin bar over the page. It asks for a redraw with the rest of the window: a
// QProgressBar draws at once on every value, and each of those draws recomposes the whole
// window beside the loading page.
class LoadProgressLine : public QWidget {
public:
    explicit LoadProgressLine(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setFraction(double fraction) {
        fraction = qBound(0.0, fraction, 1.0);
        if (fraction == fraction_) return;
        fraction_ = fraction;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width() * fraction_, height()), ZODATheme::gold);
    }

private:
    double fraction_ = 0;
};

namespace {

// How long a view that never showed a page waits, after its load ended without one, for the
// engine to report the download it became (it does so a few milliseconds after the stop)
// before it goes home.
constexpr int kDownloadWaitMs = 2000;
// A load the page starts without a user's action within this time of the last finished one
// counts as the same visit.
constexpr qint64 kRepeatedLoadMs = 5000;
// A page that has not answered a request of the user's for this long is said to hang; after
// Wait it gets this much longer before it is said again.
constexpr int kNoAnswerMs = 3000;
constexpr int kWaitMoreMs = 10000;

QString textOf(const QUrl& url) {
    return url.isEmpty() ? QString() : url.toString();
}

// A value the page sent: not undefined and not null.
bool isPresent(const QVariant& value) {
    return value.isValid() && !value.isNull();
}

QMap<QString, QString> requestHeaders() {
    QMap<QString, QString> headers;
    headers.insert(WebViewStack::requestHeaderName, QStringLiteral("true"));
    return headers;
}

SnackBar downloadingMessage(const QString& fileName, QPointer<QWidget> anchor) {
    SnackBar bar;
    bar.text = QStringLiteral("Downloading: ") + fileName;
    bar.actionLabel = QStringLiteral("VIEW");
    bar.onAction = [anchor] {
        Navigator* navigator = anchor ? Navigator::of(anchor) : Navigator::root();
        if (navigator) navigator->pushNamed(QStringLiteral("/downloads"));
    };
    return bar;
}

SnackBar downloadRefusedMessage() {
    SnackBar bar;
    bar.text = QStringLiteral(
        "Download blocked: this page tried to start more downloads by itself. Click in the page "
        "to allow one more.");
    return bar;
}

SnackBar downloadFailedMessage(const QString& error) {
    SnackBar bar;
    bar.text = QStringLiteral("Download failed: ") + error;
    bar.backgroundColor = ZODATheme::errorRed;
    bar.textColor = ZODATheme::primaryText;
    return bar;
}

}  // namespace

WebViewStack::WebViewStack(Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      browser_(AppScope::read<BrowserProvider>()),
      services_(BrowserProvider::Services::of(browser_)),
      rules_(browser_),
      progressBar_(new LoadProgressLine(this)) {
    // The first request of a tab that a page opened is the page's, as is a restored page
    // that was.
    if (browser_ && options_.tabId) {
        for (const TabModel& tab : browser_->allTabs()) {
            if (tab.id != *options_.tabId) continue;
            nextAppLoadAsked_ = !tab.openedByPage;
            pendingAsked_ = shownAsked_ = nextAppLoadAsked_;
            break;
        }
    }
    setObjectName(QStringLiteral("webViewStack"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    progressBar_->setObjectName(QStringLiteral("webViewProgress"));
    progressBar_->setFixedHeight(3);
    homeTimer_.setSingleShot(true);
    connect(&homeTimer_, &QTimer::timeout, this, &WebViewStack::goHome);
    noAnswerTimer_.setSingleShot(true);
    connect(&noAnswerTimer_, &QTimer::timeout, this, &WebViewStack::onNoAnswer);
    createView();
    updateProgressBar();
}

WebViewStack::~WebViewStack() = default;

void WebViewStack::prepareView(QWidget* parking) {
    auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel);
    if (factory && parking && parking->isVisible()) factory->prepareView(parking);
}

void WebViewStack::fitPreparedView(bool full) {
    if (auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel))
        factory->fitPreparedView(full);
}

void WebViewStack::createView() {
    auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel);
    if (!factory) {
        debugPrint(QStringLiteral("[WebView] No web view engine available"));
        return;
    }
    const plugins::WebViewRequest request{QUrl(options_.url), requestHeaders()};
    // Scripts open no windows by themselves, media plays without a gesture, mixed content
    // loads, and every navigation, new window and download comes to this stack.
    const plugins::WebViewSettings settings;
    const plugins::CreatedWebView created = factory->createView(
        this, options_.keepAlive.value_or(plugins::WebViewKeepAlive()), request, settings);
    viewWidget_ = created.widget;
    controller_ = created.controller;
    if (!viewWidget_ || !controller_) return;
    layout()->addWidget(viewWidget_);
    setFocusProxy(viewWidget_);
    progressBar_->raise();
    if (trouble_) trouble_->raise();
    if (created.reused) {
        // A running page that came back: it is not loading because this stack is new.
        isLoading_ = false;
        progress_ = 1;
    }

    plugins::WebViewController* controller = controller_;
    connect(controller, &plugins::WebViewController::loadStarted, this, &WebViewStack::onLoadStart);
    connect(controller, &plugins::WebViewController::progressChanged, this,
            &WebViewStack::onProgressChanged);
    connect(controller, &plugins::WebViewController::titleChanged, this,
            &WebViewStack::onTitleChanged);
    connect(controller, &plugins::WebViewController::visitedHistoryUpdated, this,
            &WebViewStack::onUpdateVisitedHistory);
    connect(controller, &plugins::WebViewController::urlChanged, this, &WebViewStack::onUrlChanged);
    connect(controller, &plugins::WebViewController::loadFailed, this,
            [this] { loadFailed_ = showsItsPage(); });
    connect(controller, &plugins::WebViewController::loadStopped, this,
            [this](const QUrl& url) { startWithoutWaiting(onLoadStop(url)); });
    connect(controller, &plugins::WebViewController::downloadStarted, this,
            &WebViewStack::onDownloadStart);
    connect(controller, &plugins::WebViewController::downloadRefused, this,
            [this] { showSnackBar(this, downloadRefusedMessage()); });
    connect(controller, &plugins::WebViewController::rendererEnded, this,
            &WebViewStack::onRendererEnded);
    connect(controller, &plugins::WebViewController::loadRequested, this, [this](const QUrl& url) {
        if (!showsItsPage()) return;
        askedUrl_ = url;
        startWithoutWaiting(probePage());
    });

    const QPointer<WebViewStack> self(this);
    controller->setNavigationDecider([self](const plugins::WebViewNavigationAction& action) {
        return self ? self->onNavigation(action) : plugins::WebViewNavigationPolicy::cancel;
    });
    controller->setNewWindowHandler([self](const plugins::WebViewNewWindowRequest& request) {
        return self ? self->rules_.onCreateWindow(request) : false;
    });
    onViewCreated();
    // A kept-alive page whose renderer ended while another widget showed it.
    if (const std::optional<plugins::WebViewRendererEnd> end = controller->rendererEnd()) {
        isLoading_ = false;
        showRendererEnd(*end);
    }
}

bool WebViewStack::showsItsPage() const {
    return controller_ && viewWidget_ && controller_->hostWidget() == viewWidget_;
}

void WebViewStack::reattach() {
    if (!controller_ || !viewWidget_ || showsItsPage() || !options_.keepAlive) return;
    // The page comes back as a new view: its events are connected again there.
    disconnect(controller_, nullptr, this, nullptr);
    delete viewWidget_.data();
    createView();
    updateProgressBar();
}

void WebViewStack::onViewCreated() {
    if (options_.onCreated) options_.onCreated(controller_);
    if (!controller_) return;
    const QPointer<WebViewStack> self(this);
    controller_->addJavaScriptHandler(examEventHandlerName, [self](const QVariantList& args) {
        return self ? self->onExamEvent(args) : QVariant();
    });
    report(TabUpdate{.controller = controller_});
}

void WebViewStack::report(const TabUpdate& update) {
    if (!browser_) return;
    if (options_.tabId) {
        browser_->updateTab(*options_.tabId, update);
    } else if (options_.isPrimary) {
        browser_->updateCurrentTab(update);
    }
}

bool WebViewStack::isCurrentTab() const {
    if (!browser_ || !options_.tabId) return false;
    const std::optional<TabModel> current = browser_->currentTab();
    return current && current->id == *options_.tabId;
}

bool WebViewStack::showsCurrentTab() const {
    if (!options_.tabId) return options_.isPrimary;
    return isCurrentTab();
}

void WebViewStack::onLoadStart(const QUrl& url) {
    if (!showsItsPage()) return;
    isLoading_ = true;
    loadFailed_ = false;
    homePending_ = false;
    downloadThisLoad_ = false;
    homeTimer_.stop();
    // A new load brings a new renderer.
    if (trouble_ && trouble_->kind() == PageTroubleView::Kind::ended) trouble_->clear();
    updateProgressBar();
    // The engine runs the extensions' scripts in the page as its DOM is ready; the load stop
    // then only checks that they ran. Exam pages get none.
    services_.extensions->prepareLoad(controller_,
                                      PageRequestRules::isExamPage(url) ? QUrl() : url);
    // An address the user typed or chose shows at once; one the page started shows once the
    // engine shows it (when it commits), so the address on screen is the page's on screen.
    if (pendingOrigin_ == plugins::WebViewNavigationOrigin::application) {
        report(TabUpdate{.url = PageRequestRules::withoutExamToken(textOf(url)),
                         .isLoading = true,
                         .isSecure = false});
    } else {
        report(TabUpdate{.isLoading = true});
    }
}

void WebViewStack::onUrlChanged(const QUrl& url) {
    if (!showsItsPage() || !controller_) return;
    // The blank page of a view that never showed one is the load stop's to handle.
    const QString text = textOf(url);
    if (text.isEmpty() || text == QStringLiteral("about:blank")) return;
    // A page went in: its renderer answers.
    noAnswerTimer_.stop();
    if (trouble_ && trouble_->kind() == PageTroubleView::Kind::notResponding) trouble_->clear();
    report(TabUpdate{.url = PageRequestRules::withoutExamToken(text),
                     .isSecure = controller_->showsSecurePage()});
}

void WebViewStack::onProgressChanged(int value) {
    if (!showsItsPage()) return;
    // At once: the line and the tab's chip take it without a build of the screen. Held to
    // four a second, a page that trickles in over 6 s (40 reports) had 87 window updates
    // instead of 110, for the same UI-thread CPU within the runs' spread (bench_busy_page,
    // llvmpipe): not worth a late line.
    progress_ = value / 100.0;
    updateProgressBar();
    report(TabUpdate{.progress = progress_});
}

void WebViewStack::onTitleChanged(const QString& title) {
    if (!showsItsPage()) return;
    title_ = title;
    report(TabUpdate{.title = title_});
}

void WebViewStack::onUpdateVisitedHistory() {
    if (!showsItsPage()) return;
    const bool canGoBack = controller_->canGoBack();
    const bool canGoForward = controller_->canGoForward();
    report(TabUpdate{.canGoBack = canGoBack, .canGoForward = canGoForward});
}

QCoro::Task<> WebViewStack::onLoadStop(QUrl stoppedUrl) {
    if (controller_ && !showsItsPage()) co_return;
    const QString url = textOf(stoppedUrl);
    isLoading_ = false;
    updateProgressBar();

    const QPointer<plugins::WebViewController> controller = controller_;
    if (!controller) {
        debugPrint(QStringLiteral("[WebView] Controller access failed (disposed?): ") +
                   QStringLiteral("the web view is gone"));
        co_return;
    }
    // The view shows nothing of a page whose renderer ended: no visit, no screenshot.
    if (controller->rendererEnd()) {
        report(TabUpdate{.isLoading = false});
        co_return;
    }
    const QString pageTitle = controller->getTitle();
    const bool canGoBack = controller->canGoBack();
    const bool canGoForward = controller->canGoForward();
    title_ = pageTitle;
    // A load that showed nothing new (a download, an answer without content) leaves the tab
    // on the page it showed, with no new visit; a view that never showed one goes home.
    const bool showedNothing = controller->lastLoadShowedNothing();
    // An error page is no visit.
    const bool failed = loadFailed_;
    const QUrl shownPage = controller->getUrl();
    if (showedNothing &&
        (shownPage.isEmpty() || shownPage == QUrl(QStringLiteral("about:blank")))) {
        report(TabUpdate{.isLoading = false});
        if (handingOver_ > 0 || !downloadThisLoad_) {
            // The engine reports the download after the load has stopped, or it is still
            // being handed over: home once it is with the manager, or when none comes.
            homePending_ = true;
            if (handingOver_ == 0) homeTimer_.start(kDownloadWaitMs);
            co_return;
        }
        goHome();
        co_return;
    }
    const QString shownUrl = PageRequestRules::withoutExamToken(url);
    if (!showedNothing) shownAsked_ = pendingAsked_;
    report(TabUpdate{.url = shownUrl,
                     .title = title_,
                     .isLoading = false,
                     .canGoBack = canGoBack,
                     .canGoForward = canGoForward,
                     .openedByPage = !shownAsked_,
                     .isSecure = controller->showsSecurePage()});
    if (showedNothing) {
        if (options_.onLoadStop) options_.onLoadStop(shownUrl, title_);
        co_return;
    }

    // A load of the same page (its query aside) that the page started by itself soon after
    // the last one (a page that reloads itself every second) is the same visit: no new row,
    // speed-dial count or screenshot. A page that sends itself elsewhere by script is a new one.
    const qint64 now = Clock::nowMs();
    const QString stoppedPage =
        QUrl(shownUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    const bool repeatedByPage = pendingByPage_ && lastLoadStopMs_ >= 0 &&
                                now - lastLoadStopMs_ < kRepeatedLoadMs &&
                                stoppedPage == lastStoppedPage_;
    lastLoadStopMs_ = now;
    lastStoppedPage_ = stoppedPage;
    if (browser_ && !failed && !repeatedByPage) {
        // Also behind another tab: its view takes the screenshot when it is next shown.
        if (options_.tabId) {
            startWithoutWaiting(browser_->recordHistory(*options_.tabId));
        } else if (showsCurrentTab()) {
            startWithoutWaiting(browser_->recordHistory());
        }
    }

    // The enabled catalogue scripts are read again at every finished load, so a script
    // switched in the store counts from the next load on.
    ScriptInjector& injector = *services_.scripts;
    co_await injector.initialize();
    if (!injector.scripts().isEmpty() && controller)
        co_await injector.injectScriptsInto(controller);
    ExtensionManager& extensions = *services_.extensions;
    co_await extensions.initialize();

    if (PageRequestRules::isExamPage(stoppedUrl)) {
        // Exam pages get no Chrome-extension scripts. Only an exam page the user asked for
        // locks the window: a page cannot lock the user in by opening one.
        if (browser_ && !browser_->isExamMode() && isCurrentTab() && shownAsked_)
            startWithoutWaiting(browser_->enterExamMode(QStringLiteral("exam_session")));
    } else {
        if (controller && extensions.hasExtensionsForUrl(url))
            co_await extensions.injectIntoWebView(controller, url);
        if (browser_ && browser_->isExamMode() && isCurrentTab())
            startWithoutWaiting(browser_->exitExamMode());
    }

    if (options_.onLoadStop) options_.onLoadStop(shownUrl, title_);
}

void WebViewStack::goHome() {
    homePending_ = false;
    homeTimer_.stop();
    if (browser_ && showsCurrentTab()) {
        browser_->resetCurrentTabToHome();
    } else {
        report(TabUpdate{.url = QString(), .title = QStringLiteral("New Tab"), .isLoading = false});
    }
}

PageTroubleView* WebViewStack::ensureTroubleView() {
    if (trouble_) return trouble_;
    trouble_ = new PageTroubleView(this);
    trouble_->setGeometry(rect());
    connect(trouble_, &PageTroubleView::reloadPressed, this, [this] {
        if (!controller_) return;
        trouble_->clear();
        controller_->reload();
    });
    connect(trouble_, &PageTroubleView::waitPressed, this, [this] {
        trouble_->clear();
        noAnswerTimer_.start(kWaitMoreMs);
    });
    connect(trouble_, &PageTroubleView::stopPressed, this, [this] {
        if (!controller_) return;
        endingRenderer_ = true;
        controller_->endRenderer();
    });
    return trouble_;
}

QCoro::Task<> WebViewStack::probePage() {
    const QPointer<WebViewStack> self(this);
    const QPointer<plugins::WebViewController> controller = controller_;
    if (!controller || controller->rendererEnd()) co_return;
    const quint64 probe = ++probe_;
    noAnswerTimer_.start(kNoAnswerMs);
    // Any answer will do: the renderer runs scripts again.
    const QString ping = QStringLiteral("1");
    co_await controller->evaluateJavascript(ping);
    if (!self || probe != self->probe_) co_return;
    noAnswerTimer_.stop();
    if (trouble_ && trouble_->kind() == PageTroubleView::Kind::notResponding) trouble_->clear();
}

void WebViewStack::onNoAnswer() {
    if (!controller_ || controller_->rendererEnd() || !showsItsPage()) return;
    debugPrint(QStringLiteral("[WebView] The page of tab ") + options_.tabId.value_or(QString()) +
               QStringLiteral(" is not responding: ") + textOf(controller_->getUrl()));
    ensureTroubleView()->showNotResponding();
}

void WebViewStack::onRendererEnded() {
    if (!controller_ || !showsItsPage()) return;
    ++probe_;
    noAnswerTimer_.stop();
    isLoading_ = false;
    updateProgressBar();
    report(TabUpdate{.isLoading = false});
    if (endingRenderer_) {
        // The user stopped the page: on to what was asked.
        endingRenderer_ = false;
        if (trouble_) trouble_->clear();
        debugPrint(QStringLiteral("[WebView] Stopped the page of tab ") +
                   options_.tabId.value_or(QString()) + QStringLiteral(" that did not respond"));
        if (askedUrl_.isValid()) controller_->loadUrl(askedUrl_);
        return;
    }
    const std::optional<plugins::WebViewRendererEnd> end = controller_->rendererEnd();
    if (!end) return;
    showRendererEnd(*end);
    debugPrint(QStringLiteral("[WebView] The renderer of tab ") +
               options_.tabId.value_or(QString()) + QStringLiteral(" (\"") + title_ +
               QStringLiteral("\", ") + textOf(controller_->getUrl()) +
               QStringLiteral(") ended: ") + PageTroubleView::reasonOf(*end));
}

void WebViewStack::showRendererEnd(const plugins::WebViewRendererEnd& end) {
    ensureTroubleView()->showEnded(PageTroubleView::titleOf(end), PageTroubleView::reasonOf(end));
}

void WebViewStack::onDownloadStart(plugins::WebViewDownload* download) {
    if (!showsItsPage()) return;
    downloadThisLoad_ = true;
    ++handingOver_;
    homeTimer_.stop();
    // However the hand-over ends, a view that waits for it goes home after it.
    const QPointer<WebViewStack> self(this);
    const auto handedOver = qScopeGuard([self] {
        if (!self) return;
        --self->handingOver_;
        if (self->homePending_ && self->handingOver_ == 0) self->goHome();
    });
    const QString suggested = download->suggestedFileName();
    const QString fileName = suggested.isEmpty()
                                 ? QStringLiteral("download_") + QString::number(Clock::nowMs())
                                 : suggested;
    QString failure;
    std::optional<QString> savedAs;
    try {
        DownloadManager* downloads = AppScope::read<DownloadManager>();
        const std::optional<AuthUser> user = services_.auth->currentUser();
        const QString userId = user ? user->uid : AuthService::kAnonymousUserId;
        // Taken over while the engine asks: it fetches the file itself, with the page's request.
        savedAs = downloads->adoptDownload(download, fileName, userId);
    } catch (...) {
        failure = describeException(std::current_exception());
        if (failure.isEmpty()) failure = QStringLiteral("unknown error");
    }
    if (!failure.isEmpty()) {
        showSnackBar(this, downloadFailedMessage(failure));
        return;
    }
    // Also when the manager refused the file (no permission, no folder): it says so itself.
    showSnackBar(this, downloadingMessage(savedAs.value_or(fileName), this));
}

bool WebViewStack::askedByUser(const plugins::WebViewNavigationAction& action) {
    using Origin = plugins::WebViewNavigationOrigin;
    switch (action.origin) {
        case Origin::application: {
            const bool asked = nextAppLoadAsked_;
            nextAppLoadAsked_ = true;
            return asked;
        }
        case Origin::redirect:
            return pendingAsked_;
        case Origin::pageHistory:
            // The page reloading itself shows what it showed.
            return action.hasGesture ||
                   (shownAsked_ && controller_ && action.url == controller_->getUrl());
        case Origin::page:
            break;
    }
    return action.hasGesture;
}

plugins::WebViewNavigationPolicy WebViewStack::onNavigation(
    const plugins::WebViewNavigationAction& action) {
    const UrlLoadingDecision decision = rules_.shouldOverrideUrlLoading(action);
    if (action.isForMainFrame) {
        const bool asked = askedByUser(action);
        // The token's reload is the navigation it stands for.
        if (decision.loadInstead) nextAppLoadAsked_ = asked;
        if (decision.policy == plugins::WebViewNavigationPolicy::allow &&
            action.origin != plugins::WebViewNavigationOrigin::redirect) {
            pendingAsked_ = asked;
            pendingOrigin_ = action.origin;
            pendingByPage_ = action.origin != plugins::WebViewNavigationOrigin::application &&
                             !action.hasGesture;
            // What the user typed or chose shows at once, also over a load still under way
            // (which then announces no new start).
            if (action.origin == plugins::WebViewNavigationOrigin::application && showsItsPage()) {
                const QString text = textOf(action.url);
                if (!text.isEmpty() && text != QStringLiteral("about:blank"))
                    report(TabUpdate{.url = PageRequestRules::withoutExamToken(text),
                                     .isSecure = false});
            }
        }
    }
    if (decision.loadInstead) {
        // Not from inside the engine's question: the load starts once it has its answer.
        const QPointer<WebViewStack> self(this);
        const QUrl target = *decision.loadInstead;
        QMetaObject::invokeMethod(
            this,
            [self, target] {
                if (self && self->controller_) self->controller_->loadUrl(target);
            },
            Qt::QueuedConnection);
    }
    return decision.policy;
}

QVariant WebViewStack::onExamEvent(const QVariantList& args) {
    if (args.isEmpty()) return QVariant();
    const QVariant& first = args.constFirst();
    if (first.typeId() != QMetaType::QVariantMap)
        throw std::invalid_argument("examEvent: the argument is not an object");
    const QVariantMap message = first.toMap();

    std::optional<QString> event;
    const QVariant eventValue = message.value(QStringLiteral("event"));
    if (isPresent(eventValue)) {
        if (eventValue.typeId() != QMetaType::QString)
            throw std::invalid_argument("examEvent: \"event\" is not a text");
        event = eventValue.toString();
    }
    std::optional<QString> session;
    const QVariant data = message.value(QStringLiteral("data"));
    if (isPresent(data)) {
        if (data.typeId() != QMetaType::QVariantMap)
            throw std::invalid_argument("examEvent: \"data\" is not an object");
        const QVariant token = data.toMap().value(QStringLiteral("sessionToken"));
        if (isPresent(token)) {
            if (token.typeId() != QMetaType::QString)
                throw std::invalid_argument("examEvent: \"sessionToken\" is not a text");
            session = token.toString();
        }
    }

    debugPrint(QStringLiteral("[WebView] Received exam event: ") +
               event.value_or(QStringLiteral("null")));

    // Only the exam pages may lock or unlock the window.
    const QUrl pageUrl = controller_ ? controller_->getUrl() : QUrl();
    if (!PageRequestRules::isExamPage(pageUrl) || !browser_ || !event) return QVariant();
    if (*event == QStringLiteral("exam_starting") || *event == QStringLiteral("exam_started")) {
        startWithoutWaiting(browser_->enterExamMode(session.value_or(QStringLiteral("UNKNOWN"))));
    } else if (*event == QStringLiteral("exam_completed") ||
               *event == QStringLiteral("exam_terminated")) {
        startWithoutWaiting(browser_->exitExamMode());
    }
    return QVariant();
}

bool WebViewStack::isProgressBarShown() const {
    return progressBar_->isVisibleTo(this);
}

void WebViewStack::updateProgressBar() {
    const bool shown = isLoading_ && progress_ < 1;
    progressBar_->setFraction(progress_);
    if (progressBar_->isVisibleTo(this) != shown) {
        progressBar_->setVisible(shown);
        if (shown) progressBar_->raise();
    }
}

void WebViewStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    progressBar_->setGeometry(0, 0, width(), 3);
    if (trouble_) trouble_->setGeometry(rect());
}

}  // namespace zoda
