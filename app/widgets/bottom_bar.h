#pragma once

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/models/workspace_model.h"
#include "app/services/auth_service.h"

namespace zoda {

class BrowserProvider;
class OverlayRoute;
class ZODAIconButton;

// The browser screen's bottom bar: seven entries spread evenly, left to right: the workspace
// drawer, back, forward, the split view, saving the page for offline reading, the AI screen and
// the tab overview. It follows the browser state and the signed-in user by itself: every
// change notification of BrowserProvider or AuthProvider updates the entries.
//
// The screen places it last in its column, below the tab area, and leaves it out in exam mode.
// It opens the drawer through drawerRequested(); its dialogs and sheets are drawn in the
// window's overlay host, and the routes "/ai" and "/auth" are pushed on its navigator.
class BottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr QColor splitActiveColor = QColor(0x1A, 0x3A, 0x8F);
    static constexpr int aiTileSize = 40;
    static constexpr int aiTileRadius = 10;

    explicit BottomBar(BrowserProvider* browser, QWidget* parent = nullptr);

    // The signed-in user; none for a guest. Read from the authentication service at the start
    // and after every change of AuthProvider; setting it changes it until the next change.
    void setUser(std::optional<AuthUser> user);
    const std::optional<AuthUser>& user() const { return user_; }
    bool isSignedIn() const { return user_.has_value(); }

    ZODAIconButton* drawerButton() const { return drawer_; }
    ZODAIconButton* backButton() const { return back_; }
    ZODAIconButton* forwardButton() const { return forward_; }
    ZODAIconButton* splitButton() const { return split_; }
    ZODAIconButton* saveButton() const { return save_; }
    QAbstractButton* aiButton() const { return ai_; }
    ZODAIconButton* tabsButton() const { return tabs_; }

    // The dialogs and sheets of the bar. Each gives its route, or nullptr without a window.
    OverlayRoute* _showTabsOverview();
    OverlayRoute* _showAddToWorkspaceDialog();
    OverlayRoute* _showSplitSelectionDialog();
    OverlayRoute* _showMergeDialog();
    OverlayRoute* _showAuthRequiredDialog();

signals:
    // The "Workspaces" entry: the screen opens its drawer.
    void drawerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Brings every entry up to the browser state and the user.
    void _buildBottomNavigation();
    void onSplitTapped();
    void onSaveTapped();
    void openRoute(const QString& name);
    QCoro::Task<> savePage();
    QCoro::Task<> addToWorkspace(WorkspaceModel workspace);

    QPointer<BrowserProvider> browser_;
    std::optional<AuthUser> user_;
    ZODAIconButton* drawer_ = nullptr;
    ZODAIconButton* back_ = nullptr;
    ZODAIconButton* forward_ = nullptr;
    ZODAIconButton* split_ = nullptr;
    ZODAIconButton* save_ = nullptr;
    QAbstractButton* ai_ = nullptr;
    ZODAIconButton* tabs_ = nullptr;
};

}  // namespace zoda
