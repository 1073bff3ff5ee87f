/*
 * Builds the top bar of a pushed screen as one horizontal row: back button, leading glyph or text,
 * a title that takes the spare width, then actions appended in call order. The back button starts
 * hidden, and showEvent decides on each show whether the screen's navigator can go back. Its click
 * finds the navigator from the button itself and asks it to pop.
 */
#include "screen_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/navigator.h"

namespace zoda {

ScreenAppBar::ScreenAppBar(const QString& icon, const QColor& iconColor, const QString& title,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("screenAppBar"));
    ZODATheme::setRole(this, ThemeRole::appBar);
    setMinimumHeight(56);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, 4, 8, 4);
    row_->setSpacing(8);

    back_ = makeBackButton(ZODATheme::primaryText, this);
    back_->setVisible(false);
    row_->addWidget(back_);

    auto* lead = new QLabel(this);
    lead->setObjectName(QStringLiteral("appBarIcon"));
    const char32_t point = icons::codePoint(icon);
    // When icons::codePoint gives 0, icon is not a known icon name and is shown as plain text at
    // 22 px rather than as a 24 px glyph; an empty icon hides the label but keeps its place in the
    // row.
    if (point) {
        lead->setText(icons::iconText(point));
        lead->setFont(icons::iconFont(24));
    } else {
        lead->setText(icon);
        QFont font = lead->font();
        font.setPixelSize(22);
        lead->setFont(font);
    }
    lead->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(iconColor.name(QColor::HexArgb)));
    lead->setVisible(!icon.isEmpty());
    row_->addWidget(lead);

    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    ZODATheme::setRole(title_, ThemeRole::appBarTitle);
    row_->addWidget(title_, 1);
}

QPushButton* ScreenAppBar::makeBackButton(const QColor& color, QWidget* parent) {
    auto* back = new QPushButton(parent);
    back->setObjectName(QStringLiteral("back"));
    back->setFlat(true);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setIcon(icons::icon(icons::codePoint(u"arrow_back"), color, 24));
    back->setIconSize(QSize(24, 24));
    // The button is the connection's context, so the connection goes with it; the navigator is
    // looked up at click time, and with none found the click does nothing.
    QObject::connect(back, &QPushButton::clicked, back, [back] {
        if (Navigator* navigator = Navigator::of(back)) navigator->maybePop();
    });
    return back;
}

QToolButton* ScreenAppBar::addAction(const QString& icon, const QColor& color,
                                     const QString& tooltip, const QString& purpose) {
    auto* action = new QToolButton(this);
    action->setAutoRaise(true);
    action->setToolTip(tooltip);
    // Announced by what it does; the icon's name means nothing to a listener.
    action->setAccessibleName(purpose.isEmpty() ? tooltip : purpose);
    action->setIcon(icons::icon(icons::codePoint(icon), color, 24));
    action->setIconSize(QSize(24, 24));
    action->setCursor(Qt::PointingHandCursor);
    // Added after the title, whose stretch factor of 1 pushes every action to the far end of the
    // bar.
    row_->addWidget(action);
    return action;
}

void ScreenAppBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Navigator* navigator = Navigator::of(this);
    // Checked on every show, as the navigator's stack may have changed since the bar was built or
    // last shown.
    back_->setVisible(navigator && navigator->canPop());
}

}  // namespace zoda
