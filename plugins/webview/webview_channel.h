#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zoda::plugins {

inline const QString kWebViewChannel = QStringLiteral("plugins.zoda/webview");

// The shared part of a keep-alive token. Its destruction (when the last token copy goes) tells
// the engine that it may discard the view kept for this id.
class WebViewKeepAliveId : public QObject {
    Q_OBJECT
public:
    explicit WebViewKeepAliveId(QString id) : id_(std::move(id)) {}
    const QString& id() const { return id_; }

private:
    QString id_;
};

// A value naming a web view that should outlive the widgets showing it. Copies share one id; a
// default-constructed token is none.
class WebViewKeepAlive {
public:
    WebViewKeepAlive() = default;

    // A token with a fresh id from the engine's identifier generator.
    static WebViewKeepAlive create() {
        WebViewKeepAlive token;
        token.shared_ = std::make_shared<WebViewKeepAliveId>(
            QUuid::createUuid().toString(QUuid::WithoutBraces));
        return token;
    }

    bool isNull() const { return !shared_; }
    explicit operator bool() const { return !isNull(); }
    QString id() const { return shared_ ? shared_->id() : QString(); }
    // The object whose destruction marks the release of the last copy; nullptr for none.
    WebViewKeepAliveId* sharedId() const { return shared_.get(); }

    bool operator==(const WebViewKeepAlive& other) const { return id() == other.id(); }

private:
    std::shared_ptr<WebViewKeepAliveId> shared_;
};

// The request a new view loads first. The headers go with this request only.
struct WebViewRequest {
    QUrl url;
    QMap<QString, QString> headers;
    // When set, the view shows this document instead of fetching url, which then serves as
    // the document's base URL (none when empty).
    std::optional<QByteArray> data{};
    QString mimeType = QStringLiteral("text/html");
    QString encoding = QStringLiteral("utf-8");
};

enum class WebViewContentMode { recommended, mobile, desktop };

// Settings of one view, fixed when the view is made. A kept-alive view keeps the settings it was
// made with.
struct WebViewSettings {
    // Off: window.open without a user action is refused by the engine's popup blocker.
    bool javaScriptCanOpenWindowsAutomatically = false;
    bool mediaPlaybackRequiresUserGesture = false;
    // Media always plays inline in a desktop view; kept for the callers that state it.
    bool allowsInlineMediaPlayback = true;
    // Every navigation, sub-frames included, is put to the navigation decider.
    bool useShouldOverrideUrlLoading = true;
    // Downloads go to downloadStarted instead of the engine.
    bool useOnDownloadStart = true;
    // The disk cache of the persistent profile (memory only off the record). The engine keeps
    // one cache per profile, so a view cannot turn it off for itself alone.
    bool cacheEnabled = true;
    // Insecure scripts, styles and frames on secure pages.
    bool mixedContentAlwaysAllowed = true;
    // The engine's user agent is one per profile and desktop pages are what a desktop view
    // shows, so every mode keeps the engine's own user agent.
    WebViewContentMode preferredContentMode = WebViewContentMode::mobile;
    // New-window requests reach the new-window handler.
    bool supportMultipleWindows = true;
    // The private views of one private session share an off-the-record profile of their own:
    // nothing of theirs reaches the disk or the persistent profile.
    bool incognito = false;
    // Off: no script of the page runs, inline handlers included.
    bool javaScriptEnabled = true;
    // Off: the view fetches nothing; only the document it was given (its data, or the local
    // file it was asked to load) and what that document carries inline (data: and blob: URLs)
    // are shown.
    bool networkAccess = true;
    // Set: file pages of this view may load the files under this folder through file URLs and
    // no other file, and never reach remote URLs. Empty: the engine's defaults.
    QString fileAccessFolder;
    // Set: runs in the main frame of every document of this view before the page's own
    // scripts, so they can use what it defines.
    QString documentStartScript;
    // Set: what the view shows until its first load starts (a new tab on a dark screen);
    // pages are then drawn on the engine's white, as they expect.
    QColor blankColor;

    bool operator==(const WebViewSettings&) const = default;
};

// A page's request for a new window: a link with a target, or window.open.
struct WebViewNewWindowRequest {
    QUrl url;
    // A user action (a click or a key) started it.
    bool hasGesture = false;
};

// Who started a navigation, as far as the engine tells.
enum class WebViewNavigationOrigin {
    // The application: loadUrl, the first request of a view, and its own back, forward and
    // reload calls.
    application,
    // The page: a link, a form, a script, a meta refresh.
    page,
    // The page's own back, forward or reload (history.back(), location.reload()).
    pageHistory,
    // A server redirect of the navigation under way: it keeps that navigation's origin.
    redirect,
};

// A navigation about to start in the view or in one of its frames.
struct WebViewNavigationAction {
    QUrl url;
    // A user action in the view (a click or a key) came just before it.
    bool hasGesture = false;
    bool isForMainFrame = true;
    WebViewNavigationOrigin origin = WebViewNavigationOrigin::page;
};

enum class WebViewNavigationPolicy { allow, cancel };

// How the process that drew a page ended while the page was shown.
struct WebViewRendererEnd {
    enum class Reason {
        // It crashed (a fault in the engine or a signal such as SIGSEGV).
        crashed,
        // It was ended from outside with SIGKILL, as the system does when memory runs out.
        killed,
        // It exited by itself with a failure code.
        failed,
        // It exited without a failure.
        exited,
    };
    Reason reason = Reason::crashed;
    // The exit code, or the signal's number for a process that a signal ended.
    int exitCode = 0;
};

// Answers a new-window request: true when the application took it over. Either way the
// engine opens no window of its own.
using NewWindowHandler = std::function<bool(const WebViewNewWindowRequest& request)>;
// Decides whether a navigation may proceed.
using NavigationDecider =
    std::function<WebViewNavigationPolicy(const WebViewNavigationAction& action)>;

// A script the engine itself runs in a page, in the JavaScript world numbered world (0 is the
// page's own).
struct WebViewPageScript {
    quint32 world = 0;
    QString source;

    bool operator==(const WebViewPageScript&) const = default;
};

// A JavaScript handler: called with the arguments a page passed to
// window.zoda.callHandler(name, ...args); its value resolves the page's Promise and an exception
// rejects it. The value must be convertible to JSON.
using JavaScriptHandler = std::function<QVariant(const QVariantList& args)>;

// A file a page offered instead of a page. The engine fetches it once, with the page's own
// request (the cookies its rules let that request carry), and only into the path given to
// accept(); one not accepted while downloadStarted is being emitted is dropped. It lives until
// the view's profile goes; hold it in a QPointer.
class WebViewDownload : public QObject {
    Q_OBJECT
public:
    enum class State { requested, inProgress, completed, cancelled, failed };
    using QObject::QObject;

    virtual QUrl url() const = 0;
    // May be empty.
    virtual QString suggestedFileName() const = 0;
    // Starts the transfer into path, whose folder exists. Only while downloadStarted is emitted.
    virtual void accept(const QString& path) = 0;
    // Ends the transfer; what it had written goes.
    virtual void cancel() = 0;
    virtual State state() const = 0;
    virtual qint64 receivedBytes() const = 0;
    // The length the server declared; 0 when it declared none.
    virtual qint64 totalBytes() const = 0;
    // Why a failed download failed.
    virtual QString errorString() const = 0;
    // Bytes the transfer adds to the file's name while it runs (a working file beside the
    // final one), which the name must leave room for.
    virtual qsizetype workingNameExtraBytes() const { return 0; }

signals:
    // Its bytes or its state moved.
    void changed();
};

// The application's handle on one web view: commands, queries and the page's events. It lives
// as long as the view's page; hold it in a QPointer.
class WebViewController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Evaluates source in the page's main world and gives its value (numbers as double, objects
    // as QVariantMap, arrays as QVariantList). Promises are not awaited. None (an invalid
    // QVariant) for undefined, a script error, or when the page goes away first.
    virtual QCoro::Task<QVariant> evaluateJavascript(QString source) = 0;
    // The same in the isolated JavaScript world numbered world (2 and up): it sees the page's
    // document but none of the objects its scripts made or changed, so a page cannot alter
    // what the script calls. Its globals last as long as the document.
    virtual QCoro::Task<QVariant> evaluateJavascriptInWorld(QString source, quint32 world) = 0;
    // A JPEG of the view at quality 0..100, taken after the page's pending updates reached the
    // screen. Empty when it cannot be taken: a view that was never shown (it would grab blank),
    // an empty view, or a page that went away.
    virtual QCoro::Task<QByteArray> takeScreenshot(int quality) = 0;
    // Whether the view is on screen now (shown, its window not minimised): only then does a
    // screenshot show the page it has now rather than an earlier frame.
    virtual bool isOnScreen() const = 0;
    // Resumes with true once the view is on screen (at once when it is); false when a new
    // load or another address comes first, or the view goes.
    virtual QCoro::Task<bool> waitUntilOnScreen() = 0;
    // The page's HTML; empty when the page goes away first.
    virtual QCoro::Task<QString> getHtml() = 0;

    // The widget (made by createView) that shows the view now; nullptr while none does.
    virtual QWidget* hostWidget() const = 0;

    virtual QUrl getUrl() const = 0;
    virtual QString getTitle() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Whether the load that stopped last showed no new page: it became a download, had no
    // content, or was stopped before an answer. The page shown before it is still shown.
    virtual bool lastLoadShowedNothing() const { return false; }
    // Whether the page shown is a committed https page whose certificate the engine accepted
    // (its load went through; the engine refuses a certificate it does not accept, and then
    // shows its error page).
    virtual bool showsSecurePage() const { return false; }

    // Set once the page's renderer process ended, until a load (a reload, another address)
    // starts a new one; the view then shows nothing of the page.
    virtual std::optional<WebViewRendererEnd> rendererEnd() const { return std::nullopt; }
    // Ends the page's renderer process (a page that does not answer); rendererEnded follows.
    // Other views drawn by the same process end with it.
    virtual void endRenderer() {}

    // The page's tab is closing: a JavaScript dialog the page has open is dismissed (the engine
    // waits inside it, so the page could not go before) and no other opens.
    virtual void closeDialogs() {}

    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // Loads url; headers are sent with this request only.
    virtual void loadUrl(const QUrl& url, const QMap<QString, QString>& headers = {}) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;

    // Registers (or replaces) the handler that pages reach as window.zoda.callHandler(name, ...).
    virtual void addJavaScriptHandler(const QString& name, JavaScriptHandler handler) = 0;
    virtual void removeJavaScriptHandler(const QString& name) = 0;

    // Has the engine run scripts, in this order and each in its world, in the main frame of
    // every later document whose address is exactly url, once its DOM is ready (before its
    // load event), without a round trip to the application. Replaces the scripts given
    // before; an empty url or list removes them. The engine runs them only in http, https and
    // file documents; a url it cannot run them at (another scheme, longer than 8 KB) removes
    // them too.
    virtual void setDocumentReadyScripts(const QUrl& url, const QList<WebViewPageScript>& scripts) {
        Q_UNUSED(url);
        Q_UNUSED(scripts);
    }

    // Set when the view was made with useShouldOverrideUrlLoading; without a decider every
    // navigation proceeds.
    virtual void setNavigationDecider(NavigationDecider decider) = 0;
    // Asked with supportMultipleWindows; without that setting a new-window request loads its
    // URL in this view instead. Without a handler no window opens.
    virtual void setNewWindowHandler(NewWindowHandler handler) = 0;

signals:
    void loadStarted(const QUrl& url);
    // 0..100
    void progressChanged(int progress);
    void titleChanged(const QString& title);
    // A navigation was committed to the history (also same-document ones and reloads), so the
    // back and forward state may have changed.
    void visitedHistoryUpdated(const QUrl& url, bool isReload);
    void loadStopped(const QUrl& url);
    void urlChanged(const QUrl& url);
    // The page offered a file instead of a page (with useOnDownloadStart): a receiver accepts
    // it now or it is dropped. A page gets one download without a click or key of the user in
    // it; after that, one more for each, and one for each address loaded through loadUrl.
    void downloadStarted(zoda::plugins::WebViewDownload* download);
    // The page started a download by itself after the one it may have; the first such since
    // the user's last click or key in the page. The download was dropped.
    void downloadRefused(const QUrl& url);
    // A message the page wrote to its console.
    void consoleMessage(const QString& message);
    // A main-frame load that failed, with the engine's error code and description.
    void loadFailed(int errorCode, const QString& description, const QUrl& url);
    // The application asked for url: loadUrl, or reload, back or forward (their page's
    // address). Emitted before the engine is asked, which may not get to it while the
    // page's renderer does not answer.
    void loadRequested(const QUrl& url);
    // The page's renderer process ended (rendererEnd() says how).
    void rendererEnded();
};

// What createView gives: the widget to place (owned by the given parent) and its controller.
struct CreatedWebView {
    QWidget* widget = nullptr;
    WebViewController* controller = nullptr;
    // Set when the view is a kept-alive one handed back with its running page.
    bool reused = false;
};

// The engine's view factory, published under kWebViewChannel.
class WebViewFactory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The folder for the persistent profile's storage and cache. Takes effect when the first
    // view is made; by default the application-data folder under XDG_DATA_HOME.
    virtual void setProfileDirectory(const QString& folder) = 0;
    virtual QString profileDirectory() const = 0;
    // False when the profile folder was locked by another process and views fell back to an
    // off-the-record profile. Meaningful once a view was made.
    virtual bool isProfilePersistent() const = 0;

    // Makes a view in parent that loads request. While keepAlive lives, a later call with the
    // same token moves the same view, page still running, into its new parent instead (the
    // request is then not loaded again). A view without a token goes with its widget.
    virtual CreatedWebView createView(QWidget* parent, const WebViewKeepAlive& keepAlive,
                                      const WebViewRequest& request,
                                      const WebViewSettings& settings) = 0;
    // Stops keeping the token's view: it goes with its widget, or now when none shows it.
    // Releasing the last copy of the token does the same.
    virtual void disposeKeepAlive(const WebViewKeepAlive& keepAlive) = 0;
    virtual bool isKeptAlive(const WebViewKeepAlive& keepAlive) const = 0;

    // A header sent with every request of the persistent profile's views (sub-resources
    // included); an empty value stops sending it. Private views never send it.
    virtual void setProfileRequestHeader(const QByteArray& name, const QByteArray& value) = 0;
    // Ends the private session: the cookies, storage and cache of the private views made so
    // far go with their off-the-record profile once those views are gone, and the next private
    // view starts with a fresh one.
    virtual void endPrivateSession() = 0;

    // Opens the persistent profile and makes one view with the default settings that loads
    // about:blank, shown behind parking's other children when parking's window is composed
    // through the GPU, else in a window of its own outside the screen (as large as parking),
    // so that its renderer runs before a page is asked for. The next createView of
    // a new view with those settings takes it: it loads the request there, and the blank page
    // is not in its history. While one is ready, it at most moves behind the newer parking.
    virtual void prepareView(QWidget* parking) { Q_UNUSED(parking); }
    // While full, the prepared view waiting behind its parking is shown with the parking's
    // whole size (the user is typing the address it will load); otherwise it is hidden. Shown
    // and sized in the tab only after Return, it would draw its blank page again for its new
    // place on the UI thread that the page's first requests need.
    virtual void fitPreparedView(bool full) { Q_UNUSED(full); }
    // Whether a prepared view is waiting to be taken.
    virtual bool hasPreparedView() const { return false; }
    // Keeps window from redrawing until the next page request of the persistent profile has
    // been handed to the network, or for maxMs at most. The engine hands every request over
    // on the UI thread, and a redraw of the window in between holds the page's request back.
    virtual void holdWindowUntilNextRequest(QWidget* window, int maxMs) {
        Q_UNUSED(window);
        Q_UNUSED(maxMs);
    }
};

}  // namespace zoda::plugins
