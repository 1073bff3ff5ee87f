#include "qt_webview_controller.h"

#include <qcoro/qcorofuture.h>

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtConcurrent>
#include <algorithm>
#include <memory>

#include "callback_awaiter.h"
#include "javascript_bridge.h"
#include "offline_request_interceptor.h"
#include "plugins/software_renderer.h"
#include "qt_webview_download.h"
#include "qt_webview_factory.h"
#include "webview_host.h"
#include "webview_page.h"

namespace zoda::plugins {

namespace {

// How long a screenshot waits for the page to present a frame before it grabs what is there.
constexpr int kFrameWaitMs = 500;
// Longer than the view's own delay between receiving a frame and rendering it.
constexpr int kRepaintWaitMs = 16;
// A navigation that starts within this time after a click or key in the page counts as the
// user's. The engine reports no gesture for navigations, only for new windows; a click's own
// navigation starts within milliseconds, and a short window keeps background loads from
// riding on an old click.
constexpr qint64 kUserGestureWindowMs = 1000;

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

// A press of the user's, not the release that ends it or a held key's repeat: one click or key
// lets a page start one download.
bool isDeliberateInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            return true;
        case QEvent::KeyPress:
            return !static_cast<const QKeyEvent*>(event)->isAutoRepeat();
        default:
            return false;
    }
}

const QString& bridgeScriptSource() {
    static const QString source = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()) + u'\n' + JavaScriptBridge::pageScript();
    }();
    return source;
}

// Lets a view's requests for file URLs reach only the files under one folder.
class FileFolderInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    FileFolderInterceptor(const QString& folder, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent),
          folder_(QFileInfo(folder).canonicalFilePath() + u'/') {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile()) return;
        const QFileInfo file(url.toLocalFile());
        const QString path =
            file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
        if (folder_.size() <= 1 || !path.startsWith(folder_)) info.block(true);
    }

private:
    QString folder_;
};

}  // namespace

QtWebViewController::QtWebViewController(QWebEngineProfile* profile,
                                         const WebViewSettings& settings, QObject* parent)
    : WebViewController(parent),
      settings_(settings),
      view_(new QWebEngineView),
      channel_(new QWebChannel(this)),
      bridge_(new JavaScriptBridge(this)) {
    page_ = new WebViewPage(profile, view_);
    view_->setPage(page_);
    view_->installEventFilter(this);
    for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
    applySettings();
    installBridge();

    page_->setNavigationFilter(
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return onNavigationRequest(url, type, isMainFrame);
        });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            &QtWebViewController::onNewWindowRequested);
    connect(page_, &QWebEnginePage::loadingChanged, this, &QtWebViewController::onLoadingChanged);
    connect(page_, &WebViewPage::consoleMessageWritten, this, &WebViewController::consoleMessage);
    connect(page_, &QWebEnginePage::loadProgress, this, &WebViewController::progressChanged);
    connect(page_, &QWebEnginePage::titleChanged, this, &WebViewController::titleChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        loadCommitted_ = true;
        emit urlChanged(url);
        emit visitedHistoryUpdated(url, false);
    });
}

QtWebViewController::~QtWebViewController() {
    if (view_ && page_ && page_->isShowingDialog()) {
        // The engine is inside the page's dialog call: the page may go only once that call
        // has returned. Until then it is out of sight and cut off from what goes with us.
        page_->setNavigationFilter(nullptr);
        page_->setWebChannel(nullptr);
        if (offline_) page_->setUrlRequestInterceptor(nullptr);
        view_->hide();
        view_->setParent(nullptr);
        page_->deleteViewAfterDialog(view_);
        return;
    }
    // The view's own events while it is taken apart reach no filter of ours: there it is no
    // QWebEngineView any more, and view_ would hand out a pointer of the wrong type.
    view_->removeEventFilter(this);
    for (QObject* child : view_->findChildren<QObject*>()) child->removeEventFilter(this);
    // The page goes with the view; the channel it uses is our child and outlives it.
    delete view_.data();
    // What the page held is freed over the next moments; the heap hands it back after that.
    SoftwareRendererPolicy::trimHeapSoon();
}

void QtWebViewController::applySettings() {
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
                    settings_.javaScriptCanOpenWindowsAutomatically);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture,
                    settings_.mediaPlaybackRequiresUserGesture);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent,
                    settings_.mixedContentAlwaysAllowed);
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, settings_.javaScriptEnabled);
    if (settings_.blankColor.isValid()) page_->setBackgroundColor(settings_.blankColor);
    if (!settings_.networkAccess) {
        // Owned by the controller, which deletes the page first: the page never outlives it.
        offline_ = new OfflineRequestInterceptor(this);
        page_->setUrlRequestInterceptor(offline_);
        // A local document may not reach the network or other files either.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    }
    if (!settings_.fileAccessFolder.isEmpty()) {
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        page_->setUrlRequestInterceptor(
            new FileFolderInterceptor(settings_.fileAccessFolder, page_));
    }
}

void QtWebViewController::installBridge() {
    channel_->registerObject(JavaScriptBridge::channelObjectName(), bridge_);
    page_->setWebChannel(channel_, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("zoda-bridge"));
    script.setSourceCode(bridgeScriptSource());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page_->scripts().insert(script);

    if (!settings_.documentStartScript.isEmpty()) {
        QWebEngineScript start;
        start.setName(QStringLiteral("zoda-document-start"));
        start.setSourceCode(settings_.documentStartScript);
        start.setInjectionPoint(QWebEngineScript::DocumentCreation);
        start.setWorldId(QWebEngineScript::MainWorld);
        start.setRunsOnSubFrames(false);
        page_->scripts().insert(start);
    }
}

void QtWebViewController::setDocumentReadyScripts(const QUrl& url,
                                                  const QList<WebViewPageScript>& scripts) {
    if (!page_) return;
    // The engine runs page scripts only in these documents; a longer address would be sent
    // with every script.
    constexpr qsizetype kMaxAddressBytes = 8 * 1024;
    const QByteArray address = url.toEncoded();
    const QString scheme = url.scheme();
    const bool runnable = !scripts.isEmpty() && address.size() <= kMaxAddressBytes &&
                          (scheme == u"http" || scheme == u"https" || scheme == u"file");
    // An unchanged set stays as it is: a document being read at that address sees all of it.
    if (runnable ? url == readyUrl_ && scripts == readySources_ : readyScripts_.isEmpty()) return;
    QWebEngineScriptCollection& collection = page_->scripts();
    for (const QWebEngineScript& script : std::as_const(readyScripts_)) collection.remove(script);
    readyScripts_.clear();
    readySources_.clear();
    readyUrl_ = QUrl();
    if (!runnable) return;
    // The engine reads the first metadata block of a script, so this one (ahead of whatever
    // the script holds) limits it to the document at exactly this address: a case-sensitive
    // expression over the address as the engine writes it.
    const QString header = QStringLiteral("// ==UserScript==\n// @include /^(?-i)") +
                           QRegularExpression::escape(QString::fromUtf8(address)) +
                           QStringLiteral("$/\n// ==/UserScript==\n");
    for (qsizetype i = 0; i < scripts.size(); ++i) {
        QWebEngineScript script;
        script.setName(QStringLiteral("zoda-ready-") + QString::number(i));
        script.setSourceCode(header + scripts.at(i).source);
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setWorldId(scripts.at(i).world);
        script.setRunsOnSubFrames(false);
        readyScripts_ << script;
    }
    collection.insert(readyScripts_);
    readyUrl_ = url;
    readySources_ = scripts;
}

void QtWebViewController::attachTo(WebViewHost* host) {
    if (!view_ || host_ == host) return;
    if (host_) host_->setFocusProxy(nullptr);
    host_ = host;
    if (page_) page_->setShownInAHost(true);
    host->place(view_);
}

void QtWebViewController::detachFrom(WebViewHost* host) {
    if (host_ != host) return;
    host_ = nullptr;
    if (view_) {
        view_->hide();
        view_->setParent(nullptr);
    }
    if (page_) {
        page_->setShownInAHost(false);
        // A dialog nobody can see is dismissed, unless the view is shown again in this turn
        // (it moves between widgets). The engine waits inside the dialog, so the view could
        // not go before it ends: a closed tab's view goes at once after.
        if (page_->isShowingDialog()) {
            QTimer::singleShot(0, this, [this] {
                if (!host_ && page_) page_->dismissDialog();
            });
        }
    }
    emit unhosted();
}

bool QtWebViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::Show) {
            shownOnce_ = true;
            emit shownOnScreen();
        }
        // The page's input arrives at the render widget the view makes as its child.
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) child->installEventFilter(this);
        }
    } else if (isUserInput(event->type())) {
        sinceUserInput_.start();
        if (isDeliberateInput(event)) downloadGate_.userInput();
    }
    return WebViewController::eventFilter(watched, event);
}

bool QtWebViewController::hadRecentUserInput() const {
    return sinceUserInput_.isValid() && sinceUserInput_.elapsed() <= kUserGestureWindowMs;
}

WebViewNavigationOrigin QtWebViewController::originOf(QWebEnginePage::NavigationType type,
                                                      bool isMainFrame) {
    // The engine gives the type "typed" to the loads the application asks for only; its
    // back, forward and reload carry the page's types, so the application marks its own.
    const bool asked = isMainFrame && appHistoryPending_;
    if (isMainFrame) appHistoryPending_ = false;
    switch (type) {
        case QWebEnginePage::NavigationTypeTyped:
            return WebViewNavigationOrigin::application;
        case QWebEnginePage::NavigationTypeBackForward:
        case QWebEnginePage::NavigationTypeReload:
            return asked ? WebViewNavigationOrigin::application
                         : WebViewNavigationOrigin::pageHistory;
        case QWebEnginePage::NavigationTypeRedirect:
            // The engine calls a page's own move after its load ended (a script, a refresh)
            // a redirect too: only one within a load under way carries that load's origin.
            return loadInProgress_ ? WebViewNavigationOrigin::redirect
                                   : WebViewNavigationOrigin::page;
        default:
            return WebViewNavigationOrigin::page;
    }
}

bool QtWebViewController::onNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type,
                                              bool isMainFrame) {
    const WebViewNavigationOrigin origin = originOf(type, isMainFrame);
    // A page never puts a document it wrote in the place of a page, under an address that
    // says nothing about who made it; frames may show one, and what the application loads
    // itself stays. In every view, private ones too.
    if (isMainFrame && WebViewPage::isDataUrl(url) &&
        origin != WebViewNavigationOrigin::application &&
        type != QWebEnginePage::NavigationTypeBackForward &&
        type != QWebEnginePage::NavigationTypeReload) {
        qWarning().noquote() << "[WebView] Blocking page-started data: navigation";
        cancelledLoads_.append(url);
        return false;
    }
    if (!settings_.useShouldOverrideUrlLoading || !decider_) return true;
    // A copy: the decider may replace itself while it runs.
    const NavigationDecider decide = decider_;
    const WebViewNavigationAction action{.url = url,
                                         .hasGesture = hadRecentUserInput(),
                                         .isForMainFrame = isMainFrame,
                                         .origin = origin};
    const bool allowed = decide(action) == WebViewNavigationPolicy::allow;
    if (!allowed && isMainFrame) cancelledLoads_.append(url);
    return allowed;
}

void QtWebViewController::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    const QUrl url = request.requestedUrl();
    // A document the page wrote itself, shown as a page of its own under an address that
    // says nothing about who made it: refused, as for the page's own navigations.
    if (WebViewPage::isDataUrl(url)) {
        qWarning().noquote() << "[WebView] Blocking page-started data: window";
        return;
    }
    if (!settings_.supportMultipleWindows) {
        // Without windows of its own, the view shows the page itself.
        if (page_ && url.isValid()) page_->load(url);
        return;
    }
    // Not adopting the request leaves it without a window: the engine discards it.
    if (!newWindowHandler_) return;
    const NewWindowHandler handle = newWindowHandler_;
    handle(WebViewNewWindowRequest{.url = url, .hasGesture = request.isUserInitiated()});
}

void QtWebViewController::handleDownload(QWebEngineDownloadRequest* download) {
    // Not accepted here, the engine drops it once its question has been answered.
    if (!settings_.useOnDownloadStart) return;
    switch (downloadGate_.admit()) {
        case DownloadGate::Answer::admitted:
            break;
        case DownloadGate::Answer::refused:
            emit downloadRefused(download->url());
            return;
        case DownloadGate::Answer::refusedAgain:
            return;
    }
    // The engine's own transfer is the only one: a second fetch by the application would
    // reach the server twice, with cookies the page's request could not carry.
    emit downloadStarted(new QtWebViewDownload(download));
}

void QtWebViewController::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    const QUrl url = info.url();
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // The engine announces even a navigation that the decider cancelled: for the
        // application it never started, so it neither starts nor stops.
        if (cancelledLoads_.removeOne(url)) {
            silencedStops_.append(url);
            return;
        }
        cancelledLoads_.clear();
        loadCommitted_ = false;
        loadInProgress_ = true;
        if (settings_.blankColor.isValid() && page_->backgroundColor() == settings_.blankColor)
            page_->setBackgroundColor(Qt::white);
        emit loadStarted(url);
        return;
    }
    if (silencedStops_.removeOne(url)) return;
    loadInProgress_ = false;
    const bool succeeded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
    // A failed load shows its error page; a stopped one that committed nothing (a download, an
    // answer without content) left the view on the page it had.
    lastLoadShowedNothing_ =
        info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && !loadCommitted_;
    if (historyFloor_ > 0 && page_ && page_->history()->currentItemIndex() >= historyFloor_) {
        page_->history()->clear();  // keeps the current page only
        historyFloor_ = 0;
    }
    if (succeeded ||
        (loadCommitted_ && info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)) {
        const QUrl page = page_ ? page_->url() : QUrl();
        securePage_ = page.scheme() == QStringLiteral("https") ? page : QUrl();
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        securePage_ = QUrl();
    }
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        emit loadFailed(info.errorCode(), info.errorString(), url);
    // A reload commits no new URL, so urlChanged does not announce it.
    if (succeeded && page_ &&
        page_->lastMainFrameNavigationType() == QWebEnginePage::NavigationTypeReload) {
        emit visitedHistoryUpdated(url, true);
    }
    // A load that ended without showing anything (a download, a navigation that another one
    // replaced) leaves the page where it was: the stop names the page shown.
    const QUrl shown = page_ ? page_->url() : QUrl();
    emit loadStopped(!succeeded && !shown.isEmpty() ? shown : url);
}

void QtWebViewController::load(const WebViewRequest& request) {
    if (request.data) {
        const QString type =
            request.encoding.isEmpty()
                ? request.mimeType
                : request.mimeType + QStringLiteral(";charset=") + request.encoding;
        page_->setContent(*request.data, type, request.url);
        return;
    }
    if (offline_) offline_->allowDocument(request.url);
    loadUrl(request.url, request.headers);
}

QCoro::Task<QVariant> QtWebViewController::evaluateJavascript(QString source) {
    return evaluateJavascriptInWorld(std::move(source), QWebEngineScript::MainWorld);
}

QCoro::Task<QVariant> QtWebViewController::evaluateJavascriptInWorld(QString source,
                                                                     quint32 world) {
    QPointer<WebViewPage> page = page_;
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    CallbackAwaiter<QVariant> result(
        page, [page, source, world](CallbackAwaiter<QVariant>::Callback done) {
            page->runJavaScript(source, world, done);
        });
    co_return co_await result;
}

QCoro::Task<QString> QtWebViewController::getHtml() {
    QPointer<WebViewPage> page = page_;
    CallbackAwaiter<QString> result(
        page, [page](CallbackAwaiter<QString>::Callback done) { page->toHtml(done); });
    co_return co_await result;
}

QCoro::Task<> QtWebViewController::waitForPresentedFrame() {
    // The third animation frame callback runs once the frame holding the pending changes was
    // drawn and handed on; its report then reaches us behind that frame's delivery.
    const QString script = QStringLiteral(
                               "(function () { var left = 3; function step() {"
                               " if (--left > 0) requestAnimationFrame(step);"
                               " else if (window.zoda) window.zoda.callHandler('%1'); }"
                               " requestAnimationFrame(step); })();")
                               .arg(JavaScriptBridge::framePresentedHandlerName());
    CallbackAwaiter<bool> presented(this, [this, script](CallbackAwaiter<bool>::Callback done) {
        connect(
            bridge_, &JavaScriptBridge::framePresented, this, [done] { done(true); },
            Qt::SingleShotConnection);
        QTimer::singleShot(kFrameWaitMs, this, [done] { done(false); });
        page_->runJavaScript(script, QWebEngineScript::MainWorld);
    });
    const QPointer<QtWebViewController> self(this);
    co_await presented;
    // The awaiter resumes us also when this controller went away meanwhile.
    if (!self) co_return;
    // The view renders a received frame from its own short timer (a few ms), started before
    // the report came; a later-due timer fires after it.
    CallbackAwaiter<bool> painted(this, [this](CallbackAwaiter<bool>::Callback done) {
        QTimer::singleShot(kRepaintWaitMs, Qt::PreciseTimer, this, [done] { done(true); });
    });
    co_await painted;
}

QCoro::Task<QByteArray> QtWebViewController::takeScreenshot(int quality) {
    QPointer<QtWebViewController> self(this);
    if (!view_ || !shownOnce_) co_return QByteArray();
    if (view_->isVisible()) {
        co_await waitForPresentedFrame();
        if (!self || !view_) co_return QByteArray();
    }
    if (view_->size().isEmpty()) co_return QByteArray();
    const QImage image = view_->grab().toImage();
    if (image.isNull()) co_return QByteArray();
    // The encoding needs no widget: it runs off the UI thread.
    const int clamped = std::clamp(quality, 0, 100);
    QFuture<QByteArray> encoding = QtConcurrent::run([image, clamped] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", clamped)) return QByteArray();
        return bytes;
    });
    const QByteArray bytes = co_await encoding;
    co_return bytes;
}

bool QtWebViewController::isOnScreen() const {
    if (!view_ || !shownOnce_ || !view_->isVisible()) return false;
    const QWidget* window = view_->window();
    return window && !window->isMinimized();
}

QCoro::Task<bool> QtWebViewController::waitUntilOnScreen() {
    if (isOnScreen()) co_return true;
    CallbackAwaiter<bool> shown(this, [this](CallbackAwaiter<bool>::Callback done) {
        auto connections = std::make_shared<QList<QMetaObject::Connection>>();
        auto finish = [connections, done](bool onScreen) {
            for (const QMetaObject::Connection& c : std::as_const(*connections))
                QObject::disconnect(c);
            connections->clear();
            done(onScreen);
        };
        // Shown inside a minimised window, the view waits for the window's return.
        *connections << connect(this, &QtWebViewController::shownOnScreen, this, [this, finish] {
            if (isOnScreen()) finish(true);
        });
        *connections << connect(this, &WebViewController::loadStarted, this,
                                [finish] { finish(false); });
        *connections << connect(this, &WebViewController::urlChanged, this,
                                [finish] { finish(false); });
    });
    co_return co_await shown;
}

bool QtWebViewController::showsSecurePage() const {
    if (!page_ || securePage_.isEmpty()) return false;
    // Moves within the document (a fragment, the history API) keep its origin.
    const QUrl shown = page_->url();
    return shown.scheme() == securePage_.scheme() && shown.host() == securePage_.host() &&
           shown.port() == securePage_.port();
}

QWidget* QtWebViewController::hostWidget() const {
    return host_;
}

QUrl QtWebViewController::getUrl() const {
    return page_ ? page_->url() : QUrl();
}

QString QtWebViewController::getTitle() const {
    return page_ ? page_->title() : QString();
}

bool QtWebViewController::canGoBack() const {
    return page_ && page_->history()->canGoBack() &&
           page_->history()->currentItemIndex() > historyFloor_;
}

bool QtWebViewController::canGoForward() const {
    return page_ && page_->history()->canGoForward();
}

void QtWebViewController::goBack() {
    if (!canGoBack()) return;
    appHistoryPending_ = true;
    page_->triggerAction(QWebEnginePage::Back);
}

void QtWebViewController::closeDialogs() {
    if (page_) page_->closeDialogs();
}

void QtWebViewController::startAfterBlankPage() {
    if (page_) historyFloor_ = page_->history()->count();
}

void QtWebViewController::goForward() {
    if (!page_) return;
    appHistoryPending_ = page_->history()->canGoForward();
    page_->triggerAction(QWebEnginePage::Forward);
}

void QtWebViewController::loadUrl(const QUrl& url, const QMap<QString, QString>& headers) {
    if (!page_) return;
    // An address the application loads is the user's choice (typed, a bookmark, a tile): the
    // file it may turn out to be is the user's download.
    downloadGate_.userInput();
    QWebEngineHttpRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    page_->load(request);
}

void QtWebViewController::reload() {
    if (!page_) return;
    appHistoryPending_ = true;
    page_->triggerAction(QWebEnginePage::Reload);
}

void QtWebViewController::stopLoading() {
    if (page_) page_->triggerAction(QWebEnginePage::Stop);
}

void QtWebViewController::addJavaScriptHandler(const QString& name, JavaScriptHandler handler) {
    bridge_->setHandler(name, std::move(handler));
}

void QtWebViewController::removeJavaScriptHandler(const QString& name) {
    bridge_->removeHandler(name);
}

void QtWebViewController::setNavigationDecider(NavigationDecider decider) {
    decider_ = std::move(decider);
}

void QtWebViewController::setNewWindowHandler(NewWindowHandler handler) {
    newWindowHandler_ = std::move(handler);
}

}  // namespace zoda::plugins
