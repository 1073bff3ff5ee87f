/*
 * Builds a dialog that ends the split view, offering one tile for the current tab and, only when a
 * secondary tab exists, a second tile for it. Choosing a tile calls merge(), which closes the
 * overlay once and asks the browser provider to merge, keeping the primary tab or the secondary
 * one. The provider is held through a QPointer, so a provider deleted while the dialog is open
 * only makes the choice close the dialog.
 */
#include "merge_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "choice_tile.h"

namespace zoda {

MergeDialog::MergeDialog(BrowserProvider* browser, QWidget* parent)
    : AlertDialog(parent), browser_(browser) {
    setObjectName(QStringLiteral("mergeDialog"));
    setMinimumWidth(340);
    setTitle(QStringLiteral("Keep which tab?"));

    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // The current tab may be absent; the first tile then reads "Primary" instead of a title.
    const std::optional<TabModel> current = browser->currentTab();
    keepPrimary_ =
        new ChoiceTile(ChoiceTile::iconLabel(icons::codePoint(u"looks_one"), ZODATheme::gold),
                       current ? current->displayTitle() : QStringLiteral("Primary"),
                       QStringLiteral("Keep top/left tab"));
    keepPrimary_->setObjectName(QStringLiteral("keepPrimary"));
    // true asks the provider to keep only the top/left tab.
    connect(keepPrimary_, &ChoiceTile::chosen, this, [this] { merge(true); });
    column->addWidget(keepPrimary_);

    // Without a secondary tab no second tile is made, and keepSecondary_ stays nullptr for
    // keepSecondaryEntry().
    if (const std::optional<TabModel>& secondary = browser->secondaryTab()) {
        keepSecondary_ = new ChoiceTile(
            ChoiceTile::iconLabel(icons::codePoint(u"looks_two"), ZODATheme::secondaryBlue),
            secondary->displayTitle(), QStringLiteral("Keep bottom/right tab"));
        keepSecondary_->setObjectName(QStringLiteral("keepSecondary"));
        connect(keepSecondary_, &ChoiceTile::chosen, this, [this] { merge(false); });
        column->addWidget(keepSecondary_);
    }
    setContent(list);
}

void MergeDialog::merge(bool keepPrimaryOnly) {
    // A second tap during the exit animation does nothing.
    if (done_) return;
    // Set before the overlay closes, so any choice that arrives while it is closing returns at the
    // check above.
    done_ = true;
    closeOverlay(this);
    // browser_ turns null once the provider is deleted; the dialog then just closes and nothing is
    // merged.
    if (browser_) browser_->mergeSplitView(keepPrimaryOnly);
}

}  // namespace zoda
