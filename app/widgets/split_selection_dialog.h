#pragma once

#include <QList>
#include <QPointer>

#include "app/models/tab_model.h"
#include "app/platform/alert_dialog.h"

class QPushButton;

namespace zoda {

class BrowserProvider;
class ChoiceTile;

// "Select Tab for Split View": the current workspace's other tabs, one of which goes into the
// secondary pane, and "New Google Tab", which puts a new search tab there instead. Each choice
// closes the dialog and turns the split view on.
class SplitSelectionDialog : public AlertDialog {
    Q_OBJECT
public:
    explicit SplitSelectionDialog(BrowserProvider* browser, QWidget* parent = nullptr);

    // One per tab of the current workspace except the current one, in tab order.
    QList<ChoiceTile*> entries() const { return entries_; }
    QPushButton* newSearchTabButton() const { return newSearchTab_; }

    // A temporary tab on the web search service's home page, in no tab list: the split view
    // shows it until it is merged into the tab bar or dropped.
    static TabModel newSearchTab();

private:
    void choose(const QString& tabId);

    QPointer<BrowserProvider> browser_;
    QList<ChoiceTile*> entries_;
    QPushButton* newSearchTab_ = nullptr;
    bool done_ = false;
};

}  // namespace zoda
