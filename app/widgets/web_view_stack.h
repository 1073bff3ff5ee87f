#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/providers/browser_provider.h"
#include "app/widgets/page_request_rules.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

class BrowserProvider;
class LoadProgressLine;
class PageTroubleView;
struct TabUpdate;

// Shows the page of one tab: one web view with a thin progress bar over its top edge. It
// loads the tab's URL with the system's request header, reports the engine's events to the
// browser state, asks the page request rules about new windows and navigations, hands
// downloads to the download manager, runs the load-stop sequence after each finished load and
// carries the browser's side of the exam site contract.
//
// Once the stack is gone, the events of its page (a kept-alive page runs on) do nothing: a
// navigation is then cancelled and a new-window request opens nothing.
class WebViewStack : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The URL of the initial request.
        QString url;
        // The tab the view shows.
        std::optional<QString> tabId;
        // Set for the tab area and the split view's primary pane.
        bool isPrimary = true;
        // The tab's token: the page survives rebuilds and moves of the view.
        std::optional<plugins::WebViewKeepAlive> keepAlive;
        // Called first when the engine has made the view.
        std::function<void(plugins::WebViewController* controller)> onCreated;
        // Called last after each finished load.
        std::function<void(const QString& url, const QString& title)> onLoadStop;
    };

    static inline const QString examEventHandlerName = QStringLiteral("examEvent");
    static inline const QString requestHeaderName = QStringLiteral("X-ZODA-Browser");

    // Makes the view at once through the web view channel; without that channel the stack
    // stays empty.
    explicit WebViewStack(Options options, QWidget* parent = nullptr);
    ~WebViewStack() override;

    plugins::WebViewController* controller() const { return controller_; }
    const std::optional<QString>& tabId() const { return options_.tabId; }
    bool isPrimary() const { return options_.isPrimary; }
    double progress() const { return progress_; }
    bool isLoading() const { return isLoading_; }
    const QString& title() const { return title_; }
    const PageRequestRules& rules() const { return rules_; }
    bool isProgressBarShown() const;

    // Has a blank view made ahead behind parking's content (see WebViewFactory::prepareView),
    // for the next page that a stack asks for; nothing when one is waiting or there is no
    // engine. A view waiting elsewhere in the window moves behind parking.
    static void prepareView(QWidget* parking);
    // See WebViewFactory::fitPreparedView.
    static void fitPreparedView(bool full);

    // What stands over the view when its page ended or does not answer; nullptr until needed.
    PageTroubleView* troubleView() const { return trouble_; }

    // Shows the kept-alive page here again when another widget took it meanwhile (the split
    // view's secondary pane shows the same tab's page while it is open).
    void reattach();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createView();
    void onViewCreated();
    void onLoadStart(const QUrl& url);
    void onUrlChanged(const QUrl& url);
    void onProgressChanged(int value);
    void onTitleChanged(const QString& title);
    void onUpdateVisitedHistory();
    QCoro::Task<> onLoadStop(QUrl url);
    void onDownloadStart(plugins::WebViewDownload* download);
    plugins::WebViewNavigationPolicy onNavigation(const plugins::WebViewNavigationAction& action);
    // Whether the user asked for the page of this main-frame navigation: typed or chosen (the
    // application's loads, but for the first one of a tab that a page opened), or clicked.
    bool askedByUser(const plugins::WebViewNavigationAction& action);
    QVariant onExamEvent(const QVariantList& args);

    void report(const TabUpdate& update);
    // The page is shown here, not in another stack that took the kept-alive page over: only
    // that stack acts on its events.
    bool showsItsPage() const;
    // The view shows the current tab: its tab is the current one, or it has none and is
    // primary.
    bool showsCurrentTab() const;
    // Its tab is the current one.
    bool isCurrentTab() const;
    void updateProgressBar();
    // Sends a view that never showed a page back to the tab's home view.
    void goHome();
    // The page's renderer ended: explained over the view, or, when the user stopped a page
    // that did not answer, the address asked for loads.
    void onRendererEnded();
    void showRendererEnd(const plugins::WebViewRendererEnd& end);
    PageTroubleView* ensureTroubleView();
    // Asks the page for a sign of life when the user asks for an address: without an answer
    // in a few seconds the tab offers to stop it.
    QCoro::Task<> probePage();
    void onNoAnswer();

    Options options_;
    double progress_ = 0;
    bool isLoading_ = true;
    QString title_;
    QPointer<BrowserProvider> browser_;
    BrowserProvider::Services services_;
    PageRequestRules rules_;
    QPointer<QWidget> viewWidget_;
    QPointer<plugins::WebViewController> controller_;
    LoadProgressLine* progressBar_;
    // A view that never showed a page, whose load ended in a download, goes home only after
    // the download reached the manager: going home drops the page the engine reports it for.
    // The load under way failed: the view shows the engine's error page, which is no visit.
    bool loadFailed_ = false;
    // Whether the user asked for: the next load the application starts here, the main-frame
    // navigation under way, and the page shown.
    bool nextAppLoadAsked_ = true;
    bool pendingAsked_ = true;
    bool shownAsked_ = true;
    plugins::WebViewNavigationOrigin pendingOrigin_ = plugins::WebViewNavigationOrigin::application;
    // The navigation under way was the page's, without a user's action.
    bool pendingByPage_ = false;
    // When the last load stopped here (Clock milliseconds); -1 before the first.
    qint64 lastLoadStopMs_ = -1;
    QString lastStoppedPage_;  // without its query
    bool homePending_ = false;
    bool downloadThisLoad_ = false;
    int handingOver_ = 0;
    QTimer homeTimer_;
    PageTroubleView* trouble_ = nullptr;
    // The address of the user's latest request, loaded once a page that did not answer is
    // stopped; the latest probe (older answers are stale); the renderer is being ended here.
    QUrl askedUrl_;
    quint64 probe_ = 0;
    bool endingRenderer_ = false;
    QTimer noAnswerTimer_;
};

}  // namespace zoda
