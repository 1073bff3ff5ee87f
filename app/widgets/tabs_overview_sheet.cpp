/*
 * Shows the tabs from the browser as a scrolling grid of cards under a header with a tab count, an
 * Add to Workspace button and a New Tab button. The constructor builds the header and grid and
 * runs rebuild, which runs again on each change notice from the browser. rebuild keeps the
 * existing cards when the tab ids are the same and in the same order, and otherwise replaces them
 * all. A tap on a card or its close cross reaches select or close with the tab's id, and each
 * looks up the tab's position in the browser's current list. The closing_ flag lets only the first
 * action that closes the sheet take effect.
 */
#include "tabs_overview_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/async.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "screen_parts.h"
#include "tab_overview_card.h"

namespace zoda {

namespace {

// Lays its children out as cards in rows of TabsOverviewSheet::columns, each column half the
// width less the gap, each card as high as its width allows.
class CardGrid : public QWidget {
public:
    explicit CardGrid(QWidget* parent = nullptr) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Cards are built without a parent, so here they are reparented to the grid and shown. Old
    // cards are not deleted here because rebuild handles that. updateGeometry makes the scroll
    // area ask for the grid's new height.
    void setCards(const QList<TabOverviewCard*>& cards) {
        cards_ = cards;
        for (TabOverviewCard* card : cards_) {
            card->setParent(this);
            card->show();
        }
        place();
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The division rounds up. With two columns, 5 cards give (5 + 1) / 2 = 3 rows.
        const int rows =
            int((cards_.size() + TabsOverviewSheet::columns - 1) / TabsOverviewSheet::columns);
        // With no cards the height is zero, which also avoids a negative gap from rows − 1.
        if (rows == 0) return 0;
        return rows * cardHeight(width) + (rows - 1) * TabsOverviewSheet::gridSpacing;
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    // A zero minimum lets the scroll area shrink the grid freely, since the grid scrolls anyway.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        place();
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // A change of reading direction mirrors every cell, so the cards must be placed again.
        if (event->type() == QEvent::LayoutDirectionChange) place();
    }

private:
    static int cardWidth(int width) {
        const int gaps = (TabsOverviewSheet::columns - 1) * TabsOverviewSheet::gridSpacing;
        // The result is clamped at zero for widths narrower than the gaps between columns.
        return qMax(0, (width - gaps) / TabsOverviewSheet::columns);
    }
    static int cardHeight(int width) {
        return qRound(cardWidth(width) / TabOverviewCard::aspectRatio);
    }

    void place() {
        const int w = cardWidth(width());
        const int h = cardHeight(width());
        for (qsizetype i = 0; i < cards_.size(); ++i) {
            const int row = int(i / TabsOverviewSheet::columns);
            const int col = int(i % TabsOverviewSheet::columns);
            // The first tab stands where the reading direction starts.
            const QRect cell(col * (w + TabsOverviewSheet::gridSpacing),
                             row * (h + TabsOverviewSheet::gridSpacing), w, h);
            // visualRect mirrors the cell inside rect() under right-to-left layout, so column 0
            // lands at the right edge.
            cards_[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), cell));
        }
    }

    QList<TabOverviewCard*> cards_;
};

QToolButton* headerButton(const char16_t* icon, const QString& tooltip, const QString& name,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icons::codePoint(icon), ZODATheme::primaryText, 22));
    button->setIconSize(QSize(22, 22));
    return button;
}

}  // namespace

TabsOverviewSheet::TabsOverviewSheet(BrowserProvider* browser, bool signedIn,
                                     std::function<void()> onAddToWorkspace, QWidget* parent)
    : QWidget(parent),
      browser_(browser),
      signedIn_(signedIn),
      onAddToWorkspace_(std::move(onAddToWorkspace)) {
    setObjectName(QStringLiteral("tabsOverviewSheet"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 24);
    column->setSpacing(16);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    const ThemeData theme = ZODATheme::darkTheme();
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("tabsOverviewCount"));
    count_->setTextFormat(Qt::PlainText);
    count_->setFont(theme.textTheme.titleLarge.font());
    count_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(theme.textTheme.titleLarge.color.name(QColor::HexArgb)));
    alignToReadingSide(count_);
    header->addWidget(count_, 1);

    addToWorkspace_ = headerButton(u"library_add", QStringLiteral("Add to Workspace"),
                                   QStringLiteral("addToWorkspace"), this);
    // Closing the overlay comes before the callback, and closing_ stops a second click or a card
    // tap from acting after this one.
    connect(addToWorkspace_, &QToolButton::clicked, this, [this] {
        if (closing_) return;
        closing_ = true;
        closeOverlay(this);
        if (onAddToWorkspace_) onAddToWorkspace_();
    });
    header->addWidget(addToWorkspace_);

    newTab_ = headerButton(u"add", QStringLiteral("New Tab"), QStringLiteral("newTab"), this);
    connect(newTab_, &QToolButton::clicked, this, [this] {
        if (closing_) return;
        closing_ = true;
        if (browser_) browser_->createNewTab(std::nullopt, true);
        closeOverlay(this);
    });
    header->addWidget(newTab_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("tabsOverviewGrid"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list stands on the dialog's or sheet's surface.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget {"
                       " background: transparent; }"));
    // The height is fixed, so many tabs scroll inside it vertically. The horizontal bar is off
    // because the grid's width follows the viewport.
    scroll_->setFixedHeight(gridHeight);
    // The grid has no parent here; setWidget gives it to the scroll area.
    grid_ = new CardGrid();
    scroll_->setWidget(grid_);
    // Without autofill the viewport stays transparent, matching the style rule above.
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);

    // Open while tabs change (a cross, a page's title): the sheet shows the state as it is.
    if (browser_) connect(browser_, &ChangeNotifier::changed, this, &TabsOverviewSheet::rebuild);
    rebuild();
}

bool TabsOverviewSheet::offersAddToWorkspace(const BrowserProvider& browser, bool signedIn) {
    // Add to Workspace is never offered to a signed-out user, in the workspace named General, or
    // when the current tab is missing or blank.
    if (!signedIn || browser.currentWorkspace().name == QStringLiteral("General")) return false;
    const std::optional<TabModel> tab = browser.currentTab();
    return tab && !tab->isBlank();
}

void TabsOverviewSheet::rebuild() {
    if (!browser_) return;
    const QList<TabModel> tabs = browser_->tabs();
    count_->setText(QString::number(tabs.size()) + QStringLiteral(" Tabs"));
    // The button's visibility is checked on every rebuild because the current tab or workspace can
    // change while the sheet is open.
    addToWorkspace_->setVisible(offersAddToWorkspace(*browser_, signedIn_));

    const std::optional<TabModel> current = browser_->currentTab();
    // The same tabs in the same order (a title or a load changed): the cards stay and show the
    // news, so a tap that is under way on one of them is not lost.
    bool sameTabs = tabs.size() == cards_.size();
    // Tabs and cards are compared by id at each position, so a reorder, an added tab or a removed
    // tab all count as different.
    for (qsizetype i = 0; sameTabs && i < tabs.size(); ++i)
        sameTabs = cards_[i]->tabId() == tabs[i].id;
    if (sameTabs) {
        for (qsizetype i = 0; i < tabs.size(); ++i)
            cards_[i]->setTab(tabs[i], current && current->id == tabs[i].id);
        return;
    }

    // The old cards may be the ones whose tap or cross led here: they go once that is over.
    for (TabOverviewCard* card : std::as_const(cards_)) {
        // Hiding takes the card off screen at once, while deleteLater waits until the signal that
        // may have led here has returned.
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    for (const TabModel& tab : tabs) {
        auto* card = new TabOverviewCard(tab, current && current->id == tab.id);
        // Each card captures its tab's id rather than its index, and select and close turn the id
        // back into a position when they run.
        const QString id = tab.id;
        connect(card, &TabOverviewCard::tapped, this, [this, id] { select(id); });
        connect(card, &TabOverviewCard::closeRequested, this, [this, id] { close(id); });
        cards_ << card;
    }
    // grid_ is always the CardGrid created in the constructor, which makes this cast valid.
    static_cast<CardGrid*>(grid_)->setCards(cards_);
}

int TabsOverviewSheet::indexOf(const QString& tabId) const {
    if (!browser_) return -1;
    // The tab list is read fresh on every call, so the position reflects any closes or moves since
    // the cards were built.
    const QList<TabModel> tabs = browser_->tabs();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == tabId) return int(i);
    return -1;
}

void TabsOverviewSheet::select(const QString& tabId) {
    if (closing_) return;
    closing_ = true;
    // By the tab's place now: a tab closed or moved since the card was built is not mixed up
    // with another.
    const int index = indexOf(tabId);
    // When the tab is gone nothing is switched, but the overlay still closes.
    if (index >= 0) browser_->switchToTab(index);
    closeOverlay(this);
}

void TabsOverviewSheet::close(const QString& tabId) {
    // close leaves closing_ unset so the sheet stays open. When the browser then reports a change,
    // rebuild removes the card.
    const int index = indexOf(tabId);
    if (index >= 0) startWithoutWaiting(browser_->closeTab(index));
}

}  // namespace zoda
