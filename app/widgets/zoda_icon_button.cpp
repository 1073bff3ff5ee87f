/*
 * Draws a square button whose colours move between three looks (idle, hover, active) by blending
 * along one 0-to-1 animation. restyle is the only place a transition starts: the state setters and
 * the enter and leave handlers change isActive_ or _isHovered and call it. It takes what is drawn
 * now as from_, sets to_ to targetLook() and restarts transition_. Each animation tick stores
 * progress_ and repaints, and paintEvent draws currentLook(), the blend at progress_. Taps reach
 * onTap_ through the clicked connection, and the pointing-hand cursor is shown only while onTap_
 * is set.
 */
#include "zoda_icon_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"

namespace zoda {

namespace {

constexpr QColor kHoverIcon = argbColor(0xFFF0F0F0);
constexpr QColor kIdleIcon = argbColor(0xFFB0B0B0);

// Blends channel by channel; a fully transparent end takes the other end's hue, so a fill
// fades in and out instead of passing through black.
QColor blend(const QColor& a, const QColor& b, qreal t) {
    // Example: fading from transparent black to (240,240,240,255) at t = 0.5 would give a dark
    // grey (120,120,120,128); taking the hue of the other end gives (240,240,240,128) instead.
    const QColor from = a.alpha() == 0 ? withAlpha(b, 0) : a;
    const QColor to = b.alpha() == 0 ? withAlpha(a, 0) : b;
    // Each channel is rounded on its own, so t = 0 returns exactly from and t = 1 exactly to.
    auto mix = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()), mix(from.alpha(), to.alpha()));
}

}  // namespace

ZODAIconButton::ZODAIconButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(boxSize, boxSize);
    // Both ends equal and progress_ starting at 1 make the first paint show the settled look with
    // no animation.
    from_ = to_ = targetLook();

    transition_ = new QVariantAnimation(this);
    transition_->setStartValue(0.0);
    transition_->setEndValue(1.0);
    transition_->setDuration(transitionMs);
    connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
    // progress_ is forced to exactly 1 so that currentLook() returns to_ itself rather than the
    // last blended tick.
    connect(transition_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1;
        update();
        emit lookSettled();
    });
    // clicked fires whether or not an action is set, so the action is checked here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
    updateCursor();
}

ZODAIconButton::ZODAIconButton(char32_t icon, const QString& tooltip, std::function<void()> onTap,
                               QWidget* parent)
    : ZODAIconButton(parent) {
    setIcon(icon);
    setToolTip(tooltip);
    // The tooltip doubles as the accessible name.
    setAccessibleName(tooltip);
    setOnTap(std::move(onTap));
}

void ZODAIconButton::setIcon(char32_t codePoint) {
    if (icon_ == codePoint) return;
    icon_ = codePoint;
    update();
}

void ZODAIconButton::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    updateCursor();
}

void ZODAIconButton::setActive(bool active) {
    if (isActive_ == active) return;
    isActive_ = active;
    restyle();
}

void ZODAIconButton::setActiveColor(std::optional<QColor> color) {
    // nullopt and an explicit default gold give the same accent, so restyle's target check starts
    // no transition between them.
    if (activeColor_ == color) return;
    activeColor_ = color;
    restyle();
}

ZODAIconButton::Look ZODAIconButton::lookFor(bool isActive, bool isHovered, const QColor& accent) {
    // The active look ignores hover: the accent at alpha 30 for the fill, 80 for the border and
    // 255 for the icon.
    if (isActive) return {withAlpha(accent, 30), withAlpha(accent, 80), withAlpha(accent, 255)};
    if (isHovered) return {ZODATheme::white10, Qt::transparent, kHoverIcon};
    return {Qt::transparent, Qt::transparent, kIdleIcon};
}

ZODAIconButton::Look ZODAIconButton::currentLook() const {
    if (progress_ >= 1) return to_;
    return {blend(from_.background, to_.background, progress_),
            blend(from_.border, to_.border, progress_), blend(from_.icon, to_.icon, progress_)};
}

bool ZODAIconButton::isTransitioning() const {
    return transition_->state() == QAbstractAnimation::Running;
}

QSize ZODAIconButton::sizeHint() const {
    return QSize(boxSize, boxSize);
}

QSize ZODAIconButton::minimumSizeHint() const {
    return sizeHint();
}

void ZODAIconButton::restyle() {
    const Look target = targetLook();
    // Returning early keeps repeated enter events, or setters that leave the look unchanged, from
    // restarting a running blend.
    if (target == to_) return;
    // A change in mid-transition starts from what is drawn now.
    from_ = currentLook();
    to_ = target;
    progress_ = 0;
    // Stopping first makes a running animation start again from 0.
    transition_->stop();
    transition_->start();
    update();
}

void ZODAIconButton::updateCursor() {
    if (onTap_)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ZODAIconButton::paintEvent(QPaintEvent*) {
    const Look look = currentLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF box(0, 0, boxSize, boxSize);
    QPainterPath outer;
    outer.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.setPen(Qt::NoPen);
    // Of lookFor's looks only the active one has a border, so this branch runs in the active look
    // and while blending into or out of it.
    if (look.border.alpha() > 0) {
        // The border is a ring inside the box and the fill stops at it, so neither tints the
        // other.
        const qreal w = borderWidth;
        QPainterPath inner;
        // The inner radius is reduced by the border width so the ring is equally thick along the
        // corners.
        inner.addRoundedRect(box.adjusted(w, w, -w, -w), cornerRadius - w, cornerRadius - w);
        painter.fillPath(outer.subtracted(inner), look.border);
        if (look.background.alpha() > 0) painter.fillPath(inner, look.background);
    } else if (look.background.alpha() > 0) {
        painter.fillPath(outer, look.background);
    }

    // A zero code point means no icon; only the box is drawn.
    if (icon_ != 0) {
        painter.setPen(look.icon);
        painter.setFont(icons::iconFont(iconSize));
        painter.drawText(box, Qt::AlignCenter, icons::iconText(shownIcon()));
    }
}

char32_t ZODAIconButton::shownIcon() const {
    return icons::forDirection(icon_, layoutDirection());
}

bool ZODAIconButton::event(QEvent* event) {
    // shownIcon() depends on the layout direction, so a direction change needs a repaint.
    if (event->type() == QEvent::LayoutDirectionChange) update();
    return QAbstractButton::event(event);
}

void ZODAIconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    _isHovered = true;
    restyle();
}

void ZODAIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    _isHovered = false;
    restyle();
}

}  // namespace zoda
