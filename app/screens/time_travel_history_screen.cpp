/*
 * Loads the user's history once, grouped by date key, through the browser provider, then builds
 * one section per key with a date chip, a visit count and a grid of screenshot cards. Three maps
 * stay in step: grouped_ holds the data, sections_ holds each key's widgets, and entries_ maps
 * each card to its entry. A delete or a clear updates all three, then calls showBody to choose
 * between the loading, empty and list views. A tap opens a card's entry after popping this screen,
 * and a long press opens an options sheet that reports the chosen button's value.
 */
#include "time_travel_history_screen.h"

#include <QAbstractAnimation>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "app/widgets/aspect_grid_layout.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/list_screen_body.h"
#include "app/widgets/screen_app_bar.h"
#include "app/widgets/scrolling_list.h"
#include "app/widgets/tap_card.h"
#include "app/widgets/thumbnail_image.h"

namespace zoda {

namespace {

// Used for the app bar icon and for the border of a hovered card.
constexpr QColor kAccent = argbColor(0xFF3B82F6);
// Background of the screenshot's placeholder, drawn when a card has no screenshot.
constexpr QColor kPanel = argbColor(0xFF1E293B);

// Hovering raises the border from 1px to 1.5px and switches its colour from faint white to the
// accent colour.
QString cardStyle(bool hovered) {
    return QStringLiteral(
               "#historyCard { background: %1; border-radius: 10px; border: %2 solid %3; }")
        .arg(ZODATheme::firstSurface.name(),
             hovered ? QStringLiteral("1.5px") : QStringLiteral("1px"),
             hovered ? kAccent.name() : QStringLiteral("rgba(255, 255, 255, 26)"));
}

// One entry of the options sheet.
QPushButton* sheetEntry(const char16_t* icon, const QString& label, const QColor& color,
                        const QString& value, QWidget* parent) {
    // value serves as both the object name and the result handed to closeOverlay, and _showOptions
    // compares the result against these same strings.
    auto* entry = new QPushButton(label, parent);
    entry->setObjectName(value);
    entry->setFlat(true);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setIcon(icons::icon(icons::codePoint(icon), color, 24));
    entry->setIconSize(QSize(24, 24));
    entry->setMinimumHeight(48);
    entry->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 16px;"
                                        " color: %1; border: none; }")
                             .arg(color.name()));
    QObject::connect(entry, &QPushButton::clicked, entry,
                     [entry, value] { closeOverlay(entry, value); });
    return entry;
}

}  // namespace

TimeTravelHistoryScreen::TimeTravelHistoryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TimeTravelHistoryScreen"));
    // browser_ is used right away in the next line, so the provider must already be registered in
    // AppScope when the screen is built.
    browser_ = AppScope::read<BrowserProvider>();
    history_ = browser_->services().history;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("access_time"), kAccent,
                                 QStringLiteral("Time-Travel History"), this);
    clear_ = bar->addAction(QStringLiteral("delete"), ZODATheme::primaryText,
                            QStringLiteral("Clear History"));
    clear_->setObjectName(QStringLiteral("clearHistory"));
    // Stays hidden until showBody finds at least one group, so an empty history has no clear
    // action.
    clear_->hide();
    connect(clear_, &QToolButton::clicked, this,
            [this] { startWithoutWaiting(_clearAllHistory()); });
    column->addWidget(bar);

    body_ = new ListScreenBody(
        QStringLiteral("history"), QStringLiteral("No Time-Travel Data Yet"),
        QStringLiteral("Your browsing history will appear here\nwith visual snapshots"), 16, 20,
        this);
    column->addWidget(body_, 1);

    // Not awaited, so the constructor returns while loading_ is still true.
    startWithoutWaiting(_loadHistory());
}

QString TimeTravelHistoryScreen::_currentUserId() const {
    // Falls back to "anonymous" once the provider is gone, so deletes and clears still have an id
    // to pass.
    return browser_ ? browser_->_currentUserId() : QStringLiteral("anonymous");
}

QStringList TimeTravelHistoryScreen::sectionKeys() const {
    QStringList keys;
    // The order comes from grouped_, but a key is listed only while it still has a built section.
    for (const auto& [key, entries] : grouped_)
        if (sections_.contains(key)) keys << key;
    return keys;
}

QList<TapCard*> TimeTravelHistoryScreen::cards(const QString& dateKey) const {
    return sections_.value(dateKey).cards;
}

QLabel* TimeTravelHistoryScreen::countLabel(const QString& dateKey) const {
    return sections_.value(dateKey).count;
}

QCoro::Task<> TimeTravelHistoryScreen::_loadHistory() {
    if (!browser_) co_return;
    GroupedHistory grouped = co_await browser_->getGroupedHistory();
    // grouped_ is set before loading_ is cleared, so build and showBody both see the final data.
    grouped_ = std::move(grouped);
    loading_ = false;
    build();
    emit historyLoaded();
}

void TimeTravelHistoryScreen::showBody() {
    clear_->setVisible(!grouped_.isEmpty());
    // Loading takes precedence over emptiness, so the empty view never flashes before the data has
    // arrived.
    if (loading_)
        body_->setCurrentWidget(body_->loadingView());
    else if (grouped_.isEmpty())
        body_->setCurrentWidget(body_->emptyView());
    else
        body_->setCurrentWidget(body_->list());
}

void TimeTravelHistoryScreen::build() {
    // index sets both where the section is inserted in the list column and how long its entrance
    // waits. For example, the third section (index 2) is inserted at position 2 and starts after
    // 300 + 50 × 2 = 400 ms.
    int index = 0;
    for (const auto& [key, entries] : grouped_) {
        Section section;
        section.widget = new QWidget(body_->list()->content());
        section.widget->setObjectName(QStringLiteral("historySection"));
        auto* column = new QVBoxLayout(section.widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);

        auto* header = new QHBoxLayout();
        header->setSpacing(10);
        auto* chip = new QLabel(key, section.widget);
        chip->setObjectName(QStringLiteral("dateChip"));
        chip->setStyleSheet(QStringLiteral("background: rgba(59, 130, 246, 40); color: %1;"
                                           " border: 1px solid rgba(59, 130, 246, 110);"
                                           " border-radius: 12px; padding: 4px 12px;"
                                           " font-weight: bold;")
                                .arg(ZODATheme::primaryText.name()));
        header->addWidget(chip);
        section.count = new QLabel(section.widget);
        section.count->setObjectName(QStringLiteral("visitCount"));
        section.count->setStyleSheet(textColorRule(ZODATheme::secondaryText));
        section.count->setText(QString::number(entries.size()) + QStringLiteral(" visits"));
        header->addWidget(section.count);
        header->addStretch(1);
        column->addLayout(header);

        section.gridHost = new QWidget(section.widget);
        section.gridHost->setObjectName(QStringLiteral("historyGrid"));
        // kColumns is 8, so each row of a section holds up to eight cards.
        section.grid = new AspectGridLayout(kColumns, 6, 0.85, section.gridHost);
        for (const HistoryModel& entry : entries) {
            TapCard* card = buildCard(entry, key, section.gridHost);
            section.grid->addWidget(card);
            section.cards.append(card);
        }
        column->addWidget(section.gridHost);
        body_->list()->column()->insertWidget(index, section.widget);
        EntranceEffect::animate(section.widget, Entrance::rise(100), 0, 300 + 50 * index,
                                section.widget, QEasingCurve::OutCubic)
            ->start(QAbstractAnimation::DeleteWhenStopped);
        sections_.insert(key, section);
        ++index;
    }
    showBody();
}

TapCard* TimeTravelHistoryScreen::buildCard(const HistoryModel& entry, const QString& dateKey,
                                            QWidget* parent) {
    auto* card = new TapCard(parent);
    card->setObjectName(QStringLiteral("historyCard"));
    card->setStyleSheet(cardStyle(false));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(1, 1, 1, 6);
    column->setSpacing(4);

    // The file is looked for now; it is decoded when the card first comes into view.
    const bool hasShot = entry.screenshotPath && QFileInfo::exists(*entry.screenshotPath);
    auto* shot = new ThumbnailImage(hasShot ? *entry.screenshotPath : QString(),
                                    {icons::iconText(icons::codePoint(u"language")),
                                     icons::iconFont(28), ZODATheme::mutedText, kPanel},
                                    card);
    shot->setObjectName(QStringLiteral("screenshot"));
    // An Ignored policy lets the stretch factor below decide the screenshot's size instead of the
    // image's own hint, and the title and domain rows keep their natural heights.
    shot->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    column->addWidget(shot, 1);

    auto* title = new ElidedLabel(entry.title, card);
    title->setObjectName(QStringLiteral("title"));
    title->setContentsMargins(6, 0, 6, 0);
    title->setStyleSheet(textColorRule(ZODATheme::secondaryText));
    QFont titleFont = title->font();
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* domainRow = new QHBoxLayout();
    domainRow->setContentsMargins(6, 0, 6, 0);
    domainRow->setSpacing(3);
    auto* globe = new QLabel(icons::iconText(icons::codePoint(u"public")), card);
    globe->setFont(icons::iconFont(10));
    globe->setStyleSheet(textColorRule(ZODATheme::mutedText));
    domainRow->addWidget(globe);
    auto* domain = new ElidedLabel(entry.domain(), card);
    domain->setObjectName(QStringLiteral("domain"));
    QFont small = domain->font();
    small.setPixelSize(10);
    domain->setFont(small);
    domain->setStyleSheet(textColorRule(ZODATheme::mutedText));
    domainRow->addWidget(domain, 1);
    column->addLayout(domainRow);

    // Hovering restyles the card and brightens the title and domain by one step each. The
    // connection's context is the card, so it ends when the card is deleted.
    connect(card, &TapCard::hoverChanged, card, [card, title, domain](bool hovered) {
        card->setStyleSheet(cardStyle(hovered));
        title->setStyleSheet(
            textColorRule(hovered ? ZODATheme::primaryText : ZODATheme::secondaryText));
        domain->setStyleSheet(
            textColorRule(hovered ? ZODATheme::secondaryText : ZODATheme::mutedText));
    });
    connect(card, &TapCard::tapped, this, [this, card] {
        // The entry is looked up at tap time, so a card already removed from entries_ by a delete
        // or clear does nothing.
        if (entries_.contains(card)) _openEntry(entries_.value(card));
    });
    connect(card, &TapCard::longPressed, this,
            [this, card] { startWithoutWaiting(_showOptions(card)); });
    // _showOptions reads this key back to tell _deleteEntry which section to update.
    card->setProperty("dateKey", dateKey);
    entries_.insert(card, entry);
    return card;
}

void TimeTravelHistoryScreen::_openEntry(const HistoryModel& entry) {
    // The provider is copied into a local before pop, so the later steps read nothing from this
    // screen.
    const QPointer<BrowserProvider> browser = browser_;
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
    if (!browser) return;
    // Loaded once the screen beneath has drawn its next frame.
    const QString url = entry.url;
    // The provider is the timer's context, so the call is dropped if the provider is destroyed
    // first, and the QPointer check inside guards the same case.
    QTimer::singleShot(0, browser.data(), [browser, url] {
        if (browser) startWithoutWaiting(browser->navigateTo(url));
    });
}

QCoro::Task<> TimeTravelHistoryScreen::_showOptions(TapCard* card) {
    if (!entries_.contains(card)) co_return;
    // The entry and the date key are copied before the await, so the rest of the coroutine never
    // reads the card again.
    const HistoryModel entry = entries_.value(card);
    const QString dateKey = card->property("dateKey").toString();
    BottomSheetOptions options;
    options.topCornerRadius = 24;
    const OverlayBuilder sheetBuilder = [] {
        auto* sheet = new QWidget();
        sheet->setObjectName(QStringLiteral("historyOptions"));
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(8, 16, 8, 16);
        column->setSpacing(0);
        column->addWidget(sheetEntry(u"open_in_browser", QStringLiteral("Open"),
                                     ZODATheme::primaryText, QStringLiteral("open"), sheet));
        column->addWidget(sheetEntry(u"content_copy", QStringLiteral("Copy URL"),
                                     ZODATheme::primaryText, QStringLiteral("copy"), sheet));
        column->addWidget(sheetEntry(u"delete", QStringLiteral("Delete"), ZODATheme::errorRed,
                                     QStringLiteral("delete"), sheet));
        return sheet;
    };
    const OverlayResult choice = co_await showModalBottomSheet(this, sheetBuilder, options);
    // The result is empty when the sheet is dismissed without a choice, and then nothing happens.
    if (!choice) co_return;
    const QString picked = choice->toString();
    if (picked == QLatin1String("open")) {
        _openEntry(entry);
    } else if (picked == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(entry.url);
        showSnackBar(this, QStringLiteral("URL copied"), 2000);
    } else if (picked == QLatin1String("delete")) {
        co_await _deleteEntry(entry, dateKey);
    }
}

// The parameters are taken by value because a coroutine that kept references would outlive the
// caller's arguments across the awaits.
QCoro::Task<> TimeTravelHistoryScreen::_deleteEntry(HistoryModel entry, QString dateKey) {
    if (!history_) co_return;
    const QString userId = _currentUserId();
    // The stored entry is deleted before the screen changes, so the screen is only updated after
    // the history manager has finished.
    co_await history_->deleteEntry(entry, userId);
    if (QList<HistoryModel>* list = grouped_.find(dateKey)) {
        // An entry matches only when both its id and its url are equal. When a key's list becomes
        // empty, the key is dropped so that sectionKeys and showBody stop counting it.
        list->removeIf(
            [&entry](const HistoryModel& e) { return e.id == entry.id && e.url == entry.url; });
        if (list->isEmpty()) grouped_.remove(dateKey);
    }
    const auto found = sections_.find(dateKey);
    if (found != sections_.end()) {
        Section& section = *found;
        // Only the first card whose entry matches is removed, and the loop stops there.
        for (qsizetype i = 0; i < section.cards.size(); ++i) {
            TapCard* card = section.cards[i];
            const HistoryModel shown = entries_.value(card);
            if (shown.id != entry.id || shown.url != entry.url) continue;
            section.cards.removeAt(i);
            entries_.remove(card);
            section.grid->removeWidget(card);
            // The card is hidden at once so it leaves the grid now, although deleteLater frees it
            // only after control returns to the event loop.
            card->hide();
            card->deleteLater();
            break;
        }
        // Removing the last card removes the whole section; otherwise the count is rewritten, so a
        // section with 3 visits shows "2 visits" after one delete.
        if (section.cards.isEmpty()) {
            section.widget->hide();
            section.widget->deleteLater();
            sections_.erase(found);
        } else {
            section.count->setText(QString::number(section.cards.size()) +
                                   QStringLiteral(" visits"));
        }
    }
    showBody();
    emit historyChanged();
}

QCoro::Task<> TimeTravelHistoryScreen::_clearAllHistory() {
    const OverlayBuilder dialog = [] {
        auto* dialog = new AlertDialog(
            QStringLiteral("Clear All History?"),
            QStringLiteral("This will permanently delete all browsing history and screenshots. "
                           "This action cannot be undone."));
        dialog->setObjectName(QStringLiteral("clearHistoryDialog"));
        dialog->addAction(QStringLiteral("Cancel"), false);
        dialog->addAction(QStringLiteral("Clear All"), true, ZODATheme::errorRed);
        return dialog;
    };
    const OverlayResult answer = co_await showDialog(this, dialog);
    // Cancel was added with false and "Clear All" with true, so only "Clear All" continues; a
    // dismissed dialog gives an empty answer and also returns.
    if (!answer || !answer->toBool() || !history_) co_return;
    const QString userId = _currentUserId();
    // The stored history is cleared before the widgets are torn down, so the screen changes only
    // after the manager has finished.
    co_await history_->clearAll(userId);
    grouped_.clear();
    for (const Section& section : std::as_const(sections_)) {
        section.widget->hide();
        // Each card is a child of its section's grid host, so deleting the section widget also
        // deletes its cards, and entries_ is simply emptied afterwards.
        section.widget->deleteLater();
    }
    sections_.clear();
    entries_.clear();
    showBody();
    emit historyChanged();
}

// Forwards the body's empty-state view so the placeholder it shows can be reached from outside the
// screen.
EmptyStateView* TimeTravelHistoryScreen::emptyView() const {
    return body_->emptyView();
}

}  // namespace zoda
