/*
 * Free functions that build and style common widgets: fills, boxes, dividers, coloured labels,
 * icon labels and the error snack bar. The direction helpers rest on DirectionFollower, a QObject
 * child of the widget that filters its events and reruns a stored action on each
 * LayoutDirectionChange. showGlyph and alignToReadingSide use it to redo their work whenever the
 * reading direction flips, and iconLabel builds on showGlyph.
 */
#include "screen_parts.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/overlays.h"
#include "app/platform/snack_bar_controller.h"

namespace zoda {

void fillBackground(QWidget* page, const QColor& color) {
    // Without autoFillBackground the Window colour set below would not be painted behind the
    // children.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, color);
    page->setPalette(palette);
}

QWidget* hairlineDivider(QWidget* parent) {
    auto* divider = new QWidget(parent);
    divider->setFixedHeight(1);
    // Needed for a plain QWidget to paint the background its style sheet gives it.
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(ZODATheme::hairline.name(QColor::HexArgb)));
    return divider;
}

QWidget* filledBox(const QString& objectName, const QColor& color, QWidget* parent, int radius,
                   const QColor& border) {
    auto* box = new QWidget(parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    // Scoped by #objectName so children of the box do not take the background; for example,
    // filledBox("card", c, p, 12) yields "#card { background: #AARRGGBB; border-radius: 12px; }".
    QString style =
        QStringLiteral("#%1 { background: %2;").arg(objectName, color.name(QColor::HexArgb));
    if (radius > 0) style += QStringLiteral(" border-radius: %1px;").arg(radius);
    if (border.isValid())
        style += QStringLiteral(" border: 1px solid %1;").arg(border.name(QColor::HexArgb));
    box->setStyleSheet(style + QStringLiteral(" }"));
    return box;
}

QLabel* coloredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

namespace {

// Runs an action now and again whenever its widget's reading direction changes.
class DirectionFollower : public QObject {
public:
    DirectionFollower(QWidget* widget, std::function<void()> apply)
        : QObject(widget), apply_(std::move(apply)) {
        // Parented to the widget, so the follower and its filter are deleted with it; apply runs
        // once here before any direction change.
        widget->installEventFilter(this);
        apply_();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) apply_();
        // Returning false lets every event, the direction change included, reach the widget as
        // usual.
        return false;
    }

private:
    std::function<void()> apply_;
};

}  // namespace

void followDirection(QWidget* widget, std::function<void()> apply) {
    // Ownership passes to widget through the QObject parent; repeated calls on one widget stack
    // independent followers.
    new DirectionFollower(widget, std::move(apply));
}

void showGlyph(QLabel* label, char32_t codePoint) {
    followDirection(label, [label, codePoint] {
        label->setText(icons::iconText(icons::forDirection(codePoint, label->layoutDirection())));
    });
}

void alignToReadingSide(QLabel* label) {
    // Only the vertical part of the label's current alignment is kept; AlignAbsolute makes left
    // and right mean screen sides, so Qt does not mirror the chosen side a second time under
    // right-to-left.
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    followDirection(label, [label, vertical] {
        label->setAlignment(
            vertical | Qt::AlignAbsolute |
            (label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    });
}

QLabel* iconLabel(QStringView iconName, const QColor& color, int pixelSize, QWidget* parent) {
    // The text starts empty and is filled by showGlyph's first apply, which runs before this
    // function returns.
    QLabel* label = coloredLabel(QString(), icons::iconFont(pixelSize), color, parent);
    label->setAlignment(Qt::AlignCenter);
    showGlyph(label, icons::codePoint(iconName));
    return label;
}

void showErrorSnackBar(const QWidget* anchor, const QString& message, QStringView iconName) {
    SnackBar bar;
    bar.text = message;
    bar.backgroundColor = ZODATheme::errorRed;
    bar.textColor = ZODATheme::primaryText;
    // Without an icon name the bar's icon field keeps its default.
    if (!iconName.isEmpty()) bar.icon = icons::codePoint(iconName);
    showSnackBar(anchor, std::move(bar));
}

}  // namespace zoda
