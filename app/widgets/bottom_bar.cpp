/*
 * Builds and drives the bottom bar: seven entries in one row, each followed by a stretch, wired to
 * BrowserProvider actions, overlay dialogs and navigator routes. _buildBottomNavigation is the
 * single refresh path. It runs at construction, on each BrowserProvider change and, through
 * setUser, on each AuthProvider change. It rewrites the back and forward actions, the split icon,
 * the save tooltip and the tab count. Saving and adding to a workspace run as coroutines started
 * without waiting, which report through a snack bar, and dialog callbacks reach the bar through
 * QPointer.
 */
#include "bottom_bar.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "add_to_workspace_dialog.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "auth_required_dialog.h"
#include "merge_dialog.h"
#include "split_selection_dialog.h"
#include "tabs_overview_sheet.h"
#include "zoda_icon_button.h"

namespace zoda {

namespace {

// The colour of the one-pixel line that paintEvent draws along the top edge.
constexpr QColor kTopBorder = argbColor(0x1AFFFFFF);

// The AI entry: a small rounded tile with the brand gradient and the graduation cap.
class AiTile : public QAbstractButton {
public:
    explicit AiTile(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("aiTile"));
        setAccessibleName(QStringLiteral("AI"));
        setCursor(Qt::PointingHandCursor);
        // Tab focus only, so a mouse click does not move focus onto the tile.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(BottomBar::aiTileSize, BottomBar::aiTileSize);
    }
    QSize sizeHint() const override { return QSize(BottomBar::aiTileSize, BottomBar::aiTileSize); }

protected:
    // Fills a rounded rect with a left-to-right gradient from brandNavy to aiGradientEnd, then
    // centres the cap emoji over it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, ZODATheme::brandNavy);
        gradient.setColorAt(1, ZODATheme::aiGradientEnd);
        QPainterPath path;
        path.addRoundedRect(box, BottomBar::aiTileRadius, BottomBar::aiTileRadius);
        painter.fillPath(path, gradient);
        painter.setFont(icons::emojiFont(20));
        painter.setPen(ZODATheme::primaryText);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("🎓"));
    }
};

}  // namespace

BottomBar::BottomBar(BrowserProvider* browser, QWidget* parent)
    : QWidget(parent), browser_(browser) {
    setObjectName(QStringLiteral("bottomBar"));
    // paintEvent fills every pixel, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    keepSnackBarsAbove(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);

    drawer_ = new ZODAIconButton(
        icons::codePoint(u"menu"), QStringLiteral("Workspaces"), [this] { emit drawerRequested(); },
        this);
    // Back and forward start with no tap action; _buildBottomNavigation gives them one when the
    // tab can go that way.
    back_ = new ZODAIconButton(icons::codePoint(u"arrow_back"), QStringLiteral("Back"), {}, this);
    forward_ =
        new ZODAIconButton(icons::codePoint(u"arrow_forward"), QStringLiteral("Forward"), {}, this);
    split_ = new ZODAIconButton(
        icons::codePoint(u"horizontal_split"), QStringLiteral("T-Rex Vision"),
        [this] { onSplitTapped(); }, this);
    split_->setActiveColor(splitActiveColor);
    save_ = new ZODAIconButton(
        icons::codePoint(u"downloading"), QString(), [this] { onSaveTapped(); }, this);
    ai_ = new AiTile(this);
    connect(ai_, &QAbstractButton::clicked, this, [this] { openRoute(QStringLiteral("/ai")); });
    tabs_ = new ZODAIconButton(
        icons::codePoint(u"layers"), QString(), [this] { _showTabsOverview(); }, this);

    drawer_->setObjectName(QStringLiteral("drawerButton"));
    back_->setObjectName(QStringLiteral("backButton"));
    forward_->setObjectName(QStringLiteral("forwardButton"));
    split_->setObjectName(QStringLiteral("splitButton"));
    save_->setObjectName(QStringLiteral("saveButton"));
    tabs_->setObjectName(QStringLiteral("tabsButton"));

    // Spread evenly: equal room before, between and after the entries.
    row->addStretch(1);
    for (QWidget* entry :
         {static_cast<QWidget*>(drawer_), static_cast<QWidget*>(back_),
          static_cast<QWidget*>(forward_), static_cast<QWidget*>(split_),
          static_cast<QWidget*>(save_), static_cast<QWidget*>(ai_), static_cast<QWidget*>(tabs_)}) {
        row->addWidget(entry, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }

    // Without a browser the bar is still built, with back and forward inert, split off and a tab
    // count of 0.
    if (browser_)
        connect(browser_, &ChangeNotifier::changed, this, &BottomBar::_buildBottomNavigation);
    // The tooltips and the save gate change as soon as someone signs in or out.
    user_ = AuthService::instance().currentUser();
    // Connects only when an AuthProvider factory is registered; otherwise user_ keeps the value
    // read here until setUser is called.
    if (AppScope::hasFactory<AuthProvider>()) {
        connect(AppScope::read<AuthProvider>(), &ChangeNotifier::changed, this,
                [this] { setUser(AuthService::instance().currentUser()); });
    }
    // The first pass makes the entries match the state before any change notification arrives.
    _buildBottomNavigation();
}

void BottomBar::setUser(std::optional<AuthUser> user) {
    user_ = std::move(user);
    _buildBottomNavigation();
}

void BottomBar::_buildBottomNavigation() {
    const std::optional<TabModel> tab = browser_ ? browser_->currentTab() : std::nullopt;

    // An entry without an action is inert until the tab reports the history it can follow.
    const bool canGoBack = tab && tab->canGoBack;
    std::function<void()> goBack;
    if (canGoBack) {
        goBack = [this] {
            // browser_ is checked again at tap time, because the QPointer clears if the provider
            // is destroyed after the action was set.
            if (browser_) startWithoutWaiting(browser_->goBack());
        };
    }
    back_->setOnTap(std::move(goBack));
    back_->setActive(canGoBack);

    const bool canGoForward = tab && tab->canGoForward;
    std::function<void()> goForward;
    if (canGoForward) {
        goForward = [this] {
            if (browser_) startWithoutWaiting(browser_->goForward());
        };
    }
    forward_->setOnTap(std::move(goForward));
    forward_->setActive(canGoForward);

    // The icon font has no outlined split-screen symbol: the split symbol marks the split view
    // on, the horizontal split symbol off.
    const bool isSplit = browser_ && browser_->isSplitScreen();
    split_->setIcon(icons::codePoint(isSplit ? u"splitscreen" : u"horizontal_split"));
    split_->setActive(isSplit);

    const QString saveTip =
        isSignedIn() ? QStringLiteral("Fossil Mode") : QStringLiteral("Sign in to save pages");
    save_->setToolTip(saveTip);
    save_->setAccessibleName(saveTip);

    const qsizetype count = browser_ ? browser_->tabs().size() : 0;
    // For example, 3 open tabs give the tooltip "3 tabs".
    const QString tabsTip = QString::number(count) + QStringLiteral(" tabs");
    tabs_->setToolTip(tabsTip);
    tabs_->setAccessibleName(tabsTip);
}

void BottomBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZODATheme::firstSurface);
    painter.fillRect(QRect(0, 0, width(), 1), kTopBorder);
}

// Split on opens the merge dialog; more than one tab opens the split selection; a single tab is
// split at once.
void BottomBar::onSplitTapped() {
    if (!browser_) return;
    if (browser_->isSplitScreen()) {
        _showMergeDialog();
    } else if (browser_->tabs().size() > 1) {
        _showSplitSelectionDialog();
    } else {
        // The only tab stays on top; the other pane gets the temporary search tab.
        browser_->toggleSplitScreen();
    }
}

void BottomBar::onSaveTapped() {
    if (!isSignedIn()) {
        _showAuthRequiredDialog();
        return;
    }
    startWithoutWaiting(savePage());
}

void BottomBar::openRoute(const QString& name) {
    // Navigator::of may find no navigator; the route is then not pushed.
    if (Navigator* navigator = Navigator::of(this)) navigator->pushNamed(name);
}

QCoro::Task<> BottomBar::savePage() {
    const QPointer<BrowserProvider> browser = browser_;
    if (!browser) co_return;
    bool saved = false;
    try {
        // Any exception from the save is caught here and shown as the failure message instead of
        // leaving the coroutine.
        saved = co_await browser->savePageOffline();
    } catch (...) {
        // A save that broke off is a failed save, and is shown as one.
        saved = false;
    }
    SnackBar message;
    if (saved) {
        message.text = QStringLiteral("🦴 Page fossilized for offline reading!");
    } else {
        message.text = QStringLiteral("Failed to save page");
        message.backgroundColor = ZODATheme::errorRed;
    }
    showSnackBar(this, std::move(message));
}

// The workspace is taken by value, so it lives in the coroutine frame across the co_await after
// the dialog that passed it is gone.
QCoro::Task<> BottomBar::addToWorkspace(WorkspaceModel workspace) {
    const QPointer<BrowserProvider> browser = browser_;
    if (!browser) co_return;
    // A store error goes on to the top-level guard; it is not shown as a success.
    const bool added = co_await browser->addToWorkspaceModel(workspace);
    // Nothing was stored (the tab went back to its home view meanwhile): no message.
    if (!added) co_return;
    SnackBar message;
    message.text = QStringLiteral("✅ Added to ") + workspace.name;
    // The snack bar takes the chosen workspace's colour.
    message.backgroundColor = workspace.color;
    showSnackBar(this, std::move(message));
}

// The sheet is built by the factory; isSignedIn is read at that moment, and self guards the
// add-to-workspace callback, which may fire after the bar is destroyed.
OverlayRoute* BottomBar::_showTabsOverview() {
    if (!browser_) return nullptr;
    BottomSheetOptions options;
    options.topCornerRadius = 24;
    const QPointer<BottomBar> self(this);
    return openBottomSheet(
        this,
        [this, self] {
            return new TabsOverviewSheet(browser_, isSignedIn(), [self] {
                if (self) self->_showAddToWorkspaceDialog();
            });
        },
        options);
}

OverlayRoute* BottomBar::_showAddToWorkspaceDialog() {
    if (!browser_) return nullptr;
    const QPointer<BottomBar> self(this);
    // The dialog reads the workspaces when it is built; a choice starts addToWorkspace only if the
    // bar still exists.
    return openDialog(this, [this, self] {
        return new AddToWorkspaceDialog(*browser_, [self](const WorkspaceModel& workspace) {
            if (self) startWithoutWaiting(self->addToWorkspace(workspace));
        });
    });
}

OverlayRoute* BottomBar::_showSplitSelectionDialog() {
    if (!browser_) return nullptr;
    // Like the merge dialog, this opens only with a browser and is given the provider pointer.
    return openDialog(this, [this] { return new SplitSelectionDialog(browser_); });
}

OverlayRoute* BottomBar::_showMergeDialog() {
    if (!browser_) return nullptr;
    return openDialog(this, [this] { return new MergeDialog(browser_); });
}

// Unlike the other dialogs this needs no browser; Create Account pushes "/auth" only if the bar
// still exists.
OverlayRoute* BottomBar::_showAuthRequiredDialog() {
    const QPointer<BottomBar> self(this);
    return openDialog(this, [self] {
        return new AuthRequiredDialog([self] {
            if (self) self->openRoute(QStringLiteral("/auth"));
        });
    });
}

}  // namespace zoda
