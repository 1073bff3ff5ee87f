/*
 * Builds the placeholder a list screen shows when it is empty: an icon, a heading and a line of
 * text stacked in a column. Stretches above and below keep that column centred in the view, and it
 * fades in whenever the view is shown. A static helper builds the loading body, a progress ring
 * centred the same way.
 */
#include "empty_state_view.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/entrance_effect.h"

namespace zoda {

EmptyStateView::EmptyStateView(const QString& icon, const QString& heading, const QString& text,
                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* outer = new QVBoxLayout(this);
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(12);

    auto* mark = new QLabel(content_);
    mark->setObjectName(QStringLiteral("emptyIcon"));
    mark->setAlignment(Qt::AlignCenter);
    // A zero code point means the string is not taken as an icon name. It is then shown as plain
    // text, such as an emoji, at 64 pixels instead of in the 80-pixel icon font.
    const char32_t point = icons::codePoint(icon);
    if (point) {
        mark->setText(icons::iconText(point));
        mark->setFont(icons::iconFont(80));
    } else {
        mark->setText(icon);
        QFont font = mark->font();
        font.setPixelSize(64);
        mark->setFont(font);
    }
    mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(ZODATheme::mutedText.name(QColor::HexArgb)));
    column->addWidget(mark);

    heading_ = new QLabel(heading, content_);
    heading_->setObjectName(QStringLiteral("emptyHeading"));
    ZODATheme::setTextStyle(heading_, TextStyleName::titleLarge);
    heading_->setAlignment(Qt::AlignCenter);
    column->addWidget(heading_);

    text_ = new QLabel(text, content_);
    text_->setObjectName(QStringLiteral("emptyText"));
    ZODATheme::setTextStyle(text_, TextStyleName::bodyMedium);
    text_->setAlignment(Qt::AlignCenter);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::secondaryText.name()));
    column->addWidget(text_);

    // The two equal stretches share the spare height evenly, so the content stays vertically
    // centred at any view height.
    outer->addStretch(1);
    outer->addWidget(content_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

void EmptyStateView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // This runs on every show, so the fade plays again each time the view reappears.
    // DeleteWhenStopped frees each animation once it has run.
    EntranceEffect::animate(content_, Entrance::fade(), 0, 500, this)
        ->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* EmptyStateView::loadingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("loading"));
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new CircularProgressIndicator(view), 0, Qt::AlignCenter);
    column->addStretch(1);
    return view;
}

}  // namespace zoda
