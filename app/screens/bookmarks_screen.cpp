/*
 * Shows the bookmark rows read from the browser provider as a list of tappable cards and reloads
 * them after each add or delete. The constructor builds the app bar with its add button and a
 * ListScreenBody, then starts _loadBookmarks without waiting. That coroutine stores the rows and
 * calls rebuild, which switches the body between its loading, empty and list views and recreates
 * every card from rows_. Tapping a card sends the current tab to its URL and pops the screen; a
 * card's delete button removes that row and loads the list again. Each provider call returns at
 * once when browser_ is null.
 */
#include "bookmarks_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/models/url_domain.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/list_screen_body.h"
#include "app/widgets/screen_app_bar.h"
#include "app/widgets/scrolling_list.h"
#include "app/widgets/tap_card.h"

namespace zoda {

namespace {

// Draws one glyph of the icon font: the icon name becomes its code point and text, and the colour
// goes into a style sheet with its alpha (HexArgb) and a transparent background so the card shows
// through.
QLabel* iconLabel(const char16_t* name, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(icons::iconText(icons::codePoint(name)), parent);
    label->setFont(icons::iconFont(size));
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

}  // namespace

BookmarksScreen::BookmarksScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BookmarksScreen"));
    // Read once into a QPointer: once the provider is gone, each coroutine below returns at its
    // first check instead of calling it.
    browser_ = AppScope::read<BrowserProvider>();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("bookmark"), ZODATheme::gold,
                                 QStringLiteral("Bookmarks"), this);
    add_ = bar->addAction(QStringLiteral("add"), ZODATheme::primaryText,
                          QStringLiteral("Add Current Page"));
    add_->setObjectName(QStringLiteral("addCurrentPage"));
    // The task runs on its own; the click handler does not wait for the provider's answer.
    connect(add_, &QToolButton::clicked, this, [this] { startWithoutWaiting(addCurrentPage()); });
    column->addWidget(bar);

    body_ = new ListScreenBody(
        QStringLiteral("bookmark_border"), QStringLiteral("No Bookmarks Yet"),
        QStringLiteral("Save your favorite pages to access them quickly"), 16, 12, this);
    column->addWidget(body_, 1);

    // loading_ starts true, so until this load finishes isLoading() reports true and no cards
    // exist.
    startWithoutWaiting(_loadBookmarks());
}

QString BookmarksScreen::_extractDomain(const QString& url) {
    return domainOf(url);
}

QCoro::Task<> BookmarksScreen::_loadBookmarks() {
    if (!browser_) co_return;
    // rows_ is replaced only after the await, so the old cards stay on screen until the new rows
    // have arrived.
    sql::Rows rows = co_await browser_->getBookmarks();
    rows_ = std::move(rows);
    loading_ = false;
    rebuild();
    // Emitted after rebuild, so a listener already finds the cards (or the empty view) in place.
    emit bookmarksLoaded();
}

QCoro::Task<> BookmarksScreen::_deleteBookmark(qint64 id, QString url) {
    if (!browser_) co_return;
    co_await browser_->deleteBookmark(id, url);
    // The list is read again instead of the row being removed locally, so rows_ always matches
    // what the provider holds.
    co_await _loadBookmarks();
}

QCoro::Task<> BookmarksScreen::addCurrentPage() {
    if (!browser_) co_return;
    const bool added = co_await browser_->addBookmark();
    // The screen may have been left while the provider worked; a hidden screen shows no snack bar
    // and does not reload.
    if (!isVisible()) co_return;
    SnackBar bar;
    bar.durationMs = 4000;
    if (added) {
        bar.text = QStringLiteral("Page added to bookmarks");
        bar.backgroundColor = ZODATheme::secondaryBlue;
        showSnackBar(this, std::move(bar));
        // Only a successful add reloads the list; a failed one leaves it as it is.
        startWithoutWaiting(_loadBookmarks());
    } else {
        bar.text = QStringLiteral("Could not add bookmark");
        bar.backgroundColor = ZODATheme::errorRed;
        showSnackBar(this, std::move(bar));
    }
}

void BookmarksScreen::openRow(const sql::Row& row) {
    // The navigation is started first and the screen pops either way, so a tap without a provider
    // still closes the screen.
    if (browser_)
        startWithoutWaiting(browser_->navigateTo(row.value(QStringLiteral("url")).toString()));
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
}

void BookmarksScreen::rebuild() {
    // While loading, only the loading view shows and the cards already built are kept.
    if (loading_) {
        body_->setCurrentWidget(body_->loadingView());
        return;
    }
    // Hidden now so they vanish at once, deleted later so any event still being delivered to a
    // card or its button finds it alive.
    for (TapCard* card : std::as_const(cards_)) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    if (rows_.isEmpty()) {
        body_->setCurrentWidget(body_->emptyView());
        return;
    }
    // One card per row, in the order of rows_, which is the order cards() reports.
    for (const sql::Row& row : std::as_const(rows_)) {
        auto* card = new TapCard(body_->list()->content());
        card->setObjectName(QStringLiteral("bookmarkCard"));
        ZODATheme::setRole(card, ThemeRole::card);
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(16, 12, 8, 12);
        line->setSpacing(12);
        line->addWidget(iconLabel(u"bookmark", ZODATheme::gold, 24, card));

        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        const QVariant title = row.value(QStringLiteral("title"));
        auto* titleLabel =
            new ElidedLabel(title.isNull() ? QStringLiteral("Untitled") : title.toString(), card);
        titleLabel->setObjectName(QStringLiteral("title"));
        ZODATheme::setTextStyle(titleLabel, TextStyleName::titleMedium);
        texts->addWidget(titleLabel);
        const QString url = row.value(QStringLiteral("url")).toString();
        auto* domain = new ElidedLabel(_extractDomain(url), card);
        domain->setObjectName(QStringLiteral("domain"));
        domain->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
        texts->addWidget(domain);
        line->addLayout(texts, 1);

        auto* remove = new QPushButton(card);
        remove->setObjectName(QStringLiteral("delete"));
        remove->setFlat(true);
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setIcon(icons::icon(icons::codePoint(u"delete"), ZODATheme::errorRed, 22));
        remove->setIconSize(QSize(22, 22));
        remove->setCursor(Qt::PointingHandCursor);
        line->addWidget(remove);

        // Captured as QVariants and checked at click time: a row with a null or missing id or url
        // gets a button that does nothing.
        const QVariant id = row.value(QStringLiteral("id"));
        const QVariant urlValue = row.value(QStringLiteral("url"));
        connect(remove, &QPushButton::clicked, this, [this, id, urlValue] {
            if (id.isNull() || !id.isValid() || urlValue.isNull() || !urlValue.isValid()) return;
            startWithoutWaiting(_deleteBookmark(id.toLongLong(), urlValue.toString()));
        });
        // The row is captured by value, so the card opens the row it was built from even after
        // rows_ has been replaced.
        connect(card, &TapCard::tapped, this, [this, row] { openRow(row); });
        // Index cards_.size() puts each new card right after the ones before it (the third card
        // goes at index 2), ahead of anything the column holds past the cards.
        body_->list()->column()->insertWidget(int(cards_.size()), card);
        cards_.append(card);
    }
    body_->setCurrentWidget(body_->list());
}

EmptyStateView* BookmarksScreen::emptyView() const {
    return body_->emptyView();
}

}  // namespace zoda
