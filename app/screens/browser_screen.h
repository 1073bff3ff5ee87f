#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/tab_model.h"
#include "app/providers/tab_change.h"
#include "app/widgets/url_bar.h"
#include "app/widgets/web_view_stack.h"

class QStackedLayout;
class QStackedWidget;
class QVBoxLayout;

namespace zoda {

class BrowserProvider;
class TabBarWidget;
class BottomBar;
class BackgroundLoadScheduler;
class WorkspaceDrawer;

// The main screen of the browser (route "/browser"): the URL bar over the tab area, which is
// either the single view (every tab of every workspace alive, only the current one shown) or
// the split view, with the draggable AI button over it. It turns a URL-bar request into a
// load of the current tab, keeps each tab's view in a cache and answers the back request.
// The tab bar sits above the URL bar and the bottom bar below the tab area; the bottom bar's
// menu button opens the workspace drawer over the screen.
class BrowserScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 navigationIntervalMs = 500;
    static constexpr int aiButtonSize = 56;

    explicit BrowserScreen(QWidget* parent = nullptr);
    ~BrowserScreen() override;

    // The road of a request from the URL bar or a home view's link.
    void _navigateToUrl(const QString& input);
    // A back request, as the navigator hands it to the screen (it refuses to be popped).
    QCoro::Task<> onBackRequest();

    // The AI button shows for a signed-in user on a page that is neither blank nor an exam page.
    static bool shouldShowAiButton(const std::optional<TabModel>& currentTab, bool isSignedIn);
    // The button's distances from the right and bottom edges after a drag by delta, kept
    // within 8 .. window width - 72 and 8 .. window height - 200.
    static QPointF draggedAiButtonOffset(const QPointF& offset, const QPointF& delta,
                                         const QSize& window);
    static QPointF initialAiButtonOffset() { return QPointF(16, 140); }

    // What the screen shows, for the parts that read it.
    UrlBar* urlBar() const { return urlBar_; }
    // The view cached for the tab: its home view or its WebViewStack.
    QWidget* cachedView(const QString& tabId) const;
    int cachedViewCount() const { return int(webViewCache_.size()); }
    // How many times the screen has been built so far.
    int buildCount() const { return builds_; }
    bool isBuildScheduled() const { return buildScheduled_; }
    // The single view's visible view; nullptr while the split view or the loading view shows.
    QWidget* visibleTabView() const;
    bool isSplitViewShown() const;
    QWidget* primaryPaneView() const { return primaryContent_; }
    WebViewStack* secondaryView() const { return secondaryView_; }
    QWidget* splitHandle() const { return handle_; }
    QWidget* aiButton() const { return aiButton_; }
    QPointF aiButtonOffset() const { return aiButtonOffset_; }
    bool isBookmarked() const { return isBookmarked_; }
    QWidget* tabBarPlace() const { return tabBarPlace_; }
    QWidget* bottomBarPlace() const { return bottomBarPlace_; }
    TabBarWidget* tabBar() const { return tabBar_; }
    BottomBar* bottomBar() const { return bottomBar_; }
    // The open drawer, or nullptr.
    WorkspaceDrawer* drawer() const;
    void openDrawer();
    void closeDrawer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct CachedView {
        QPointer<QWidget> widget;
        bool isHome = false;
        // Built by the single view under the tab's key; the split view builds without one.
        bool hasTabKey = false;
    };

    QCoro::Task<> _initializeBrowser();
    // Replaces the start-up spinner with message, for a start that cannot go on.
    void _showStartFailure(const QString& message);
    QCoro::Task<> _checkBookmark();
    QString currentStarPage() const;
    void focusCurrentPage();
    QCoro::Task<> _bookmarkCurrentPage();
    // Builds on the next turn of the event loop, once for any number of changes.
    void scheduleBuild();
    void build();
    // One tab's change: the parts that show that tab take it alone, unless it changes what
    // the screen is made of.
    void onTabChanged(const QString& tabId, TabChanges changes);
    bool needsBuildFor(const QString& tabId, TabChanges changes) const;
    // What the URL bar does for the screen, given once.
    UrlBar::Inputs barActions();
    // The URL bar shows the current tab.
    void showBar();
    void _buildSingleWebView();
    void _buildSplitScreen();
    void _buildDraggableAiButton();
    void _showExitConfirmationDialog();
    void _showQuickSummarize();

    QWidget* buildHomeView(std::function<void(const QString& url)> onNavigate);
    WebViewStack* buildTabStack(const TabModel& tab, bool withLoadStop, QWidget* parent);
    // Builds the single view's web view for tab, loading url, and shows it.
    void showNewTabStack(TabModel tab, const QString& url);
    // Puts widget back among the single view's pages when another pane holds it.
    void returnToSingleView(QWidget* widget);
    void dropCachedView(const QString& tabId);
    // Whether the page of a tab not shown may start loading now (background_).
    bool mayStartBackgroundView();
    // Lets the other tabs' pages in once the shown one has come in.
    void holdBackgroundUntilLoaded(WebViewStack* shown);
    void placeInPrimaryPane(QWidget* widget);
    void layoutDrawer();
    void placeSecondary(QWidget* widget);
    bool isSignedIn() const;
    void positionAiButton();

    QPointer<BrowserProvider> browser_;
    QHash<QString, CachedView> webViewCache_;
    QHash<QString, QString> tabKeys_;
    QDateTime lastNavigationAt_;
    QPointF aiButtonOffset_ = initialAiButtonOffset();
    bool initialized_ = false;
    bool isBookmarked_ = false;
    // The page whose bookmark state the star shows (workspace, tab and URL), and the latest
    // question about it: an older answer that comes late is dropped.
    QString starPage_;
    quint64 starQuestion_ = 0;
    // Set by a submit in the URL bar: the page takes the keyboard once it is built.
    bool focusPageNext_ = false;
    bool buildScheduled_ = false;
    // Set by a build that left pages of tabs not shown for later: a load that ends may let
    // them in.
    bool backgroundWaiting_ = false;
    int builds_ = 0;

    QVBoxLayout* column_;
    QWidget* tabBarPlace_;
    UrlBar* urlBar_;
    QWidget* tabArea_;
    QStackedLayout* areaLayout_;
    QStackedWidget* singleView_;
    QWidget* loadingView_;
    QWidget* splitView_;
    QVBoxLayout* splitLayout_;
    QWidget* primaryPane_;
    QVBoxLayout* primaryLayout_;
    QPointer<QWidget> primaryContent_;
    QPointer<QWidget> primaryHome_;
    QWidget* handle_;
    QWidget* secondaryPane_;
    QVBoxLayout* secondaryLayout_;
    QLabel* secondaryStrip_;
    QPointer<QWidget> secondaryHome_;
    QPointer<WebViewStack> secondaryView_;
    QString secondaryViewTabId_;
    QWidget* bottomBarPlace_;
    TabBarWidget* tabBar_ = nullptr;
    BottomBar* bottomBar_ = nullptr;
    QPointer<WorkspaceDrawer> drawer_;
    QPointer<QWidget> drawerBarrier_;
    QLabel* aiButton_;
    // When the pages of the tabs not shown come in.
    BackgroundLoadScheduler* background_;

    // Drags of the split handle and the AI button.
    QPointF lastDragPos_;
    QPointF pressPos_;
    bool aiDragging_ = false;
};

}  // namespace zoda
