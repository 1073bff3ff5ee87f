/*
 * Lists the current user's saved pages as cards, one per database row. A load coroutine fills
 * rows_, and rebuild then replaces every card. Each card opens the viewer when tapped and deletes
 * its own row when swiped. Deleting removes the row's HTML and screenshot files only when they lie
 * inside the saved_pages folder, deletes the row, then awaits a reload before the snack bar and
 * pageDeleted. Clearing all walks a copy of the rows and deletes them one by one. Refresh comes
 * from the F5 shortcut or an upward wheel turn at the top of the list.
 */
#include "fossil_pages_screen.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/models/url_domain.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/platform/paths.h"
#include "app/providers/browser_provider.h"
#include "app/screens/fossil_viewer_screen.h"
#include "app/services/database_service.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/list_screen_body.h"
#include "app/widgets/screen_app_bar.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/scrolling_list.h"
#include "app/widgets/tap_card.h"
#include "app/widgets/thumbnail_image.h"

namespace zoda {

namespace {

// A missing key and an SQL NULL both give nullopt, so callers can tell "no value" from text; a
// present empty value stays "", which removeSavedFile then skips.
std::optional<QString> optionalText(const sql::Row& row, const QString& key) {
    const QVariant value = row.value(key);
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

// Only files the browser saved are removed: a path from a row never reaches elsewhere.
void removeSavedFile(const std::optional<QString>& path) {
    // Both sides are made canonical, so symlinks and ".." are resolved before the prefix test; a
    // file that does not exist gives an empty canonical path and is left alone. The appended '/'
    // keeps a sibling folder whose name only starts with "saved_pages" from matching.
    if (!path || path->isEmpty()) return;
    const QString folder =
        QDir(QDir(paths::documentsDirectory()).filePath(QStringLiteral("saved_pages")))
            .canonicalPath();
    const QString file = QFileInfo(*path).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + QLatin1Char('/'))) return;
    QFile::remove(file);
}

// A card that can be swiped away towards the start side (leftwards when reading left to right);
// a red panel with a delete icon shows in the room the card leaves. The card stands across the
// list's side margins with its surface inset by them: a swiped surface slides on over the margin
// to the list's edge, as one piece, instead of being cut at its own resting edge.
class FossilCard : public TapCard {
public:
    // The list's side margin taken over by the card: the size hints add it on both sides, and
    // resting() takes it off again.
    static constexpr int kInset = 16;
    // Called on release after a completed swipe; when unset, a swipe only snaps the card back.
    std::function<void()> onSwiped;

    explicit FossilCard(QWidget* parent) : TapCard(parent) {
        behind_ = new QLabel(icons::iconText(icons::codePoint(u"delete")), this);
        behind_->setObjectName(QStringLiteral("swipeBackground"));
        behind_->setFont(icons::iconFont(24));
        behind_->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 12px;"
                                              " padding: 0px 20px;")
                                   .arg(ZODATheme::errorRed.name()));
        behind_->hide();
        front_ = new QFrame(this);
        front_->setObjectName(QStringLiteral("fossilCardFront"));
        ZODATheme::setRole(front_, ThemeRole::card);
        // The surface is only drawn, never hit, so presses and moves reach the card itself, which
        // tracks the drag.
        front_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QFrame* front() const { return front_; }
    QSize sizeHint() const override { return front_->sizeHint() + QSize(2 * kInset, 0); }
    QSize minimumSizeHint() const override {
        return front_->minimumSizeHint() + QSize(2 * kInset, 0);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override {
        // The margins are the list's, not the card's: no pointing hand there, no press.
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverMove) {
            const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
            setCursor(resting().contains(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        return TapCard::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A press in a margin is ignored and passes on to the parent, so neither a tap nor a drag
        // starts there; startX_ is recorded only for presses on the surface.
        if (!resting().contains(event->position().toPoint())) return event->ignore();
        startX_ = event->position().x();
        dragging_ = false;
        TapCard::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves are tracked only while the left button is held.
        if (!(event->buttons() & Qt::LeftButton)) return;
        const int dx = int(event->position().x() - startX_);
        // Positive means towards the start side whatever the direction. Left to right, a press at
        // x 200 moved to x 180 gives dx -20 and towardsStart 20, past the 12-pixel threshold, so
        // dragging begins.
        const int towardsStart = isRightToLeft() ? dx : -dx;
        if (!dragging_ && towardsStart > 12) {
            dragging_ = true;
            // Once a drag begins the press is cancelled, and the release takes the swipe branch
            // below instead of TapCard's.
            cancelPress();
            // The icon stands at the end side, in the room the card leaves.
            behind_->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                                  (isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight));
            behind_->show();
        }
        if (!dragging_) return;
        // Clamped at 0, so dragging back past the press point leaves the surface at rest instead
        // of sliding it towards the end side.
        travel_ = qMax(0, towardsStart);
        place();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_) return TapCard::mouseReleaseEvent(event);
        dragging_ = false;
        // A swipe completes past 40% of the surface width. For a card 400 wide, resting() is 368
        // wide and the threshold is 147.2, so a travel of 148 completes. The card is put back at
        // rest before onSwiped runs.
        const bool completed = travel_ > resting().width() * 0.4;
        travel_ = 0;
        behind_->hide();
        place();
        if (completed && onSwiped) onSwiped();
    }

private:
    // The card less kInset on each side, at full height: the surface's place when not swiped and
    // the only area that takes presses.
    QRect resting() const { return rect().adjusted(kInset, 0, -kInset, 0); }
    // The surface moved by the swipe; red only in the room it left (and under its rounded
    // corners), so no red rim shows around it.
    void place() {
        const QRect rest = resting();
        const QRect surface = rest.translated(isRightToLeft() ? travel_ : -travel_, 0);
        front_->setGeometry(surface);
        constexpr int kUnderCorner = 12;
        // The red panel covers the travel plus 12 pixels under the surface's rounded corners,
        // capped at the resting width. With a resting rect from x 16 to 383 and a travel of 100,
        // room is 112 and, left to right, the panel spans x 272 to 383.
        const int room = qMin(rest.width(), travel_ + kUnderCorner);
        behind_->setGeometry(isRightToLeft() ? QRect(rest.left(), 0, room, height())
                                             : QRect(rest.right() + 1 - room, 0, room, height()));
    }

    QLabel* behind_ = nullptr;
    QFrame* front_ = nullptr;
    qreal startX_ = 0;
    int travel_ = 0;
    bool dragging_ = false;
};

}  // namespace

FossilPagesScreen::FossilPagesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FossilPagesScreen"));
    // A QPointer: the load and delete coroutines return at once when no provider is present.
    browser_ = AppScope::read<BrowserProvider>();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("🦴"), ZODATheme::primaryText,
                                 QStringLiteral("Fossil Pages"), this);
    clearAll_ = bar->addAction(QStringLiteral("delete_sweep"), ZODATheme::errorRed, QString(),
                               QStringLiteral("Delete all saved pages"));
    clearAll_->setObjectName(QStringLiteral("clearAllFossils"));
    // Hidden until rebuild finds at least one row.
    clearAll_->hide();
    connect(clearAll_, &QToolButton::clicked, this,
            [this] { startWithoutWaiting(_showClearAllDialog()); });
    column->addWidget(bar);

    body_ = new ListScreenBody(
        QStringLiteral("🦴"), QStringLiteral("No Fossilized Pages"),
        QStringLiteral("Save pages for offline reading\nusing the fossil button"), 16, 12, this);
    column->addWidget(body_, 1);
    // The cards take the side margins themselves, so a swiped one slides on to the list's edge.
    body_->list()->column()->setContentsMargins(0, 16, 0, 16);

    // Refreshing: F5, or scrolling further up at the top of the list.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this,
            [this] { startWithoutWaiting(_loadSavedPages()); });

    // The first load starts from the constructor; loading_ already starts true, so wheel refreshes
    // are ignored until this load ends.
    startWithoutWaiting(_loadSavedPages());
}

void FossilPagesScreen::wheelEvent(QWheelEvent* event) {
    ScrollingList* scroll = body_->list();
    // Three conditions: no load running, the wheel turned up (positive y delta), and the list
    // scrolled to its top. Any other wheel event goes to QWidget. The F5 shortcut has no such
    // check.
    if (!loading_ && event->angleDelta().y() > 0 && scroll->verticalScrollBar()->value() == 0) {
        startWithoutWaiting(_loadSavedPages());
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

QString FossilPagesScreen::_extractDomain(const QString& url) {
    return domainOf(url);
}

QString FossilPagesScreen::_formatDate(const QString& savedAt, const QDateTime& now) {
    if (savedAt.isEmpty()) return QString();
    // Tried first with milliseconds and then without; text that parses neither way is returned
    // unchanged.
    QDateTime saved = QDateTime::fromString(savedAt, Qt::ISODateWithMs);
    if (!saved.isValid()) saved = QDateTime::fromString(savedAt, Qt::ISODate);
    if (!saved.isValid()) return savedAt;
    // Integer division truncates at each step: 90 minutes gives "1h ago", and 200 hours gives 8
    // days, which is past 7, so the day/month/year form is used.
    const qint64 minutes = saved.msecsTo(now) / 60000;
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
    const qint64 days = hours / 24;
    if (days < 7) return QString::number(days) + QStringLiteral("d ago");
    const QDate day = saved.date();
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

QCoro::Task<> FossilPagesScreen::_loadSavedPages() {
    if (!browser_) co_return;
    loading_ = true;
    // The loading view shows until rebuild switches to the list or the empty view.
    body_->setCurrentWidget(body_->loadingView());
    DatabaseService* database = browser_->services().database;
    const QString userId = browser_->_currentUserId();
    try {
        sql::Rows rows = co_await database->getSavedPages(userId);
        // rows_ is replaced only after the query succeeds; on failure the former rows are rebuilt
        // as they were, and savedPagesLoaded is emitted either way.
        rows_ = std::move(rows);
    } catch (...) {
        // The former list stays; nothing is said.
    }
    loading_ = false;
    rebuild();
    emit savedPagesLoaded();
}

QCoro::Task<> FossilPagesScreen::_deletePage(qint64 id, std::optional<QString> htmlPath,
                                             std::optional<QString> screenshotPath) {
    if (!browser_) co_return;
    // The files go before the row. If deleteSavedPage throws, the coroutine ends there, with no
    // reload, message or signal.
    removeSavedFile(htmlPath);
    removeSavedFile(screenshotPath);
    DatabaseService* database = browser_->services().database;
    const QString userId = browser_->_currentUserId();
    co_await database->deleteSavedPage(id, userId);
    // Awaited, so the message and pageDeleted come after the list has been rebuilt without the
    // deleted card.
    co_await _loadSavedPages();
    showSnackBar(this, QStringLiteral("🦴 Fossil removed"), 4000);
    emit pageDeleted(id);
}

QCoro::Task<> FossilPagesScreen::_showClearAllDialog() {
    const OverlayBuilder dialog = [] {
        auto* dialog = new AlertDialog(
            QStringLiteral("Clear All Fossils?"),
            QStringLiteral("This will delete all saved pages. This action cannot be undone."));
        dialog->setObjectName(QStringLiteral("clearAllFossilsDialog"));
        dialog->addAction(QStringLiteral("Cancel"), false);
        dialog->addAction(QStringLiteral("Delete All"), true, ZODATheme::errorRed);
        return dialog;
    };
    const OverlayResult answer = co_await showDialog(this, dialog);
    // A dismissed dialog gives no answer and Cancel gives false; only "Delete All" goes on.
    if (!answer || !answer->toBool()) co_return;
    // A copy, because each _deletePage reloads and replaces rows_ while this loop still walks the
    // rows.
    const sql::Rows pages = rows_;
    for (const sql::Row& row : pages) {
        const qint64 id = row.value(QStringLiteral("id")).toLongLong();
        std::optional<QString> htmlPath = optionalText(row, QStringLiteral("html_path"));
        std::optional<QString> screenshotPath =
            optionalText(row, QStringLiteral("screenshot_path"));
        co_await _deletePage(id, std::move(htmlPath), std::move(screenshotPath));
    }
}

void FossilPagesScreen::_openSavedPage(const sql::Row& row) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // With no title the viewer is headed "Saved Page"; a missing HTML path is passed as nullopt,
    // and a missing URL likewise.
    navigator->push(new FossilViewerScreen(
        optionalText(row, QStringLiteral("title")).value_or(QStringLiteral("Saved Page")),
        optionalText(row, QStringLiteral("html_path")), optionalText(row, QStringLiteral("url"))));
}

void FossilPagesScreen::rebuild() {
    for (TapCard* card : std::as_const(cards_)) {
        // Hidden at once so they vanish right away; their deletion waits for the event loop.
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    // Called with the loading view still current, so every path here must set the body's current
    // widget.
    clearAll_->setVisible(!rows_.isEmpty());
    if (rows_.isEmpty()) {
        body_->setCurrentWidget(body_->emptyView());
        return;
    }
    for (int i = 0; i < rows_.size(); ++i) {
        TapCard* card = buildCard(rows_[i], i);
        // Inserted at the row's index, so the cards keep row order ahead of anything else already
        // in the column.
        body_->list()->column()->insertWidget(i, card);
        cards_.append(card);
    }
    body_->setCurrentWidget(body_->list());
}

TapCard* FossilPagesScreen::buildCard(const sql::Row& row, int index) {
    auto* card = new FossilCard(body_->list()->content());
    card->setObjectName(QStringLiteral("fossil_") + row.value(QStringLiteral("id")).toString());
    auto* line = new QHBoxLayout(card->front());
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);

    const std::optional<QString> shot = optionalText(row, QStringLiteral("screenshot_path"));
    QFont boneFont;
    boneFont.setPixelSize(28);
    auto* thumbnail = new ThumbnailImage(
        shot && QFileInfo::exists(*shot) ? *shot : QString(),
        {QStringLiteral("🦴"), boneFont, ZODATheme::primaryText, ZODATheme::secondSurface},
        card->front());
    thumbnail->setObjectName(QStringLiteral("thumbnail"));
    thumbnail->setFixedSize(80, 60);
    line->addWidget(thumbnail);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ElidedLabel(
        optionalText(row, QStringLiteral("title")).value_or(QStringLiteral("Untitled")),
        card->front());
    title->setObjectName(QStringLiteral("title"));
    ZODATheme::setTextStyle(title, TextStyleName::titleMedium);
    texts->addWidget(title);
    auto* domain =
        new ElidedLabel(_extractDomain(row.value(QStringLiteral("url")).toString()), card->front());
    domain->setObjectName(QStringLiteral("domain"));
    domain->setStyleSheet(textColorRule(ZODATheme::secondaryText));
    texts->addWidget(domain);
    auto* when = new QLabel(
        _formatDate(row.value(QStringLiteral("saved_at")).toString(), Clock::now()), card->front());
    when->setObjectName(QStringLiteral("savedAt"));
    when->setStyleSheet(textColorRule(ZODATheme::mutedText));
    // On the title's side, whatever the direction of the time's own text.
    alignToReadingSide(when);
    texts->addWidget(when);
    line->addLayout(texts, 1);

    auto* chevron = new QLabel(card->front());
    chevron->setObjectName(QStringLiteral("chevron"));
    chevron->setFont(icons::iconFont(24));
    showGlyph(chevron, icons::codePoint(u"chevron_right"));
    chevron->setStyleSheet(textColorRule(ZODATheme::mutedText));
    line->addWidget(chevron);

    // The surface is placed by hand in place(), not by a layout, so the card takes its minimum
    // height from the surface's hint.
    card->setMinimumHeight(card->front()->sizeHint().height());
    // The row is captured by value, so a tap opens the page as it was read when this card was
    // built.
    connect(card, &TapCard::tapped, this, [this, row] { _openSavedPage(row); });
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    const std::optional<QString> html = optionalText(row, QStringLiteral("html_path"));
    // The same screenshot path the thumbnail used is captured, so the swipe removes exactly that
    // file along with the HTML.
    card->onSwiped = [this, id, html, shot] { startWithoutWaiting(_deletePage(id, html, shot)); };
    // The value 200 + 50 * index grows by 50 per card: index 0 gets 200 and index 2 gets 300, so
    // the cards enter one after another. Each animation is deleted when it stops.
    EntranceEffect::animate(card, Entrance::rise(100), 0, 200 + 50 * index, card)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    return card;
}

EmptyStateView* FossilPagesScreen::emptyView() const {
    return body_->emptyView();
}

}  // namespace zoda
