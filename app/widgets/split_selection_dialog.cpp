#include "split_selection_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QUuid>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "choice_tile.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

constexpr int kListMaxHeight = 320;

}  // namespace

SplitSelectionDialog::SplitSelectionDialog(BrowserProvider* browser, QWidget* parent)
    : AlertDialog(parent), browser_(browser) {
    setObjectName(QStringLiteral("splitSelectionDialog"));
    setMinimumWidth(340);
    setTitle(QStringLiteral("Select Tab for Split View"));

    const std::optional<TabModel> current = browser->currentTab();
    const char32_t globe = icons::codePoint(u"language");
    for (const TabModel& tab : browser->tabs()) {
        if (current && tab.id == current->id) continue;
        auto* entry = new ChoiceTile(ChoiceTile::iconLabel(globe, ZODATheme::secondaryText),
                                     tab.displayTitle(), tab.domain());
        entry->setProperty("tabId", tab.id);
        const QString id = tab.id;
        connect(entry, &ChoiceTile::chosen, this, [this, id] { choose(id); });
        entries_ << entry;
    }
    setContent(choiceList(entries_, kListMaxHeight));

    newSearchTab_ = addAction(QStringLiteral("New Google Tab"), QVariant());
    newSearchTab_->setObjectName(QStringLiteral("newGoogleTab"));
    newSearchTab_->setIcon(icons::icon(icons::codePoint(u"add"), ZODATheme::gold, 18));
    // The action above has closed the dialog by now.
    connect(newSearchTab_, &QPushButton::clicked, this, [this] {
        if (done_) return;
        done_ = true;
        if (browser_) browser_->toggleSplitScreen(newSearchTab());
    });
}

TabModel SplitSelectionDialog::newSearchTab() {
    return TabModel(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Google"),
                    settings::value("ZODA_SEARCH_URL"));
}

void SplitSelectionDialog::choose(const QString& tabId) {
    // A second tap during the exit animation does nothing.
    if (done_) return;
    done_ = true;
    closeOverlay(this);
    if (!browser_) return;
    // The tab as it is now: its title or view may have changed while the dialog was open,
    // and a tab closed meanwhile is not brought back.
    for (const TabModel& tab : browser_->tabs()) {
        if (tab.id == tabId) {
            browser_->toggleSplitScreen(tab);
            return;
        }
    }
}

}  // namespace zoda
