#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "download_gate.h"
#include "webview_channel.h"
#include "webview_host.h"
#include "webview_page.h"

class QWebChannel;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

namespace zoda::plugins {

class JavaScriptBridge;
class OfflineRequestInterceptor;

// One web view (a QWebEngineView with its page) and the application's handle on it. The
// controller owns the view; a host widget only shows it, so a kept-alive view can move between
// hosts with its page running.
class QtWebViewController : public WebViewController {
    Q_OBJECT
public:
    QtWebViewController(QWebEngineProfile* profile, const WebViewSettings& settings,
                        QObject* parent);
    ~QtWebViewController() override;

    QWebEngineView* view() const { return view_; }
    WebViewHost* host() const { return host_; }
    const WebViewSettings& settings() const { return settings_; }

    // Moves the view into host, taking it from its previous host if any.
    void attachTo(WebViewHost* host);
    // Called by a host that goes away: when it holds the view, the view is parked hidden and
    // unhosted() is emitted.
    void detachFrom(WebViewHost* host);

    void load(const WebViewRequest& request);
    // The view was made ahead with about:blank: from the next page on, that blank page is no
    // longer in its history (Back does not lead there).
    void startAfterBlankPage();

    QCoro::Task<QVariant> evaluateJavascript(QString source) override;
    QCoro::Task<QVariant> evaluateJavascriptInWorld(QString source, quint32 world) override;
    QCoro::Task<QByteArray> takeScreenshot(int quality) override;
    bool isOnScreen() const override;
    QCoro::Task<bool> waitUntilOnScreen() override;
    QCoro::Task<QString> getHtml() override;

    QWidget* hostWidget() const override;
    QUrl getUrl() const override;
    QString getTitle() const override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    bool lastLoadShowedNothing() const override { return lastLoadShowedNothing_; }
    bool showsSecurePage() const override;
    void setDocumentReadyScripts(const QUrl& url, const QList<WebViewPageScript>& scripts) override;

    std::optional<WebViewRendererEnd> rendererEnd() const override { return rendererEnd_; }
    void endRenderer() override;

    void closeDialogs() override;
    void goBack() override;
    void goForward() override;
    void loadUrl(const QUrl& url, const QMap<QString, QString>& headers = {}) override;
    void reload() override;
    void stopLoading() override;

    void addJavaScriptHandler(const QString& name, JavaScriptHandler handler) override;
    void removeJavaScriptHandler(const QString& name) override;

    void setNavigationDecider(NavigationDecider decider) override;
    void setNewWindowHandler(NewWindowHandler handler) override;

    // A download the profile reports for this view's page.
    void handleDownload(QWebEngineDownloadRequest* download);

signals:
    void unhosted();
    // The view was shown (again).
    void shownOnScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySettings();
    void installBridge();
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    bool onNavigationRequest(const QUrl& url, QWebEnginePage::NavigationType type,
                             bool isMainFrame);
    WebViewNavigationOrigin originOf(QWebEnginePage::NavigationType type, bool isMainFrame);
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    // A page's request for url, of a scheme no page shows: the user is asked whether its
    // program may open, when byUser and the press that made it asked nothing yet.
    void askToOpenExternally(const QUrl& url, bool byUser);
    // Whether a user's click or key reached the page a moment ago.
    bool hadRecentUserInput() const;
    // Resumes once the page has presented a frame after the call, or after a short wait when
    // it does not answer (a page without the bridge, a renderer that is busy).
    QCoro::Task<> waitForPresentedFrame();

    WebViewSettings settings_;
    QPointer<QWebEngineView> view_;
    QPointer<WebViewPage> page_;
    // Set for a view without network access.
    QPointer<OfflineRequestInterceptor> offline_;
    QWebChannel* channel_;
    JavaScriptBridge* bridge_;
    QPointer<WebViewHost> host_;
    // A view that was never on screen has no frame to grab.
    bool shownOnce_ = false;
    // History entries before this index (the prepared blank page) are not offered for Back;
    // they are dropped once the next page has loaded.
    int historyFloor_ = 0;
    NavigationDecider decider_;
    NewWindowHandler newWindowHandler_;
    // Main-frame navigations the decider cancelled, whose start the engine still announces,
    // and the stops of those that it announced.
    QList<QUrl> cancelledLoads_;
    QList<QUrl> silencedStops_;
    // Whether the running load has put a page of its own in the view yet.
    bool loadCommitted_ = false;
    // Between a load's start and its end.
    bool loadInProgress_ = false;
    bool lastLoadShowedNothing_ = false;
    // The secure page shown: its address, set when its https load went through.
    QUrl securePage_;
    // What setDocumentReadyScripts asked for last, and the engine's scripts made from it.
    QUrl readyUrl_;
    QList<WebViewPageScript> readySources_;
    QList<QWebEngineScript> readyScripts_;
    // Set by the application's own back, forward and reload until the engine asks about
    // the navigation they start.
    bool appHistoryPending_ = false;
    // Since the last press (a click or a key, not its release or repeat) in the page shown;
    // invalid before the first and from each new load on.
    QElapsedTimer sinceUserInput_;
    // How long the page's questions waited for their answers since that press, and since when
    // the one open now waits.
    qint64 answerWaitMs_ = 0;
    QElapsedTimer sinceAnswerWait_;
    // The last press let the page ask for another program once already.
    bool externalLaunchUsed_ = false;
    DownloadGate downloadGate_;
    // How the page's renderer ended; none while one runs.
    std::optional<WebViewRendererEnd> rendererEnd_;
};

}  // namespace zoda::plugins
