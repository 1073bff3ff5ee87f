#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace zoda {

class BrowserProvider;
class TabOverviewCard;

// The tab overview sheet: the number of tabs of the current workspace, "Add to Workspace" (for
// a signed-in user, outside "General", on a page), "New Tab", and a two-column grid of the
// tabs. A card selects its tab and closes the sheet; its cross closes the tab. The sheet
// follows the browser state while it is open, so a closed tab's card goes at once.
class TabsOverviewSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int gridHeight = 200;
    static constexpr int gridSpacing = 8;
    static constexpr int columns = 2;

    // onAddToWorkspace runs after the sheet has closed for "Add to Workspace".
    TabsOverviewSheet(BrowserProvider* browser, bool signedIn,
                      std::function<void()> onAddToWorkspace, QWidget* parent = nullptr);

    QLabel* countLabel() const { return count_; }
    QToolButton* addToWorkspaceButton() const { return addToWorkspace_; }
    QToolButton* newTabButton() const { return newTab_; }
    QScrollArea* gridArea() const { return scroll_; }
    // The cards in tab order, as the sheet shows them now.
    QList<TabOverviewCard*> cards() const { return cards_; }

    // Whether "Add to Workspace" is offered for this state and user.
    static bool offersAddToWorkspace(const BrowserProvider& browser, bool signedIn);

private:
    void rebuild();
    void select(const QString& tabId);
    void close(const QString& tabId);
    // The tab's position in the current workspace now; -1 when it has gone.
    int indexOf(const QString& tabId) const;

    QPointer<BrowserProvider> browser_;
    bool signedIn_;
    std::function<void()> onAddToWorkspace_;
    QLabel* count_ = nullptr;
    QToolButton* addToWorkspace_ = nullptr;
    QToolButton* newTab_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QList<TabOverviewCard*> cards_;
    bool closing_ = false;
};

}  // namespace zoda
