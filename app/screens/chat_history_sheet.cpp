/*
 * Shows the chat's messages grouped by day in a sheet whose top handle drags its height between 40
 * % and 90 % of the window. build() clears the list, groups message indexes by a day key in
 * first-seen order and flattens them into rows_, a header row followed by that day's tiles.
 * buildMore() turns rows into widgets: the first kFirstRows at once, then slices of at most
 * kTurnBudgetMs per event-loop turn, re-armed by a zero-interval single-shot timer until built()
 * is emitted. The sheet keeps only a pointer to the screen's list, and each tile's tap and delete
 * actions carry the message's index as of the last build, so the list must be rebuilt after the
 * messages change.
 */
#include "chat_history_sheet.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/clock.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

namespace {

// With a window 800 px high, the sheet opens at 560 px and a drag keeps it between 320 and 720 px.
constexpr double kInitialShare = 0.7;
constexpr double kMinShare = 0.4;
constexpr double kMaxShare = 0.9;
// Rows (day headers and tiles) built before the sheet first shows: more than it can show.
constexpr int kFirstRows = 14;

// An icon-font glyph label, coloured through its own style sheet.
QLabel* iconLabel(const char16_t* name, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(icons::iconText(icons::codePoint(name)), parent);
    label->setFont(icons::iconFont(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

// The most characters of a message a tile's preview is made from.
constexpr int kPreviewChars = 600;
// How long one turn of the event loop may spend on building tiles.
constexpr int kTurnBudgetMs = 12;

QString countText(qsizetype n) {
    return QString::number(n) + QStringLiteral(" messages");
}

// A message's text on at most two lines, the second ended with an ellipsis when cut. Always
// two lines high and laid out only when painted, so a long list of tiles lays out at once.
class PreviewText : public QWidget {
public:
    // Ignored lets the row give the preview any width, and the fixed height of two line spacings
    // keeps every tile the same height whatever the text; the full text stays available to
    // accessibility.
    PreviewText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(2 * fontMetrics().lineSpacing());
        setAccessibleName(text_);
    }
    QString text() const { return text_; }
    QSize sizeHint() const override { return QSize(200, height()); }

protected:
    // Only QTextLayout's line breaking is used, to learn where the first line ends at the current
    // width; both lines are then drawn with drawText.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics metrics = fontMetrics();
        // Each line in the text's own direction, standing at the reading side: a Latin
        // message keeps its leading "#" or emoji in front under an Arabic interface.
        const int flags =
            int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)) |
            (text_.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
        QTextOption option;
        option.setTextDirection(text_.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        QTextLayout layout(text_, font());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        // When the layout yields no line there is nothing to draw, and the layout is closed before
        // returning.
        if (!first.isValid()) {
            layout.endLayout();
            return;
        }
        first.setLineWidth(width());
        QTextLine second = layout.createLine();
        if (second.isValid()) second.setLineWidth(width());
        layout.endLayout();
        painter.drawText(QRect(0, 0, width(), metrics.lineSpacing()), flags,
                         text_.mid(first.textStart(), first.textLength()).trimmed());
        // No second line means the whole text fit on the first.
        if (!second.isValid()) return;
        // The rest is everything from the second line's start, not just that line, so elidedText
        // cuts whatever would not fit and ends it with the ellipsis.
        const QString rest = text_.mid(second.textStart()).trimmed();
        painter.drawText(QRect(0, metrics.lineSpacing(), width(), metrics.lineSpacing()), flags,
                         metrics.elidedText(rest, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

// One message: who, when, a two-line preview and a delete button; a tap elsewhere jumps to it.
class HistoryMessageTile : public QWidget {
public:
    // The tap action is stored for mouseReleaseEvent; the delete action is copied into the
    // button's handler.
    HistoryMessageTile(const ChatMessage& message, std::function<void()> onTap,
                       std::function<void()> onDelete, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("historyTile"));
        // Styled by the sheet's one style sheet: one of its own for each tile would be parsed
        // again for every tile.
        setProperty("user", message.isUser);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 6, 8);
        auto* avatar = new QLabel(this);
        // The user's avatar is an icon-font glyph coloured by the sheet's #tileIcon rule; the
        // assistant's is an emoji in the emoji font.
        if (message.isUser) {
            avatar->setObjectName(QStringLiteral("tileIcon"));
            avatar->setFont(icons::iconFont(18));
            avatar->setText(icons::iconText(icons::codePoint(u"person")));
        } else {
            avatar->setFont(icons::emojiFont(16));
            avatar->setText(QStringLiteral("🦖"));
        }
        avatar->setFixedSize(32, 32);
        avatar->setAlignment(Qt::AlignCenter);
        row->addWidget(avatar, 0, Qt::AlignTop);

        auto* column = new QVBoxLayout();
        auto* first = new QHBoxLayout();
        auto* sender =
            new QLabel(message.isUser ? QStringLiteral("You") : QStringLiteral("ZODA AI"), this);
        sender->setObjectName(QStringLiteral("tileSender"));
        auto* time = new QLabel(HistorySheet::_formatTime(message.timestamp), this);
        time->setObjectName(QStringLiteral("tileTime"));
        first->addWidget(sender);
        first->addWidget(time);
        // The error marker shows only on error messages, after the time and before the stretch.
        if (message.isError) {
            auto* error = new QLabel(icons::iconText(icons::codePoint(u"error_outline")), this);
            error->setObjectName(QStringLiteral("tileError"));
            error->setFont(icons::iconFont(14));
            first->addWidget(error);
        }
        first->addStretch(1);
        column->addLayout(first);
        // Two lines hold far less than this: a long answer is not laid out whole to be cut.
        auto* preview =
            new PreviewText(HistorySheet::preview(message.content.left(kPreviewChars)), this);
        preview->setObjectName(QStringLiteral("tilePreview"));
        column->addWidget(preview);
        row->addLayout(column, 1);

        // The delete button has its own click handler, separate from the tile's tap.
        auto* remove = new QToolButton(this);
        remove->setObjectName(QStringLiteral("deleteMessage"));
        remove->setToolTip(QStringLiteral("Delete message"));
        remove->setFont(icons::iconFont(18));
        remove->setText(icons::iconText(icons::codePoint(u"delete_outline")));
        remove->setAutoRaise(true);
        QObject::connect(remove, &QToolButton::clicked, this, [onDelete] { onDelete(); });
        row->addWidget(remove, 0, Qt::AlignVCenter);
    }

protected:
    // The release must land inside the tile, so pressing on a tile and releasing outside it does
    // not open the message.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos())) onTap_();
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

// The caller owns messages and must keep it alive as long as the sheet.
HistorySheet::HistorySheet(const QList<ChatMessage>* messages, IndexAction onTap,
                           IndexAction onDelete, QWidget* parent)
    : QWidget(parent),
      messages_(messages),
      onTap_(std::move(onTap)),
      onDelete_(std::move(onDelete)) {
    setObjectName(QStringLiteral("historySheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);

    handle_ = new QWidget(this);
    handle_->setObjectName(QStringLiteral("historyHandle"));
    handle_->setFixedHeight(20);
    handle_->setCursor(Qt::SizeVerCursor);
    auto* handleRow = new QHBoxLayout(handle_);
    auto* bar = new QWidget(handle_);
    bar->setFixedSize(40, 4);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(ZODATheme::mutedText.name()));
    handleRow->addWidget(bar, 0, Qt::AlignCenter);
    // The handle has no logic of its own; the sheet's eventFilter turns its mouse events into
    // height changes.
    handle_->installEventFilter(this);
    column->addWidget(handle_);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 8, 20, 12);
    header->addWidget(iconLabel(u"history", ZODATheme::aiGradientEnd, 22, this));
    auto* title = new QLabel(QStringLiteral("Chat History"), this);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;")
                             .arg(ZODATheme::primaryText.name()));
    header->addWidget(title);
    header->addStretch(1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("historyCount"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
    header->addWidget(count_);
    column->addLayout(header);

    column->addWidget(hairlineDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("historyList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list_ = new QWidget();
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(16, 12, 16, 16);
    listLayout_->setSpacing(8);
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);

    // This one sheet on list_ styles every header and tile through object names and the user
    // property, so a tile needs no style sheet of its own.
    list_->setStyleSheet(
        QStringLiteral("#historyTile { background: %1; border-radius: 12px; }"
                       "#historyTile[user=\"true\"] { background: rgba(0, 212, 170, 40); }"
                       "#tileIcon, #tileSender { color: %2; } #tileSender { font-weight: bold; }"
                       "#tileTime, #deleteMessage { color: %3; } #tilePreview { color: %4; }"
                       "#tileError { color: %5; }")
            .arg(ZODATheme::secondSurface.name(), ZODATheme::primaryText.name(),
                 ZODATheme::mutedText.name(), ZODATheme::secondaryText.name(),
                 ZODATheme::errorRed.name()));
    // A single-shot, zero-interval timer runs buildMore on the next turn of the event loop,
    // letting painting and input happen between slices.
    more_.setSingleShot(true);
    more_.setInterval(0);
    connect(&more_, &QTimer::timeout, this, [this] { buildMore(); });

    // The first height is 70 % of the parent's window; with no parent the height is left to the
    // layout.
    if (QWidget* top = parent ? parent->window() : nullptr)
        setFixedHeight(int(top->height() * kInitialShare));
    build();
}

void HistorySheet::build() {
    // Taking every item also removes the trailing stretch; deleteLater rather than delete lets
    // build() run from inside a tile's own tap or delete action while that tile is still handling
    // the event.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // Stopping the timer keeps a slice queued by the previous build from running on top of this
    // one.
    more_.stop();
    groupKeys_.clear();
    tiles_.clear();
    rows_.clear();
    nextRow_ = 0;
    count_->setText(countText(messages_->size()));
    // With no messages, rows_ stays empty so isBuilt() is true, and built() is emitted at once.
    if (messages_->isEmpty()) {
        auto* empty = new QWidget(list_);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(iconLabel(u"chat_bubble_outline", ZODATheme::mutedText, 48, empty), 0,
                          Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("No chat history yet"), empty);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        listLayout_->addWidget(empty, 1);
        emit built();
        return;
    }
    // Groups in the order their keys first occur; each keeps the list's order.
    const QDateTime now = Clock::now();
    // Messages from today, yesterday and today again give the keys Today and Yesterday, and the
    // rows Today header (count 2), message 0, message 2, Yesterday header (count 1), message 1.
    QStringList keys;
    QHash<QString, QList<int>> groups;
    for (int i = 0; i < messages_->size(); ++i) {
        const QString key = _formatDateKey(messages_->at(i).timestamp, now);
        if (!groups.contains(key)) keys << key;
        groups[key] << i;
    }
    for (const QString& key : keys) {
        groupKeys_ << key;
        rows_.append({-1, key, int(groups[key].size())});
        for (int index : std::as_const(groups[key])) rows_.append({index, key, 0});
    }
    // Every row is inserted just above this stretch, which keeps the list packed at the top.
    listLayout_->addStretch(1);
    // What the sheet shows first at once; the rest a turn of the event loop at a time.
    buildMore();
}

void HistorySheet::buildMore() {
    QElapsedTimer turn;
    turn.start();
    // The first call always builds rows 0–13 whatever the time spent; every call then keeps adding
    // rows until 12 ms have passed, so each slice builds at least one row.
    while (nextRow_ < rows_.size() && (nextRow_ < kFirstRows || turn.elapsed() < kTurnBudgetMs)) {
        const Row& row = rows_.at(nextRow_++);
        // A negative index marks a day header; any other row is a message tile.
        QWidget* widget = row.index < 0 ? groupHeader(row.key, row.count) : tile(row.index);
        listLayout_->insertWidget(listLayout_->count() - 1, widget);
        // Styled and shown here, inside the turn's budget, not all together in the next one.
        widget->ensurePolished();
        widget->show();
    }
    // Rows left over queue another slice; built() is emitted only by the slice that builds the
    // last row.
    if (nextRow_ < rows_.size()) {
        more_.start();
        return;
    }
    emit built();
}

// Each day's header shows the day key and that day's message count.
QWidget* HistorySheet::groupHeader(const QString& key, int count) {
    auto* header = new QWidget(list_);
    header->setObjectName(QStringLiteral("historyGroup"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 8, 4, 4);
    row->addWidget(iconLabel(u"calendar_today", ZODATheme::secondaryText, 14, header));
    auto* name = new QLabel(key, header);
    name->setObjectName(QStringLiteral("groupKey"));
    name->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(ZODATheme::secondaryText.name()));
    row->addWidget(name);
    row->addStretch(1);
    auto* n = new QLabel(countText(count), header);
    n->setObjectName(QStringLiteral("groupCount"));
    n->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::mutedText.name()));
    row->addWidget(n);
    return header;
}

// The closures keep the index, not the message, so a tap or delete reports the position in the
// list at build time.
QWidget* HistorySheet::tile(int index) {
    auto* tile = new HistoryMessageTile(
        messages_->at(index), [this, index] { onTap_(index); }, [this, index] { onDelete_(index); },
        list_);
    tiles_ << tile;
    return tile;
}

QStringList HistorySheet::groupKeys() const {
    return groupKeys_;
}

QList<QWidget*> HistorySheet::tiles() const {
    return tiles_;
}

// Days are compared at local midnight, so the time of day does not matter; the locale is fixed to
// English so weekday names do not follow the system language.
QString HistorySheet::_formatDateKey(const QDateTime& stamp, const QDateTime& now) {
    const QDate day = stamp.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const QDateTime todayMidnight(today, QTime(0, 0));
    const QDateTime stampMidnight(day, QTime(0, 0));
    if (stampMidnight == todayMidnight) return QStringLiteral("Today");
    // "Yesterday" is the local midnight 24 hours before today's.
    if (stampMidnight == todayMidnight.addSecs(-24 * 3600)) return QStringLiteral("Yesterday");
    // The span runs from the stamp's midnight to now: on a Wednesday at 10:00, last Thursday is 6
    // days 10 hours back and gets "Thursday", last Wednesday is 7 days 10 hours back and gets
    // day/month/year. A stamp later than today gives a negative span and also gets a weekday name.
    if (stampMidnight.msecsTo(now) < qint64(7) * 24 * 3600 * 1000)
        return QLocale(QLocale::English).dayName(day.dayOfWeek(), QLocale::LongFormat);
    // Day and month are not zero-padded here, unlike the time.
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

// 24-hour local time with both parts zero-padded, so 9:05 becomes "09:05".
QString HistorySheet::_formatTime(const QDateTime& stamp) {
    const QTime time = stamp.toLocalTime().time();
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QChar(u'0'))
        .arg(time.minute(), 2, 10, QChar(u'0'));
}

QString HistorySheet::preview(const QString& content) {
    QString text = content;
    text.replace(u'\n', u' ');
    return text.trimmed();
}

// Only the handle's events are handled here; every other object's events go to the base class.
bool HistorySheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_) return QWidget::eventFilter(watched, event);
    // The cast is only used after the type check has found a mouse press or move.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int windowHeight = window() ? window()->height() : height();
    if (event->type() == QEvent::MouseButtonPress) {
        // The press records where the drag starts and the height at that moment; later moves are
        // measured from these, not from the previous move.
        dragStartY_ = mouse->globalPosition().y();
        dragStartHeight_ = height();
        return true;
    }
    if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
        // Dragging up makes the delta negative and the sheet taller: from 560 px, 100 px up asks
        // for 660 px, then clamped to 320–720 px in an 800 px window.
        const int wanted = dragStartHeight_ - int(mouse->globalPosition().y() - dragStartY_);
        setFixedHeight(
            std::clamp(wanted, int(windowHeight * kMinShare), int(windowHeight * kMaxShare)));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zoda
