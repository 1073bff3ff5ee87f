#pragma once

#include <QList>
#include <functional>

#include "app/models/workspace_model.h"
#include "app/platform/alert_dialog.h"

class QLabel;

namespace zoda {

class BrowserProvider;
class ChoiceTile;

// "Add to Workspace": asks in which of the user's workspaces the current page is saved. A
// choice closes the dialog and hands the workspace to onChosen, which stores the page.
class AddToWorkspaceDialog : public AlertDialog {
    Q_OBJECT
public:
    using OnChosen = std::function<void(const WorkspaceModel&)>;

    AddToWorkspaceDialog(const BrowserProvider& browser, OnChosen onChosen,
                         QWidget* parent = nullptr);

    QLabel* promptLabel() const { return prompt_; }
    // One per workspace, in the stored order.
    QList<ChoiceTile*> entries() const { return entries_; }

    // Save "title" to:  ("this page" without a current tab).
    static QString promptText(const BrowserProvider& browser);

private:
    void choose(const WorkspaceModel& workspace);

    OnChosen onChosen_;
    QLabel* prompt_ = nullptr;
    QList<ChoiceTile*> entries_;
    bool done_ = false;
};

}  // namespace zoda
