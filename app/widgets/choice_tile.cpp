/*
 * Implements ChoiceTile and choiceList. A ChoiceTile is a pressable row with an optional leading
 * widget, an eliding title, a subtitle shown only when it is not empty, and an optional trailing
 * widget. choiceList stacks tiles in a transparent column that scrolls vertically. A tile emits
 * chosen() on a tap through PressableFrame's onTap, or on Return, Enter or Space. At rest it draws
 * nothing; it draws a rounded highlight while hovered, pressed or focused. Dialogs build their
 * tiles first and then pass the list to choiceList, which places them in its column.
 */
#include "choice_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/widgets/elided_label.h"

namespace zoda {

namespace {

// Corner radius of the highlight, in pixels.
constexpr int kRadius = 12;

// Text colour as #AARRGGBB on a transparent background, so the tile's own paint shows through
// behind the labels.
QString colorRule(const QColor& color) {
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

}  // namespace

ChoiceTile::ChoiceTile(QWidget* leading, const QString& title, const QString& subtitle,
                       QWidget* parent)
    : PressableFrame(parent), leading_(leading) {
    setObjectName(QStringLiteral("choiceTile"));
    setFocusPolicy(Qt::StrongFocus);
    // The accessible name is taken from the title only here, at construction.
    setAccessibleName(title);

    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(8, 8, 8, 8);
    row_->setSpacing(16);
    if (leading_) {
        // The tile reparents the leading widget, so callers may create it without a parent.
        leading_->setParent(this);
        row_->addWidget(leading_, 0, Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    const ThemeData theme = ZODATheme::darkTheme();

    title_ = new ElidedLabel(title, this);
    title_->setObjectName(QStringLiteral("choiceTileTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(theme.textTheme.bodyLarge.font());
    title_->setStyleSheet(colorRule(ZODATheme::primaryText));
    // Long titles end in an ellipsis at the dialog's width instead of widening it.
    texts->addWidget(title_);

    subtitle_ = new ElidedLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("choiceTileSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(theme.textTheme.bodySmall.font());
    subtitle_->setStyleSheet(colorRule(ZODATheme::mutedText));
    // Hidden when empty, so a one-line tile gets no blank second line.
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(subtitle_);

    // Stretch 1 gives the texts the spare width and pushes a trailing widget to the row's end.
    row_->addLayout(texts, 1);
}

void ChoiceTile::setTrailing(QWidget* trailing) {
    // The old trailing widget is deleted by the event loop rather than at once; passing nullptr
    // only removes the current one.
    if (trailing_) trailing_->deleteLater();
    trailing_ = trailing;
    if (!trailing_) return;
    trailing_->setParent(this);
    // Added after the text column, so it sits at the end of the row.
    row_->addWidget(trailing_, 0, Qt::AlignVCenter);
    // A widget given a new parent stays hidden until shown, even when that parent is visible.
    trailing_->show();
}

QString ChoiceTile::title() const {
    return title_->text();
}

QString ChoiceTile::subtitle() const {
    return subtitle_->text();
}

QLabel* ChoiceTile::iconLabel(char32_t codePoint, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(icons::iconText(codePoint), parent);
    label->setObjectName(QStringLiteral("choiceTileIcon"));
    label->setFont(icons::iconFont(24));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(40, 40);
    label->setStyleSheet(colorRule(color));
    return label;
}

QSize ChoiceTile::minimumSizeHint() const {
    // Titles may shrink to nothing; the row keeps the leading and trailing parts.
    QSize hint = QFrame::minimumSizeHint();
    // Caps the minimum width at 160 px: a base minimum of 400 becomes 160, while 120 stays 120.
    hint.setWidth(qMin(hint.width(), 160));
    return hint;
}

void ChoiceTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            emit chosen();
            return;
        default:
            // Any other key goes to QFrame's default handling.
            QFrame::keyPressEvent(event);
    }
}

void ChoiceTile::paintEvent(QPaintEvent*) {
    // Nothing is painted at rest, so the dialog surface behind the tile shows.
    if (!isHovered() && !isPressed() && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // Pressed uses its own overlay colour; hover and focus share white10.
    painter.fillPath(path, isPressed() ? argbColor(0x29FFFFFF) : ZODATheme::white10);
}

QWidget* choiceList(const QList<ChoiceTile*>& tiles, int maxHeight, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("choiceList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // widgetResizable makes the column follow the viewport's width, and with horizontal scrolling
    // off, long titles elide instead of scrolling.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list stands on the dialog's or sheet's surface.
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget {"
                       " background: transparent; }"));
    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("choiceListItems"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (ChoiceTile* tile : tiles) layout->addWidget(tile);
    // The trailing stretch keeps the tiles packed at the top when the area is taller than they
    // are.
    layout->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    // As tall as the tiles, up to maxHeight; beyond that the list scrolls.
    scroll->setFixedHeight(qMin(maxHeight, column->sizeHint().height()));
    return scroll;
}

}  // namespace zoda
