#include "tab_bar_widget.h"

#include <QAbstractAnimation>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtMath>
#include <functional>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/debug_log.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/providers/browser_provider.h"
#include "plugins/software_renderer.h"

namespace zoda {

namespace {

constexpr int kChipHeight = 32;
constexpr int kChipMinWidth = 100;
constexpr int kChipMaxWidth = 180;
constexpr int kIconSize = 14;
constexpr int kPaddingLeft = 10;
constexpr int kPaddingRight = 8;
constexpr int kGap = 6;
constexpr int kHighlightMs = 200;
constexpr int kEntranceMs = 200;
constexpr int kEntranceDistance = 100;

constexpr QColor kIdleIcon = argbColor(0xFF6B7280);
constexpr QColor kIdleTitle = argbColor(0xFF9CA3AF);

QFont titleFont(bool medium) {
    QFont font = ZODATheme::darkTheme().textTheme.bodyMedium.font();
    font.setPixelSize(12);
    font.setWeight(medium ? QFont::Medium : QFont::Normal);
    return font;
}

constexpr int kTitleLeft = kPaddingLeft + kIconSize + kGap;

// The room for the title in a chip of that width: the close button takes its part on the
// current tab.
int titleSpace(int chipWidth, bool current) {
    return qMax(0, chipWidth - kTitleLeft - kPaddingRight - (current ? kIconSize + kGap : 0));
}

}  // namespace

int TabBarWidget::chipWidth(const QString& title, bool current) {
    // The exact advance, rounded up: a title measured a fraction short would be cut although
    // it fits.
    const int advance = qCeil(QFontMetricsF(titleFont(current)).horizontalAdvance(title));
    const int width = kTitleLeft + advance + kPaddingRight + (current ? kIconSize + kGap : 0);
    return qBound(kChipMinWidth, width, kChipMaxWidth);
}

QString TabBarWidget::shownTitle(const QString& title, int chipWidth, bool current) {
    return QFontMetrics(titleFont(current))
        .elidedText(title, Qt::ElideRight, titleSpace(chipWidth, current));
}

// One tab of the bar. It paints its background, icon and title itself and blends between the
// plain and the highlighted look; the spinner and the close button are children.
// A load that has not reported progress yet still shows a short arc.
constexpr qreal kLeastProgress = 0.1;

class TabChip : public QFrame {
public:
    TabChip(QString tabId, std::function<void(const QString&)> onSelect,
            std::function<void(const QString&)> onClose, QWidget* parent)
        : QFrame(parent),
          tabId_(std::move(tabId)),
          onSelect_(std::move(onSelect)),
          onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("tabChip_") + tabId_);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kChipHeight);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

        spinner_ = new CircularProgressIndicator(this);
        spinner_->setObjectName(QStringLiteral("loadingSpinner"));
        spinner_->setStrokeWidth(2);
        spinner_->setFixedSize(kIconSize, kIconSize);
        spinner_->hide();

        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("closeButton"));
        close_->setAutoRaise(true);
        close_->setFixedSize(kIconSize, kIconSize);
        close_->setIconSize(QSize(kIconSize, kIconSize));
        close_->setCursor(Qt::PointingHandCursor);
        close_->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        close_->setAccessibleName(QStringLiteral("Close tab"));
        close_->hide();
        // The button takes its own click, so the chip under it is not selected as well.
        connect(close_, &QToolButton::clicked, this, [this] { onClose_(tabId_); });

        pendingTimer_.setSingleShot(true);
        connect(&pendingTimer_, &QTimer::timeout, this, [this] {
            if (!pending_) return;
            const TabModel tab = *std::exchange(pending_, std::nullopt);
            drawn_.invalidate();
            setTab(tab, current_, false);
        });

        // The old chip fades on the new chip's beat: both share their frames.
        highlight_ = tabOpeningAnimation(this);
        highlight_->setDuration(kHighlightMs);
        highlight_->setEasingCurve(QEasingCurve::InOutQuad);
        connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            level_ = v.toReal();
            restyleChildren();
            update();
        });
    }

    // onBeat: a change the tab itself reported (its title, its load), which may wait for the
    // chip's next beat; otherwise it shows at once.
    void setTab(const TabModel& tab, bool current, bool animate, bool onBeat = false) {
        // Each redraw recomposes the whole window beside the page: a page that loads, or one
        // that renames itself many times a second, would have the window composed for each
        // title or step of its ring. They show on a slower beat; the load's start and end,
        // and a change of the current tab, show at once.
        const bool sameState =
            spinnerPlaced_ && tab.isLoading == spinner_->isVisible() && current == current_;
        // A chip takes a new title or progress at most this often.
        const int interval = SoftwareRendererPolicy::busyRedrawMs();
        if (onBeat && sameState && drawn_.isValid() && drawn_.elapsed() < interval) {
            pending_ = tab;
            if (!pendingTimer_.isActive()) pendingTimer_.start(interval - int(drawn_.elapsed()));
            return;
        }
        pendingTimer_.stop();
        pending_.reset();
        const QString title = tab.displayTitle();
        const bool changed = title != title_ || current != current_;
        // The chip draws the globe only while the spinner is hidden.
        bool redraw = changed;
        title_ = title;
        setToolTip(title);
        setAccessibleName(title);
        if (tab.isLoading != spinner_->isVisible() || !spinnerPlaced_) {
            spinner_->setVisible(tab.isLoading);
            spinnerPlaced_ = true;
            redraw = true;
        }
        // The ring follows the load's progress rather than turning on its own: an endless
        // animation would recompose the window every frame while the page loads.
        const std::optional<qreal> ringBefore = spinner_->value();
        if (tab.isLoading) spinner_->setValue(qMax(kLeastProgress, tab.progress));
        if (current != current_) {
            current_ = current;
            close_->setVisible(current);
            const qreal target = current ? 1.0 : 0.0;
            highlight_->stop();
            if (animate) {
                highlight_->setStartValue(level_);
                highlight_->setEndValue(target);
                highlight_->start();
            } else {
                level_ = target;
            }
        }
        restyleChildren();
        if (changed) {
            setFixedWidth(preferredWidth());
            placeChildren();
        }
        // Every redraw recomposes the window beside a loading page: only what changed.
        if (redraw) update();
        if (redraw || spinner_->value() != ringBefore) drawn_.start();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onSelect_(tabId_);
            event->accept();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        placeChildren();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (level_ > 0) {
            QPainterPath path;
            path.addRoundedRect(box, 10, 10);
            painter.fillPath(path, withAlpha(ZODATheme::white10, qRound(26 * level_)));
            painter.setPen(QPen(withAlpha(ZODATheme::gold, qRound(102 * level_)), 1));
            painter.drawPath(path);
        }
        const QColor iconColor = mixColors(kIdleIcon, ZODATheme::gold, level_);
        if (!spinner_->isVisible()) {
            painter.setPen(iconColor);
            painter.setFont(icons::iconFont(kIconSize));
            painter.drawText(iconRect(), Qt::AlignCenter,
                             icons::iconText(icons::codePoint(u"public")));
        }
        const QRect text = titleRect();
        // The weight the chip was measured for.
        painter.setFont(titleFont(current_));
        painter.setPen(mixColors(kIdleTitle, ZODATheme::primaryText, level_));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         TabBarWidget::shownTitle(title_, width(), current_));
    }

private:
    QRect iconRect() const {
        return QRect(kPaddingLeft, (height() - kIconSize) / 2, kIconSize, kIconSize);
    }
    QRect titleRect() const {
        return QRect(kTitleLeft, 0, titleSpace(width(), current_), height());
    }
    int preferredWidth() const { return TabBarWidget::chipWidth(title_, current_); }
    void placeChildren() {
        spinner_->move(iconRect().topLeft());
        close_->move(width() - kPaddingRight - kIconSize, (height() - kIconSize) / 2);
    }
    void restyleChildren() {
        const QColor iconColor = mixColors(kIdleIcon, ZODATheme::gold, level_);
        if (spinner_->color() != iconColor) spinner_->setColor(iconColor);
        if (current_ && !closeIconSet_) {
            close_->setIcon(
                icons::icon(icons::codePoint(u"close"), ZODATheme::secondaryText, kIconSize));
            closeIconSet_ = true;
        }
    }

    QString tabId_;
    std::function<void(const QString&)> onSelect_;
    std::function<void(const QString&)> onClose_;
    QString title_;
    bool current_ = false;
    bool spinnerPlaced_ = false;
    bool closeIconSet_ = false;
    qreal level_ = 0;
    CircularProgressIndicator* spinner_ = nullptr;
    QToolButton* close_ = nullptr;
    QVariantAnimation* highlight_ = nullptr;
    // The last change shown while loading, and the change that waits for the next beat.
    QElapsedTimer drawn_;
    std::optional<TabModel> pending_;
    QTimer pendingTimer_;
};

namespace {

QToolButton* barButton(const QString& iconName, const QString& tooltip, const QString& name,
                       QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setIcon(icons::icon(icons::codePoint(iconName), ZODATheme::secondaryText, 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(32, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

TabBarWidget::TabBarWidget(QWidget* parent)
    : QWidget(parent), browser_(AppScope::read<BrowserProvider>()) {
    setObjectName(QStringLiteral("tabBar"));
    setFixedHeight(barHeight);
    setAttribute(Qt::WA_StyledBackground);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("tabChips"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget"
                       " { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);

    row_ = new QWidget(scroll_);
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 4, 0, 4);
    rowLayout_->setSpacing(4);
    rowLayout_->addStretch(1);
    scroll_->setWidget(row_);
    row_->installEventFilter(this);
    layout->addWidget(scroll_, 1);

    privacy_ =
        barButton(QStringLiteral("shield"), QStringLiteral("ZODA Privacy - Private Browsing"),
                  QStringLiteral("privacyButton"), this);
    connect(privacy_, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pushNamed(QStringLiteral("/privacy"));
    });
    layout->addWidget(privacy_);

    newTab_ = barButton(QStringLiteral("add"), QStringLiteral("New Tab"),
                        QStringLiteral("newTabButton"), this);
    // The user's own new tabs are never throttled; what it gives back is not needed.
    connect(newTab_, &QToolButton::clicked, this,
            [this] { browser_->createNewTab(std::nullopt, true); });
    layout->addWidget(newTab_);

    connect(browser_, &BrowserProvider::tabChanged, this, &TabBarWidget::onTabChanged);
    connect(browser_, &ChangeNotifier::changed, this, &TabBarWidget::onChanged);
    rebuild();
}

TabBarWidget::~TabBarWidget() = default;

QList<QWidget*> TabBarWidget::chips() const {
    QList<QWidget*> list;
    for (const QPointer<TabChip>& chip : order_)
        if (chip) list << chip.data();
    return list;
}

QSize TabBarWidget::sizeHint() const {
    return QSize(640, barHeight);
}

int TabBarWidget::indexOf(const QString& tabId) const {
    const QList<TabModel> tabs = browser_->tabs();
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == tabId) return i;
    return -1;
}

void TabBarWidget::select(const QString& tabId) {
    const int index = indexOf(tabId);
    if (index >= 0) browser_->switchToTab(index);
}

void TabBarWidget::close(const QString& tabId) {
    const int index = indexOf(tabId);
    if (index < 0) return;
    debugPrint(QStringLiteral("[TabBar] Closing tab at index ") + QString::number(index));
    startWithoutWaiting(browser_->closeTab(index));
}

void TabBarWidget::onTabChanged(const QString& tabId, TabChanges changes) {
    // A chip shows the title, the loading flag and the progress; a tab of another workspace
    // has no chip.
    if (!(changes & (TabChange::title | TabChange::isLoading | TabChange::progress))) return;
    TabChip* chip = chips_.value(tabId);
    if (!chip) return;
    const QList<TabModel> tabs = browser_->tabs();
    const int current = browser_->currentTabIndex();
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].id != tabId) continue;
        chip->setTab(tabs[i], i == current, true, true);
        return;
    }
}

void TabBarWidget::onChanged() {
    if (browser_->notifiesTabChange()) return;
    rebuild();
}

void TabBarWidget::rebuild() {
    ++rebuilds_;
    const QList<TabModel> tabs = browser_->tabs();
    const int current = browser_->currentTabIndex();

    QHash<QString, QPointer<TabChip>> kept;
    QList<QPointer<TabChip>> order;
    for (int i = 0; i < tabs.size(); ++i) {
        const TabModel& tab = tabs[i];
        QPointer<TabChip> chip = chips_.take(tab.id);
        const bool isNew = chip.isNull();
        if (isNew) {
            chip = new TabChip(
                tab.id, [this](const QString& id) { select(id); },
                [this](const QString& id) { close(id); }, row_);
            chip->installEventFilter(this);
            QAbstractAnimation* entrance = EntranceEffect::animate(
                chip, Entrance{QPointF(kEntranceDistance, 0), 1, true}, 0, kEntranceMs, chip,
                QEasingCurve::OutCubic, SteppedAnimation<QVariantAnimation>::tabOpeningStepMs);
            entrance->start(QAbstractAnimation::DeleteWhenStopped);
        }
        chip->setTab(tab, i == current, !isNew);
        kept.insert(tab.id, chip);
        order << chip;
    }
    // Chips of tabs that are gone.
    for (const QPointer<TabChip>& gone : std::as_const(chips_))
        if (gone) gone->deleteLater();
    chips_ = kept;

    if (order != order_) {
        for (const QPointer<TabChip>& chip : std::as_const(order_))
            if (chip) rowLayout_->removeWidget(chip);
        for (int i = 0; i < order.size(); ++i) rowLayout_->insertWidget(i, order[i]);
        for (const QPointer<TabChip>& chip : std::as_const(order)) chip->setVisible(true);
        order_ = order;
    }

    const QString currentId = current >= 0 && current < tabs.size() ? tabs[current].id : QString();
    if (currentId != shownCurrentId_) {
        shownCurrentId_ = currentId;
        // After the layout has placed the chips.
        QTimer::singleShot(0, this, [this] { showCurrentChip(); });
    }
}

void TabBarWidget::showCurrentChip() {
    if (TabChip* chip = chips_.value(shownCurrentId_)) scroll_->ensureWidgetVisible(chip, 8, 0);
}

bool TabBarWidget::eventFilter(QObject* watched, QEvent* event) {
    // A title that arrives widens its chip and moves the ones after it, and the window may
    // narrow the row: the current chip stays in sight, close button and all.
    const bool currentChip = watched == chips_.value(shownCurrentId_).data() &&
                             (event->type() == QEvent::Move || event->type() == QEvent::Resize);
    if (currentChip ||
        ((watched == row_ || watched == scroll_->viewport()) && event->type() == QEvent::Resize))
        QTimer::singleShot(0, this, [this] { showCurrentChip(); });
    // A plain wheel scrolls the row sideways; it has nothing to scroll up or down.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->value() - step / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zoda
