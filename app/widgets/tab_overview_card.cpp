/*
 * Builds one card of the tab overview and keeps it in step with a tab. The constructor creates the
 * widgets once: a top row with globe, title and close button, the domain line below, and a stretch
 * under them. It then passes the data to setTab, which a caller may run again to refresh the same
 * card. The full title is kept in title_, and elide() fits it to the label's current width after
 * every setTab and every resize. paintEvent draws the border as a rounded ring and fills the
 * inside with a surface colour that is lighter while the frame reports hover or press.
 */
#include "tab_overview_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/models/tab_model.h"
#include "screen_parts.h"

namespace zoda {

namespace {

constexpr int kRadius = 12;
constexpr QColor kFaintBorder = argbColor(0x1AFFFFFF);

// The colour is written with its alpha channel so translucent theme colours survive the style
// sheet, and the background is transparent so the card's painted surface shows through.
QString colorRule(const QColor& color) {
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

}  // namespace

TabOverviewCard::TabOverviewCard(const TabModel& tab, bool isCurrent, QWidget* parent)
    : PressableFrame(parent) {
    setObjectName(QStringLiteral("tabOverviewCard"));
    // The height-for-width flag makes layouts ask heightForWidth, which keeps every card at the
    // fixed aspect ratio.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 6, 8);
    column->setSpacing(4);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(6);
    // The globe's colour is not set here because it depends on whether the tab is current, so
    // setTab sets it.
    globe_ = new QLabel(icons::iconText(icons::codePoint(u"language")), this);
    globe_->setObjectName(QStringLiteral("tabCardGlobe"));
    globe_->setFont(icons::iconFont(16));
    top->addWidget(globe_, 0, Qt::AlignVCenter);

    const ThemeData theme = ZODATheme::darkTheme();
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("tabCardTitle"));
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setStyleSheet(colorRule(ZODATheme::primaryText));
    // With an Ignored horizontal policy the label's width comes from the layout, not from its
    // text, so a long title cannot widen the card; elide() then fits the text to that width.
    titleLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A Latin title under an Arabic interface starts at the right, next to the globe.
    alignToReadingSide(titleLabel_);
    top->addWidget(titleLabel_, 1, Qt::AlignVCenter);

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("tabCardClose"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close tab"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFixedSize(22, 22);
    close_->setFont(icons::iconFont(14));
    close_->setText(icons::iconText(icons::codePoint(u"close")));
    close_->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: transparent; border: none;"
                       " border-radius: 11px; padding: 0px; }"
                       "QToolButton:hover { color: %2; background-color: %3; }")
            .arg(ZODATheme::secondaryText.name(QColor::HexArgb),
                 ZODATheme::primaryText.name(QColor::HexArgb),
                 ZODATheme::white10.name(QColor::HexArgb)));
    connect(close_, &QToolButton::clicked, this, &TabOverviewCard::closeRequested);
    top->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(top);

    domain_ = new QLabel(this);
    domain_->setObjectName(QStringLiteral("tabCardDomain"));
    domain_->setTextFormat(Qt::PlainText);
    domain_->setFont(theme.textTheme.bodySmall.font());
    domain_->setStyleSheet(colorRule(ZODATheme::mutedText));
    domain_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    alignToReadingSide(domain_);
    column->addWidget(domain_);
    // The stretch keeps the title row and domain line at the top however tall the card becomes.
    column->addStretch(1);
    // This call must come last because setTab writes to globe_, titleLabel_ and domain_.
    setTab(tab, isCurrent);
}

void TabOverviewCard::setTab(const TabModel& tab, bool isCurrent) {
    tabId_ = tab.id;
    isCurrent_ = isCurrent;
    title_ = tab.displayTitle();
    setAccessibleName(title_);
    // The globe, title weight and border (via isCurrent_) all follow isCurrent, so a card can
    // change between current and not without being rebuilt.
    globe_->setStyleSheet(colorRule(isCurrent ? ZODATheme::gold : ZODATheme::secondaryText));
    QFont titleFont = ZODATheme::darkTheme().textTheme.bodyMedium.font();
    // The theme font's size is overridden with a fixed 13 pixels; only the weight depends on
    // isCurrent.
    titleFont.setPixelSize(13);
    titleFont.setWeight(isCurrent ? QFont::Medium : QFont::Normal);
    titleLabel_->setFont(titleFont);
    domain_->setText(tab.domain());
    // A new title must be cut again right away, because the label's width has not changed and no
    // resize will come to do it.
    elide();
    // The repaint is needed because the border's width and colour in paintEvent come from
    // isCurrent_.
    update();
}

QString TabOverviewCard::domainText() const {
    return domain_->text();
}

int TabOverviewCard::heightForWidth(int width) const {
    // For example, width 180 gives qRound(180 / 1.5) = 120, so sizeHint is 180×120 and
    // minimumSizeHint is 60×40.
    return qRound(width / aspectRatio);
}

QSize TabOverviewCard::sizeHint() const {
    return QSize(180, heightForWidth(180));
}

QSize TabOverviewCard::minimumSizeHint() const {
    return QSize(60, heightForWidth(60));
}

void TabOverviewCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The title label's width follows the card's width, so the cut is redone on every resize.
    elide();
}

void TabOverviewCard::elide() {
    // One line, cut with an ellipsis at the width the card has now.
    const int width = qMax(0, titleLabel_->width());
    // The label's text is only ever the cut version, so title_ remains the source for each new cut
    // and for titleText().
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title_, Qt::ElideRight, width));
    // The tooltip always carries the whole title, so a cut title can still be read in full.
    titleLabel_->setToolTip(title_);
}

void TabOverviewCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = isCurrent_ ? 2 : 1;
    const QColor borderColor = isCurrent_ ? ZODATheme::gold : kFaintBorder;
    QColor fill = ZODATheme::firstSurface;
    // Pressed is checked first because a pressed card is normally also hovered, and the stronger
    // lightening must win.
    if (isPressed())
        fill = fill.lighter(140);
    else if (isHovered())
        fill = fill.lighter(120);

    const QRectF outer = QRectF(rect());
    QPainterPath outside;
    outside.addRoundedRect(outer, kRadius, kRadius);
    QPainterPath inside;
    // The inner rectangle is inset by the border width and its radius is reduced by the same
    // amount, so the ring's two curves stay even. On the current card the outer radius is 12 and
    // the inner is 10, inset by 2 pixels.
    inside.addRoundedRect(outer.adjusted(border, border, -border, -border), kRadius - border,
                          kRadius - border);
    painter.fillPath(outside.subtracted(inside), borderColor);
    // Only the inside gets the fill, so the ring is never overdrawn and a translucent border
    // colour blends with what lies behind the card.
    painter.fillPath(inside, fill);
}

}  // namespace zoda
