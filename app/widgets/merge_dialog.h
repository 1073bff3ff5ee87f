#pragma once

#include <QPointer>

#include "app/platform/alert_dialog.h"

namespace zoda {

class BrowserProvider;
class ChoiceTile;

// "Keep which tab?": ends the split view keeping the top/left pane's tab, or the bottom/right
// pane's tab, which then becomes the current tab. It has no button; dismissing it keeps the
// split view as it is.
class MergeDialog : public AlertDialog {
    Q_OBJECT
public:
    explicit MergeDialog(BrowserProvider* browser, QWidget* parent = nullptr);

    ChoiceTile* keepPrimaryEntry() const { return keepPrimary_; }
    // nullptr without a secondary tab.
    ChoiceTile* keepSecondaryEntry() const { return keepSecondary_; }

private:
    void merge(bool keepPrimaryOnly);

    QPointer<BrowserProvider> browser_;
    ChoiceTile* keepPrimary_ = nullptr;
    ChoiceTile* keepSecondary_ = nullptr;
    bool done_ = false;
};

}  // namespace zoda
