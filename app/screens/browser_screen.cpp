/*
 * Runs the browser's main screen: tab bar, URL bar, a tab area that stacks a single view, a split
 * view and a loading view, and a bottom bar. Changes from the browser provider, the auth provider
 * and the background scheduler all go through scheduleBuild, which folds them into one queued
 * build; build then lays out the single or split view from the provider's tabs, reusing views kept
 * in webViewCache_ by tab id. Pages of tabs not shown are built only when BackgroundLoadScheduler
 * allows, after the shown tab's page has loaded. The constructor starts _initializeBrowser, which
 * loads the provider's data once and shows a failure in the loading view; the star, the AI button,
 * the drawer and back requests follow the current tab.
 */
#include "browser_screen.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/models/url_domain.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/platform/system_chrome.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/screens/background_load_scheduler.h"
#include "app/screens/summarize_bottom_sheet.h"
#include "app/services/auth_service.h"
#include "app/services/do_not_track_service.h"
#include "app/widgets/bottom_bar.h"
#include "app/widgets/home_screen.h"
#include "app/widgets/tab_bar_widget.h"
#include "app/widgets/url_bar.h"
#include "app/widgets/web_view_stack.h"
#include "app/widgets/welcome_popup.h"
#include "app/widgets/workspace_drawer.h"
#include "engine/channel_registry.h"
#include "engine/engine.h"
#include "plugins/instance/instance_channel.h"
#include "plugins/software_renderer.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// Any tab whose URL contains this text counts as an exam page and never gets the AI button.
const QString kExamPageMark = QStringLiteral("exammode/exam");
constexpr int kHandleHeight = 20;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The style build sets for the system bars on every build: a fixed opaque status bar colour and a
// transparent navigation bar, both with light icons.
SystemUiOverlayStyle overlayStyle() {
    return {QColor::fromRgba(0xFF080D1A), Brightness::light, QColor(Qt::transparent),
            Brightness::light};
}

// Without autoFillBackground the Window colour of the palette is not painted behind the children.
void paintBackground(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ZODATheme::pageBackground);
    widget->setPalette(palette);
}

// The spinner and text get object names because _showStartFailure finds them by those names to
// turn this view into an error report.
QWidget* buildLoadingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("browserLoading"));
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* spinner = new CircularProgressIndicator(view);
    spinner->setObjectName(QStringLiteral("browserLoadingSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* text = new QLabel(QStringLiteral("Initializing Browser..."), view);
    text->setObjectName(QStringLiteral("browserLoadingText"));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Selectable so that a failure message, with its data file path, can be copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

}  // namespace

// Each member built here uses ones created before it in the list (areaLayout_ needs tabArea_, the
// panes need splitView_); C++ runs these in the order the members are declared, so that order has
// to match.
BrowserScreen::BrowserScreen(QWidget* parent)
    : QWidget(parent),
      browser_(AppScope::read<BrowserProvider>()),
      lastNavigationAt_(QDateTime::fromMSecsSinceEpoch(0)),
      column_(new QVBoxLayout(this)),
      tabBarPlace_(new QWidget(this)),
      urlBar_(new UrlBar(barActions(), this)),
      tabArea_(new QWidget(this)),
      areaLayout_(new QStackedLayout(tabArea_)),
      singleView_(new QStackedWidget(tabArea_)),
      loadingView_(buildLoadingView(tabArea_)),
      splitView_(new QWidget(tabArea_)),
      splitLayout_(new QVBoxLayout(splitView_)),
      primaryPane_(new QWidget(splitView_)),
      primaryLayout_(new QVBoxLayout(primaryPane_)),
      handle_(new QWidget(splitView_)),
      secondaryPane_(new QWidget(splitView_)),
      secondaryLayout_(new QVBoxLayout(secondaryPane_)),
      secondaryStrip_(new QLabel(secondaryPane_)),
      bottomBarPlace_(new QWidget(this)),
      aiButton_(new QLabel(tabArea_)),
      background_(new BackgroundLoadScheduler(SchedulerClock::system(), this)) {
    setObjectName(QStringLiteral("browserScreen"));
    paintBackground(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    // The tab bar above the URL bar, the bottom bar below the tab area.
    tabBarPlace_->setObjectName(QStringLiteral("tabBarPlace"));
    auto* tabBarRow = new QVBoxLayout(tabBarPlace_);
    tabBarRow->setContentsMargins(0, 0, 0, 0);
    tabBar_ = new TabBarWidget(tabBarPlace_);
    tabBarRow->addWidget(tabBar_);
    bottomBarPlace_->setObjectName(QStringLiteral("bottomBarPlace"));
    auto* bottomBarRow = new QVBoxLayout(bottomBarPlace_);
    bottomBarRow->setContentsMargins(0, 0, 0, 0);
    // The bottom bar gets the provider directly; its drawer button is the only way openDrawer is
    // reached here.
    bottomBar_ = new BottomBar(browser_, bottomBarPlace_);
    bottomBarRow->addWidget(bottomBar_);
    connect(bottomBar_, &BottomBar::drawerRequested, this, &BrowserScreen::openDrawer);
    connect(urlBar_, &UrlBar::editingChanged, this, [this](bool editing) {
        // The view made ahead waits behind a blank tab's page; a page's address loads in the
        // page's own view.
        WebViewStack::fitPreparedView(editing &&
                                      qobject_cast<HomeScreen*>(singleView_->currentWidget()));
        // While the user types an address the home page stands still: that view shows behind
        // it then, so each frame of its motion is a composition of the whole window in
        // software while the engine readies the typed page.
        if (!SoftwareRendererPolicy::parksPreparedView()) return;
        // Both the single view's page and the primary pane's are checked, since in either mode a
        // home screen may be the one on show.
        for (QWidget* shown : {singleView_->currentWidget(), primaryContent_.data()}) {
            auto* home = qobject_cast<HomeScreen*>(shown);
            if (!home) continue;
            if (editing)
                home->rest();
            else
                home->pulseAgain();
        }
    });
    // Top to bottom: tab bar, URL bar, tab area (the only part that stretches), bottom bar.
    column_->addWidget(tabBarPlace_);
    column_->addWidget(urlBar_);
    column_->addWidget(tabArea_, 1);
    column_->addWidget(bottomBarPlace_);

    tabArea_->setObjectName(QStringLiteral("tabArea"));
    singleView_->setObjectName(QStringLiteral("singleView"));
    splitView_->setObjectName(QStringLiteral("splitView"));
    // Only one of the three shows at a time; build and _showStartFailure pick it with
    // setCurrentWidget.
    areaLayout_->addWidget(singleView_);
    areaLayout_->addWidget(splitView_);
    areaLayout_->addWidget(loadingView_);

    splitLayout_->setContentsMargins(0, 0, 0, 0);
    splitLayout_->setSpacing(0);
    primaryPane_->setObjectName(QStringLiteral("primaryPane"));
    primaryLayout_->setContentsMargins(0, 0, 0, 0);
    primaryLayout_->setSpacing(0);
    auto* accentLine = new QWidget(primaryPane_);
    accentLine->setFixedHeight(2);
    accentLine->setStyleSheet(QStringLiteral("background: %1;").arg(ZODATheme::gold.name()));
    primaryLayout_->addWidget(accentLine);

    handle_->setObjectName(QStringLiteral("splitHandle"));
    handle_->setFixedHeight(kHandleHeight);
    handle_->setCursor(Qt::SizeVerCursor);
    auto* handleRow = new QVBoxLayout(handle_);
    handleRow->setContentsMargins(0, 0, 0, 0);
    auto* grip = new QWidget(handle_);
    grip->setFixedSize(40, 4);
    grip->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(ZODATheme::mutedText.name()));
    handleRow->addWidget(grip, 0, Qt::AlignCenter);
    // Press, move and release on the handle go to eventFilter, which turns vertical drags into a
    // new split ratio.
    handle_->installEventFilter(this);

    secondaryPane_->setObjectName(QStringLiteral("secondaryPane"));
    secondaryLayout_->setContentsMargins(0, 0, 0, 0);
    secondaryLayout_->setSpacing(0);
    secondaryStrip_->setObjectName(QStringLiteral("secondaryStrip"));
    secondaryStrip_->setFixedHeight(24);
    secondaryStrip_->setStyleSheet(
        QStringLiteral("background: rgba(8, 13, 26, 180); color: %1; padding-left: 8px;")
            .arg(ZODATheme::primaryText.name()));
    // The stretch indexes 0, 1 and 2 set in _buildSplitScreen refer to these three, in this order.
    splitLayout_->addWidget(primaryPane_);
    splitLayout_->addWidget(handle_);
    splitLayout_->addWidget(secondaryPane_);

    aiButton_->setObjectName(QStringLiteral("aiButton"));
    aiButton_->setFixedSize(aiButtonSize, aiButtonSize);
    aiButton_->setAlignment(Qt::AlignCenter);
    aiButton_->setFont(icons::emojiFont(24));
    aiButton_->setText(QStringLiteral("🎓"));
    aiButton_->setCursor(Qt::PointingHandCursor);
    aiButton_->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 16px; background: "
                       "qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                       "stop:0 %1, stop:1 %2); }")
            .arg(ZODATheme::brandNavy.name(), ZODATheme::aiGradientEnd.name()));
    // eventFilter turns drags on the button into a new position and a tap into the summary sheet.
    aiButton_->installEventFilter(this);
    // Hidden until _buildDraggableAiButton decides it should show.
    aiButton_->hide();

    // When the scheduler says another background page may start, the next build tries.
    connect(background_, &BackgroundLoadScheduler::changed, this, &BrowserScreen::scheduleBuild);
    if (browser_) {
        connect(browser_, &BrowserProvider::tabChanged, this, &BrowserScreen::onTabChanged);
        // The general change signal builds only when notifiesTabChange() is false; otherwise
        // onTabChanged decides from the kind of change whether a build is needed, so one change
        // does not build twice.
        connect(browser_, &ChangeNotifier::changed, this, [this] {
            if (!browser_->notifiesTabChange()) scheduleBuild();
        });
        // A later start of the browser hands its addresses over: each opens in a new tab.
        if (auto* instance = engine::channel<plugins::InstanceChannel>(plugins::kInstanceChannel))
            connect(instance, &plugins::InstanceChannel::openRequested, this,
                    [this](const QList<QUrl>& urls) {
                        // One new tab per handed-over address, in the order received.
                        for (const QUrl& url : urls)
                            if (browser_) browser_->createNewTab(url.toString(), true);
                    });
    }
    // Signing in or out changes whether the AI button shows, and may bring another user's tabs,
    // which build detects by the cache.
    connect(AppScope::read<AuthProvider>(), &ChangeNotifier::changed, this,
            &BrowserScreen::scheduleBuild);
    // A first build right away gives the screen its content (the loading view while there are no
    // tabs) before initialization ends.
    build();
    startWithoutWaiting(_initializeBrowser());
}

// The split view's own view and every cached view are deleted before the members and children go.
BrowserScreen::~BrowserScreen() {
    // The views first: their pages must not report into a half-gone screen.
    delete secondaryView_.data();
    for (const CachedView& cached : std::as_const(webViewCache_)) delete cached.widget.data();
}

// initialized_ is set before the first await, so a second call during initialization returns at
// once.
QCoro::Task<> BrowserScreen::_initializeBrowser() {
    if (initialized_) co_return;
    initialized_ = true;
    const QPointer<BrowserProvider> browser = browser_;
    if (!browser) co_return;
    // Before any tab view makes its first request.
    co_await DoNotTrackService::applyStoredPreference();
    // Only when the workspace has no tabs yet; a provider that already holds tabs is not
    // initialized again.
    if (browser->tabs().isEmpty()) {
        debugPrint(QStringLiteral("[BrowserScreen] Initializing BrowserProvider..."));
        // The error is kept, shown in the loading view, then rethrown so the task still ends in
        // failure.
        std::exception_ptr failure;
        try {
            co_await browser->initialize();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Instead of a spinner that never ends: what went wrong, and where.
            _showStartFailure(QStringLiteral("The browser could not load its data.\n\n%1\n\n"
                                             "Data file: %2")
                                  .arg(describeException(failure), browser->storePath()));
            std::rethrow_exception(failure);
        }
        // A notice from the data store stays on screen for 10 seconds.
        if (const QString notice = browser->storeNotice(); !notice.isEmpty()) {
            showSnackBar(this, notice, 10000);
        }
    }
    // The star is settled for the first page before the welcome popup may show.
    co_await _checkBookmark();
    startWithoutWaiting(WelcomePopup::showIfNeeded(this));
}

// Turns the loading view into an error report: no spinner, the message in the error colour, and
// that view brought to the front.
void BrowserScreen::_showStartFailure(const QString& message) {
    if (auto* spinner = loadingView_->findChild<QWidget*>(QStringLiteral("browserLoadingSpinner")))
        spinner->hide();
    if (auto* text = loadingView_->findChild<QLabel*>(QStringLiteral("browserLoadingText"))) {
        text->setText(message);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::errorRed.name()));
    }
    areaLayout_->setCurrentWidget(loadingView_);
}

QString BrowserScreen::currentStarPage() const {
    const std::optional<TabModel> current = browser_ ? browser_->currentTab() : std::nullopt;
    if (!current) return QString();
    return browser_->currentWorkspace().id + u'\n' + current->id + u'\n' + current->url;
}

QCoro::Task<> BrowserScreen::_checkBookmark() {
    const QPointer<BrowserProvider> browser = browser_;
    if (!browser) co_return;
    // Recorded before the await, so builds during the wait do not ask again for the same page.
    starPage_ = currentStarPage();
    // Each question gets a number; an answer is used only if no later question started meanwhile.
    // If question 5 is answered after question 6 was asked, its answer is dropped.
    const quint64 question = ++starQuestion_;
    const bool bookmarked = co_await browser->isCurrentPageBookmarked();
    if (question != starQuestion_) co_return;
    isBookmarked_ = bookmarked;
    // The star is the bar's: nothing else of the screen shows it.
    showBar();
}

QCoro::Task<> BrowserScreen::_bookmarkCurrentPage() {
    const QPointer<BrowserProvider> browser = browser_;
    if (!browser) co_return;
    co_await browser->addBookmark();
    co_await _checkBookmark();
}

bool BrowserScreen::isSignedIn() const {
    return AuthService::instance().currentUser().has_value();
}

// The button needs a current tab with a page, a signed-in user and a URL outside the exam pages.
bool BrowserScreen::shouldShowAiButton(const std::optional<TabModel>& currentTab, bool isSignedIn) {
    return currentTab && !currentTab->isBlank() && isSignedIn &&
           !currentTab->url.contains(kExamPageMark);
}

// The offset is measured from the bottom-right corner, so a drag to the right (positive delta.x)
// makes x smaller. x stays within 8..width-72 and y within 8..height-200. With offset (16, 100),
// delta (30, -20) and a 400x800 window: x = max(8, min(-14, 328)) = 8 and y = max(8, min(120,
// 600)) = 120.
QPointF BrowserScreen::draggedAiButtonOffset(const QPointF& offset, const QPointF& delta,
                                             const QSize& window) {
    // In a window too small for the range the lower bound wins.
    const auto keep = [](qreal value, qreal low, qreal high) {
        return std::max(low, std::min(value, high));
    };
    return QPointF(keep(offset.x() - delta.x(), 8, window.width() - 72),
                   keep(offset.y() - delta.y(), 8, window.height() - 200));
}

// Any number of calls before the queued call runs end in a single build; the flag is cleared just
// before that build, so a change during it schedules another.
void BrowserScreen::scheduleBuild() {
    if (buildScheduled_) return;
    buildScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            buildScheduled_ = false;
            build();
        },
        Qt::QueuedConnection);
}

// builds_ counts the builds that actually ran; with no provider nothing is built or counted.
void BrowserScreen::build() {
    if (!browser_) return;
    ++builds_;
    SystemChrome::setSystemUiOverlayStyle(overlayStyle());

    const QList<TabModel> allTabs = browser_->allTabs();
    // If no tab of the provider has a cached view, all tabs were replaced (another user or
    // session): every view goes, with the tab keys, and the scheduler holds again. An empty cache
    // skips this, so the first builds never reset it.
    if (!webViewCache_.isEmpty()) {
        const bool anyCached = std::any_of(allTabs.cbegin(), allTabs.cend(), [this](const auto& t) {
            return webViewCache_.contains(t.id);
        });
        if (!anyCached) {
            for (const CachedView& cached : std::as_const(webViewCache_))
                if (cached.widget) cached.widget->deleteLater();
            webViewCache_.clear();
            tabKeys_.clear();
            background_->reset();
            debugPrint(
                QStringLiteral("[BrowserScreen] Cleared WebView cache due to user/session change"));
        }
    }

    const bool examMode = browser_->isExamMode();
    // Another tab, workspace or address (a switch, Back, Forward): the star asks again.
    if (initialized_ && currentStarPage() != starPage_) startWithoutWaiting(_checkBookmark());

    tabBarPlace_->setVisible(!examMode);
    urlBar_->setVisible(!examMode);
    showBar();

    if (browser_->isSplitScreen()) {
        _buildSplitScreen();
    } else {
        _buildSingleWebView();
    }
    _buildDraggableAiButton();
    bottomBarPlace_->setVisible(!examMode);
    // Set by a submitted address; the focus moves only after this build has put the page's view in
    // place.
    if (focusPageNext_) focusCurrentPage();
}

// The callbacks hold the screen through a QPointer and do nothing once it is gone.
UrlBar::Inputs BrowserScreen::barActions() {
    const QPointer<BrowserScreen> self(this);
    UrlBar::Inputs inputs;
    inputs.onSubmitted = [self](const QString& text) {
        if (!self) return;
        self->_navigateToUrl(text);
        // After the bar has let the focus go: the keys scroll the page.
        self->focusPageNext_ = !text.isEmpty();
        self->scheduleBuild();
    };
    inputs.onReload = [self] {
        if (self && self->browser_) startWithoutWaiting(self->browser_->reload());
    };
    inputs.onStop = [self] {
        if (self && self->browser_) startWithoutWaiting(self->browser_->stopLoading());
    };
    inputs.onBookmark = [self] {
        if (self) startWithoutWaiting(self->_bookmarkCurrentPage());
    };
    return inputs;
}

// A blank tab shows no address and never the secure mark; the star uses the last answer
// _checkBookmark kept.
void BrowserScreen::showBar() {
    if (!browser_) return;
    const std::optional<TabModel> current = browser_->currentTab();
    const bool blank = !current || current->isBlank();
    urlBar_->showPage(blank ? QString() : current->url, browser_->isLoading(),
                      !blank && current->isSecure, isBookmarked_);
}

// Decides whether a change of one tab needs a whole build; onTabChanged handles the rest itself.
bool BrowserScreen::needsBuildFor(const QString& tabId, TabChanges changes) const {
    // A new view reports its controller once: the build that follows hands it its place.
    if (changes & TabChange::controller) return true;
    // A load that ends frees a place for the pages of the tabs not shown yet.
    if ((changes & TabChange::isLoading) && backgroundWaiting_) return true;
    // Any other change (other than controller, load end while pages wait, or URL) never needs a
    // build.
    if (!(changes & TabChange::url)) return false;
    // The split view shows the secondary tab's domain and builds its panes by their tabs.
    if (browser_->isSplitScreen()) return true;
    // A tab that went from blank to a page or back gets the other kind of view.
    const QList<TabModel> tabs = browser_->allTabs();
    const auto tab = std::find_if(tabs.cbegin(), tabs.cend(),
                                  [&tabId](const TabModel& t) { return t.id == tabId; });
    if (tab == tabs.cend()) return false;
    const CachedView cached = webViewCache_.value(tabId);
    // A build is needed when the tab has no cached view or its kind no longer fits: a cached home
    // view (isHome true) for a tab that now has a URL (isBlank false) must become a page view.
    return !cached.widget || cached.isHome != tab->isBlank();
}

void BrowserScreen::onTabChanged(const QString& tabId, TabChanges changes) {
    if (needsBuildFor(tabId, changes)) {
        scheduleBuild();
        return;
    }
    // A tab not shown changes nothing here but its chip, which takes that itself.
    const std::optional<TabModel> current = browser_->currentTab();
    if (!current || current->id != tabId) return;
    // Only the address, loading and secure state show in the bar; other changes of the current tab
    // leave it.
    if (!(changes & (TabChange::url | TabChange::isLoading | TabChange::isSecure))) return;
    showBar();
    if (!(changes & TabChange::url)) return;
    // Another address: the star asks again, and the AI button may come or go (exam pages).
    if (initialized_ && currentStarPage() != starPage_) startWithoutWaiting(_checkBookmark());
    _buildDraggableAiButton();
}

void BrowserScreen::focusCurrentPage() {
    focusPageNext_ = false;
    // Only a page view takes the focus; a home screen or an empty pane does not.
    QWidget* page = browser_->isSplitScreen() ? primaryContent_.data() : visibleTabView();
    if (qobject_cast<WebViewStack*>(page)) page->setFocus(Qt::OtherFocusReason);
}

QWidget* BrowserScreen::buildHomeView(std::function<void(const QString& url)> onNavigate) {
    return new HomeScreen(std::move(onNavigate));
}

// onCreated reports the new view's controller to the provider; that change (TabChange::controller)
// leads to a build.
WebViewStack* BrowserScreen::buildTabStack(const TabModel& tab, bool withLoadStop,
                                           QWidget* parent) {
    const QPointer<BrowserScreen> self(this);
    const QPointer<BrowserProvider> browser = browser_;
    const QString tabId = tab.id;
    WebViewStack::Options options;
    options.url = tab.url;
    options.tabId = tab.id;
    options.isPrimary = true;
    options.keepAlive = tab.keepAlive;
    options.onCreated = [browser, tabId](plugins::WebViewController* controller) {
        if (browser) browser->updateTab(tabId, TabUpdate{.controller = controller});
    };
    // Without withLoadStop (the split view's primary pane) a finished load neither asks the star
    // again nor trims the heap.
    if (withLoadStop) {
        options.onLoadStop = [self, tabId](const QString&, const QString&) {
            if (!self || !self->browser_) return;
            const std::optional<TabModel> current = self->browser_->currentTab();
            if (current && current->id == tabId) startWithoutWaiting(self->_checkBookmark());
            // What the start and the page's load freed goes back to the system once things
            // are quiet: the allocator keeps it otherwise.
            SoftwareRendererPolicy::trimHeapSoon();
        };
    }
    // Built inside the window: a page view taken out of it, even for a moment, loses its
    // drawing set-up, and setting that up again holds the page's first request back.
    return new WebViewStack(std::move(options), parent);
}

// Shows a page view for a tab that was blank, at once, before the next build would make one.
void BrowserScreen::showNewTabStack(TabModel tab, const QString& url) {
    tab.url = url;
    // A key for the tab, so the view counts as made for the single view (hasTabKey true below).
    if (!tabKeys_.contains(tab.id)) tabKeys_.insert(tab.id, QStringLiteral("tab_") + tab.id);
    WebViewStack* stack = buildTabStack(tab, true, singleView_);
    singleView_->addWidget(stack);
    singleView_->setCurrentWidget(stack);
    // The other tabs' pages keep waiting for this one.
    if (background_->isHeld() && stack->controller()) holdBackgroundUntilLoaded(stack);
    // The home view goes only now, so no other tab's view shows in between.
    dropCachedView(tab.id);
    // The fields are the widget, isHome and hasTabKey; a view made here is a page view for the
    // single view.
    webViewCache_.insert(tab.id, CachedView{stack, false, true});
}

// addWidget reparents the widget, taking it out of the primary pane; a widget already in the
// single view is left alone.
void BrowserScreen::returnToSingleView(QWidget* widget) {
    if (!widget || widget->parent() == singleView_) return;
    if (primaryContent_ == widget) primaryContent_ = nullptr;
    singleView_->addWidget(widget);
}

// primaryContent_ is cleared so it never points at a view being deleted; hide removes it now,
// deleteLater frees it once its events are done.
void BrowserScreen::dropCachedView(const QString& tabId) {
    const CachedView cached = webViewCache_.take(tabId);
    if (!cached.widget) return;
    if (primaryContent_ == cached.widget) primaryContent_ = nullptr;
    cached.widget->hide();
    cached.widget->deleteLater();
}

// Builds the single view: drops views of tabs that are gone, reuses fitting cached views, builds
// the missing ones as the scheduler allows, and shows the current tab's view.
void BrowserScreen::_buildSingleWebView() {
    // The split view's own views go; the cached ones come back here.
    if (secondaryView_) {
        delete secondaryView_.data();
        secondaryViewTabId_.clear();
    }
    if (primaryHome_) primaryHome_->deleteLater();
    if (secondaryHome_) secondaryHome_->deleteLater();

    // Set again below if any tab not shown has to wait for its turn.
    backgroundWaiting_ = false;
    const QList<TabModel> allTabs = browser_->allTabs();
    // No tabs yet: the loading view stays until the provider has some.
    if (allTabs.isEmpty()) {
        areaLayout_->setCurrentWidget(loadingView_);
        return;
    }

    QSet<QString> ids;
    for (const TabModel& tab : allTabs) ids.insert(tab.id);
    const QList<QString> cachedIds = webViewCache_.keys();
    // A view whose tab no longer exists in any workspace goes, with its key.
    for (const QString& id : cachedIds) {
        if (!ids.contains(id)) {
            dropCachedView(id);
            tabKeys_.remove(id);
        }
    }

    // Home pages only for the blank tabs of the workspace shown; the other workspaces get
    // theirs when they are shown.
    QSet<QString> shownIds;
    for (const TabModel& tab : browser_->tabs()) shownIds.insert(tab.id);
    const std::optional<TabModel> currentTab = browser_->currentTab();
    const QString currentId = currentTab ? currentTab->id : QString();
    // Only a current tab that had no view before this build makes the others wait for its page to
    // load.
    const bool currentIsNew = currentTab && !webViewCache_.contains(currentId);

    for (const TabModel& tab : allTabs) {
        if (!tabKeys_.contains(tab.id)) tabKeys_.insert(tab.id, QStringLiteral("tab_") + tab.id);
        const bool blank = tab.isBlank();
        const auto found = webViewCache_.constFind(tab.id);
        // Blank tabs of other workspaces get no home view, and any they had is dropped.
        if (blank && !shownIds.contains(tab.id)) {
            if (found != webViewCache_.constEnd()) dropCachedView(tab.id);
            continue;
        }
        if (found != webViewCache_.constEnd() && found->widget) {
            // Reused only if made for the single view and of the kind the tab needs now; reattach
            // is called on each reused page view.
            if (found->hasTabKey && found->isHome == blank) {
                returnToSingleView(found->widget);
                if (auto* stack = qobject_cast<WebViewStack*>(found->widget.data()))
                    stack->reattach();
                continue;
            }
            // A view from the split view (no tab key) is replaced without a log line; only a
            // change of kind is logged.
            if (found->hasTabKey) {
                debugPrint(QStringLiteral("[BrowserScreen] Cache rebuild needed for ") + tab.id +
                           QStringLiteral(": home=") + boolText(found->isHome) +
                           QStringLiteral(", blank=") + boolText(blank));
            }
            dropCachedView(tab.id);
        }
        // A page not shown waits for its turn; it is built at a later build.
        const bool background = !blank && tab.id != currentId;
        if (background && !mayStartBackgroundView()) {
            // With this set, the end of any load leads to a build (needsBuildFor), which retries
            // the tabs that waited.
            backgroundWaiting_ = true;
            continue;
        }
        QWidget* view = blank ? buildHomeView([this](const QString& url) { _navigateToUrl(url); })
                              : static_cast<QWidget*>(buildTabStack(tab, true, singleView_));
        singleView_->addWidget(view);
        webViewCache_.insert(tab.id, CachedView{view, blank, true});
        // The tab now holds one of the scheduler's places until its page stops loading or its slot
        // runs out.
        if (background) background_->started(tab.id);
    }

    QWidget* visible = webViewCache_.value(currentId).widget;
    // When the current tab has no view, the first tab's view is shown; that may be missing too,
    // and then the previous page stays current.
    if (!visible) visible = webViewCache_.value(allTabs.constFirst().id).widget;
    if (visible) singleView_->setCurrentWidget(visible);
    areaLayout_->setCurrentWidget(singleView_);
    // The parts shown just now are laid out and asked to be drawn from the event loop, after
    // the frame already asked for: taken now, they are drawn in that frame instead of in a
    // second one of the same pixels (a home page's scroll bar comes with its layout).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // While held: a new current page makes the others wait for its load; otherwise, unless a wait
    // is already under way, the others may start now.
    if (background_->isHeld()) {
        auto* shown = qobject_cast<WebViewStack*>(visible);
        if (shown && currentIsNew && shown->controller())
            holdBackgroundUntilLoaded(shown);
        else if (!background_->isAwaiting())
            background_->release();
    }
    // A blank tab is where the user types an address next: have a view ready for it.
    if (visible && qobject_cast<HomeScreen*>(visible)) {
        QTimer::singleShot(0, this, [self = QPointer<BrowserScreen>(this)] {
            if (self) WebViewStack::prepareView(self->singleView_);
        });
    }
}

// A started tab keeps its place only while its cached view is a WebViewStack that reports it is
// loading.
bool BrowserScreen::mayStartBackgroundView() {
    return background_->mayStart([this](const QString& tabId) {
        const auto* stack = qobject_cast<WebViewStack*>(webViewCache_.value(tabId).widget);
        return stack && stack->isLoading();
    });
}

// The scheduler waits for this page; the connection fires once, at its first load stop, and the
// scheduler is held through a QPointer in case it goes first.
void BrowserScreen::holdBackgroundUntilLoaded(WebViewStack* shown) {
    plugins::WebViewController* page = shown->controller();
    background_->awaitShown(page);
    const QPointer<BackgroundLoadScheduler> background = background_;
    connect(
        page, &plugins::WebViewController::loadStopped, this,
        [background, page] {
            if (background) background->shownLoaded(page);
        },
        Qt::SingleShotConnection);
}

// Puts a view in the primary pane; the view it replaces goes back to the single view, or is only
// hidden when it is the pane's own home view.
void BrowserScreen::placeInPrimaryPane(QWidget* widget) {
    if (primaryContent_ == widget) return;
    if (primaryContent_) {
        // The pane's previous view: a cached one goes back to the single view, a home view
        // of its own stays for later.
        QWidget* previous = primaryContent_;
        primaryContent_ = nullptr;
        if (previous == primaryHome_) {
            previous->hide();
        } else {
            returnToSingleView(previous);
        }
    }
    primaryContent_ = widget;
    // Index 0 puts the view above the gold accent line added in the constructor.
    primaryLayout_->insertWidget(0, widget, 1);
    widget->show();
}

void BrowserScreen::placeSecondary(QWidget* widget) {
    secondaryLayout_->addWidget(widget, 1);
    widget->show();
    // Raised so the domain strip stays over the view just added.
    secondaryStrip_->raise();
}

// The split ratio becomes stretch percentages of the panes, with none for the handle: 0.5 gives
// 50, 0 and 50.
void BrowserScreen::_buildSplitScreen() {
    const double ratio = browser_->splitRatio();
    splitLayout_->setStretch(0, int(ratio * 100));
    splitLayout_->setStretch(1, 0);
    splitLayout_->setStretch(2, int((1 - ratio) * 100));

    // Primary pane: the current tab, with its cached view when there is one.
    const std::optional<TabModel> current = browser_->currentTab();
    if (!current) {
        if (!primaryHome_)
            primaryHome_ = buildHomeView([this](const QString& url) { _navigateToUrl(url); });
        placeInPrimaryPane(primaryHome_);
    } else if (const CachedView cached = webViewCache_.value(current->id); cached.widget) {
        placeInPrimaryPane(cached.widget);
    } else {
        const bool blank = current->isBlank();
        QWidget* view = blank ? buildHomeView([this](const QString& url) { _navigateToUrl(url); })
                              : static_cast<QWidget*>(buildTabStack(*current, false, primaryPane_));
        // hasTabKey false: the next single view build replaces this view instead of reusing it.
        webViewCache_.insert(current->id, CachedView{view, blank, false});
        placeInPrimaryPane(view);
    }

    // Secondary pane: its own view, never cached.
    const std::optional<TabModel>& secondary = browser_->secondaryTab();
    if (!secondary || secondary->isBlank()) {
        if (secondaryView_) {
            delete secondaryView_.data();
            secondaryViewTabId_.clear();
        }
        if (!secondaryHome_) {
            const QPointer<BrowserScreen> self(this);
            // Choosing an address on the secondary home view hands the secondary tab, with the new
            // URL, to toggleSplitScreen, navigates the secondary page and schedules a build.
            secondaryHome_ = buildHomeView([self](const QString& url) {
                if (!self || !self->browser_) return;
                const std::optional<TabModel> tab = self->browser_->secondaryTab();
                if (!tab) return;
                TabModel chosen = *tab;
                chosen.url = url;
                self->browser_->toggleSplitScreen(chosen);
                startWithoutWaiting(self->browser_->navigateSecondary(url));
                self->scheduleBuild();
            });
            placeSecondary(secondaryHome_);
        }
    } else if (!secondaryView_ || secondaryViewTabId_ != secondary->id) {
        delete secondaryView_.data();
        if (secondaryHome_) secondaryHome_->deleteLater();
        const QPointer<BrowserProvider> browser = browser_;
        WebViewStack::Options options;
        options.url = secondary->url;
        options.tabId = secondary->id;
        options.isPrimary = false;
        options.keepAlive = secondary->keepAlive;
        options.onCreated = [browser](plugins::WebViewController* controller) {
            if (browser) browser->setSecondaryController(controller);
        };
        secondaryView_ = new WebViewStack(std::move(options), secondaryPane_);
        secondaryView_->setObjectName(QStringLiteral("secondaryWebView"));
        secondaryViewTabId_ = secondary->id;
        placeSecondary(secondaryView_);
    }
    const QString domain =
        secondary ? secondary->domain() : domainOf(settings::value("ZODA_SEARCH_URL"));
    secondaryStrip_->setText(icons::iconText(icons::codePoint(u"public")) + QStringLiteral("  ") +
                             domain);
    // The strip is placed by hand over the pane's top edge, not by the layout, and raised above
    // the view.
    secondaryStrip_->setGeometry(0, 0, secondaryPane_->width(), secondaryStrip_->height());
    secondaryStrip_->raise();
    areaLayout_->setCurrentWidget(splitView_);
}

void BrowserScreen::_buildDraggableAiButton() {
    const bool shown = shouldShowAiButton(browser_->currentTab(), isSignedIn());
    aiButton_->setVisible(shown);
    // A hidden button is not positioned or raised.
    if (!shown) return;
    positionAiButton();
    aiButton_->raise();
}

// The offset is kept from the bottom-right corner, so the button stays at the same distance from
// that corner when the tab area is resized.
void BrowserScreen::positionAiButton() {
    aiButton_->move(int(tabArea_->width() - aiButtonOffset_.x() - aiButtonSize),
                    int(tabArea_->height() - aiButtonOffset_.y() - aiButtonSize));
}

void BrowserScreen::_navigateToUrl(const QString& input) {
    if (input.isEmpty() || !browser_) return;
    const QDateTime now = Clock::now();
    // A request within navigationIntervalMs of the last accepted one is dropped; lastNavigationAt_
    // starts at the epoch, so the first always passes.
    if (lastNavigationAt_.msecsTo(now) < navigationIntervalMs) {
        debugPrint(QStringLiteral("[BrowserScreen] Ignoring rapid navigation request"));
        return;
    }
    lastNavigationAt_ = now;

    const QString url = browser_->_processInput(input);
    if (const std::optional<TabModel> current = browser_->currentTab()) {
        // What the submit changes on screen is drawn once the page's request has left.
        if (url.startsWith(QLatin1String("http")))
            if (auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel))
                factory->holdWindowUntilNextRequest(window(),
                                                    SoftwareRendererPolicy::typedAddressHoldMs());
        const bool wasBlank = current->isBlank();
        bool built = false;
        // A blank tab gets its page view now in the single view; in split mode its home view is
        // only dropped and the next build makes the view.
        if (wasBlank) {
            // The web view comes in place of the home view now, before the state's listeners
            // run: its initial request, with the request header, leaves first. The split
            // view's next build makes its own.
            built = !browser_->isSplitScreen();
            if (built) {
                showNewTabStack(*current, url);
            } else {
                dropCachedView(current->id);
            }
            debugPrint(QStringLiteral("[BrowserScreen] Cleared cache for tab ") + current->id +
                       QStringLiteral(" (was blank)"));
        }
        browser_->updateCurrentTab(TabUpdate{.url = url});
        const std::optional<TabModel> updated = browser_->currentTab();
        // A view built just now loads the URL from its options; otherwise an existing controller
        // is told to navigate.
        if (!built && updated && updated->controller)
            startWithoutWaiting(browser_->navigateTo(url));
    }
    startWithoutWaiting(_checkBookmark());
}

// Tries in order: the exit dialog on a lone home tab, the page's own history, resetting a lone tab
// to home, closing the current tab.
QCoro::Task<> BrowserScreen::onBackRequest() {
    const QPointer<BrowserProvider> browser = browser_;
    if (!browser) co_return;
    const QList<TabModel> tabs = browser->tabs();
    const std::optional<TabModel> current = browser->currentTab();
    // Home here means no tab, an empty URL or about:blank.
    const bool isOnHomeScreen =
        !current || current->url.isEmpty() || current->url == QStringLiteral("about:blank");
    debugPrint(QStringLiteral("[Back Button] Tabs: ") + QString::number(tabs.size()) +
               QStringLiteral(", isOnHomeScreen: ") + boolText(isOnHomeScreen) +
               QStringLiteral(", url: ") + (current ? current->url : QStringLiteral("null")));

    if (isOnHomeScreen && tabs.size() == 1) {
        debugPrint(
            QStringLiteral("[Back Button] On home screen with single tab, showing exit dialog"));
        _showExitConfirmationDialog();
        co_return;
    }
    if (current && current->controller) {
        const QPointer<plugins::WebViewController> controller = current->controller;
        const bool canGoBack = controller->canGoBack();
        debugPrint(QStringLiteral("[Back Button] Can go back in WebView: ") + boolText(canGoBack));
        if (canGoBack) {
            controller->goBack();
            debugPrint(QStringLiteral("[Back Button] Went back in WebView history"));
            co_return;
        }
    }
    // A single tab that is not on home and has no history goes back to the home page.
    if (tabs.size() == 1) {
        debugPrint(
            QStringLiteral("[Back Button] Single tab with no history, returning to home screen"));
        browser->resetCurrentTabToHome();
        co_return;
    }
    if (tabs.size() > 1) {
        debugPrint(QStringLiteral("[Back Button] Multiple tabs (") + QString::number(tabs.size()) +
                   QStringLiteral("), closing current tab"));
        co_await browser->closeTab(browser->currentTabIndex());
    }
}

void BrowserScreen::_showExitConfirmationDialog() {
    const QPointer<BrowserScreen> self(this);
    // The screen is passed as a QPointer, since the dialog may outlast it.
    auto ask = [](QPointer<BrowserScreen> screen) -> QCoro::Task<> {
        const OverlayBuilder dialog = [] {
            auto* dialog = new AlertDialog(QStringLiteral("Exit Browser?"),
                                           QStringLiteral("Are you sure you want to exit?"));
            dialog->setObjectName(QStringLiteral("exitDialog"));
            dialog->setIcon(icons::codePoint(u"exit_to_app"));
            dialog->addAction(QStringLiteral("Cancel"), false);
            dialog->addAction(QStringLiteral("Exit"), true, ZODATheme::errorRed);
            return dialog;
        };
        const OverlayResult answer = co_await showDialog(screen, dialog);
        // Dismissing the dialog or choosing Cancel (false) does nothing.
        if (!answer || !answer->toBool()) co_return;
        // As a quit request from the system: the state is saved on the way out.
        if (engine::Engine* engine = engine::Engine::current()) engine->shutDown();
        QCoreApplication::quit();
    };
    startWithoutWaiting(ask(self));
}

void BrowserScreen::_showQuickSummarize() {
    const std::optional<TabModel> current = browser_ ? browser_->currentTab() : std::nullopt;
    // The summary sheet needs a current tab with a controller; otherwise the tap does nothing.
    if (!current || !current->controller) return;
    BottomSheetOptions options;
    options.isScrollControlled = true;
    options.topCornerRadius = 24;
    QPointer<BrowserProvider> browser = browser_;
    openBottomSheet(
        this, [this, browser] { return new SummarizeBottomSheet(browser, this); }, options);
}

QWidget* BrowserScreen::cachedView(const QString& tabId) const {
    return webViewCache_.value(tabId).widget;
}

QWidget* BrowserScreen::visibleTabView() const {
    if (areaLayout_->currentWidget() != singleView_) return nullptr;
    return singleView_->currentWidget();
}

bool BrowserScreen::isSplitViewShown() const {
    return areaLayout_->currentWidget() == splitView_;
}

// The handle and the AI button share the drag state; every press, move and release on them is
// taken here.
bool BrowserScreen::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == drawerBarrier_ && type == QEvent::MouseButtonRelease) {
        closeDrawer();
        return true;
    }
    if ((watched == handle_ || watched == aiButton_) &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
         type == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF position = mouse->globalPosition();
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            lastDragPos_ = position;
            pressPos_ = position;
            aiDragging_ = false;
            return true;
        }
        if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            const QPointF delta = position - lastDragPos_;
            // The handle moves the ratio by the drag over the window height: a 40 px drag down in
            // an 800 px window adds 0.05.
            if (watched == handle_) {
                lastDragPos_ = position;
                const int height = window()->height();
                if (browser_ && height > 0)
                    browser_->updateSplitRatio(browser_->splitRatio() + delta.y() / height);
                return true;
            }
            // Moves shorter than the system drag distance from the press are not a drag, so the
            // release still counts as a tap.
            if (!aiDragging_ &&
                (position - pressPos_).manhattanLength() < QApplication::startDragDistance())
                return true;
            aiDragging_ = true;
            lastDragPos_ = position;
            aiButtonOffset_ = draggedAiButtonOffset(aiButtonOffset_, delta, window()->size());
            positionAiButton();
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // A release after no drag opens the summary sheet; the drag state is cleared either
            // way.
            if (watched == aiButton_ && !aiDragging_) _showQuickSummarize();
            aiDragging_ = false;
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

WorkspaceDrawer* BrowserScreen::drawer() const {
    return drawer_.data();
}

void BrowserScreen::openDrawer() {
    // A second request while the drawer is open does nothing.
    if (drawer_) return;
    // A dimming barrier over the screen; a tap on it closes the drawer.
    drawerBarrier_ = new QWidget(this);
    drawerBarrier_->setObjectName(QStringLiteral("drawerBarrier"));
    drawerBarrier_->setAttribute(Qt::WA_StyledBackground);
    drawerBarrier_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 138);"));
    drawerBarrier_->installEventFilter(this);
    drawer_ = new WorkspaceDrawer(this);
    connect(drawer_, &WorkspaceDrawer::closeRequested, this, &BrowserScreen::closeDrawer);
    layoutDrawer();
    drawerBarrier_->show();
    drawerBarrier_->raise();
    drawer_->show();
    drawer_->raise();
    drawer_->setFocus(Qt::PopupFocusReason);
}

void BrowserScreen::closeDrawer() {
    // Later: the drawer may still be handling the click that asked for this.
    if (drawer_) drawer_->deleteLater();
    if (drawerBarrier_) drawerBarrier_->deleteLater();
    drawer_ = nullptr;
    drawerBarrier_ = nullptr;
}

void BrowserScreen::layoutDrawer() {
    if (drawerBarrier_) drawerBarrier_->setGeometry(rect());
    if (!drawer_) return;
    // It opens from the side of its button: the leading edge in the reading direction.
    const QRect leading(0, 0, std::min(int(WorkspaceDrawer::drawerWidth), width()), height());
    drawer_->setGeometry(QStyle::visualRect(layoutDirection(), rect(), leading));
}

void BrowserScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutDrawer();
    positionAiButton();
    // The strip is placed by hand, so it follows the pane's width on every resize.
    secondaryStrip_->setGeometry(0, 0, secondaryPane_->width(), secondaryStrip_->height());
}

void BrowserScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen refuses to be popped: a back request comes here instead.
    if (Navigator* navigator = Navigator::of(this)) {
        const QPointer<BrowserScreen> self(this);
        navigator->setBackHandler(this, [self] {
            if (self) startWithoutWaiting(self->onBackRequest());
        });
    }
    positionAiButton();
}

}  // namespace zoda
