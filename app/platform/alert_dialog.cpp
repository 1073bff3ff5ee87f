/*
 * Lays out a dialog frame as one column: icon, title, text or content, then an action row. Each
 * part starts hidden and shows only once a setter gives it something. Every button connects its
 * click to closeOverlay with its own stored result, so the dialog ends with the value of whichever
 * action is pressed. The width is held between 280 and 560, by both the size constraints and
 * sizeHint.
 */
#include "alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/shown_text.h"
#include "overlays.h"

namespace zoda {

namespace {

constexpr int kMinWidth = 280;
constexpr int kMaxWidth = 560;

QString colorRule(const QColor& c) {
    return QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb));
}

}  // namespace

AlertDialog::AlertDialog(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("alertDialog"));
    ZODATheme::setRole(this, ThemeRole::dialog);
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    // Fonts and colours are read from the dark theme once, here.
    const ThemeData theme = ZODATheme::darkTheme();

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("alertDialogIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFont(icons::iconFont(24));
    // Hidden until setIcon gives a non-zero code.
    icon_->hide();
    column_->addWidget(icon_);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("alertDialogTitle"));
    title_->setWordWrap(true);
    // Plain text, so markup characters in a title show as typed.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(theme.textTheme.headlineMedium.font());
    title_->setStyleSheet(colorRule(theme.colorScheme.onSurface));
    title_->hide();
    column_->addWidget(title_);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("alertDialogText"));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(theme.textTheme.bodyMedium.font());
    text_->setStyleSheet(colorRule(theme.textTheme.bodyMedium.color));
    text_->hide();
    column_->addWidget(text_);

    actionRow_ = new QWidget(this);
    actionRow_->setObjectName(QStringLiteral("alertDialogActions"));
    actionLayout_ = new QHBoxLayout(actionRow_);
    actionLayout_->setContentsMargins(0, 8, 0, 0);
    actionLayout_->setSpacing(8);
    // The stretch comes first, so buttons added later sit at the trailing end.
    actionLayout_->addStretch(1);
    actionRow_->hide();
    column_->addWidget(actionRow_);
}

AlertDialog::AlertDialog(const QString& title, const QString& text, QWidget* parent)
    : AlertDialog(parent) {
    setTitle(title);
    setText(text);
}

void AlertDialog::setIcon(char32_t codePoint, const QColor& color) {
    // A zero code clears the icon and hides it.
    icon_->setText(codePoint ? icons::iconText(codePoint) : QString());
    icon_->setStyleSheet(
        colorRule(color.isValid() ? color : ZODATheme::darkTheme().colorScheme.onSurface));
    icon_->setVisible(codePoint != 0);
    // With an icon the title is centred under it.
    title_->setAlignment(codePoint ? Qt::AlignHCenter : Qt::AlignLeading);
}

void AlertDialog::setTitle(const QString& title) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
}

void AlertDialog::setText(const QString& text) {
    text_->setText(text);
    // The text stays hidden while content is set, even when setText comes after setContent.
    text_->setVisible(!text.isEmpty() && !content_);
}

void AlertDialog::setContent(QWidget* content) {
    // The previous content is deleted later, so only one content widget is kept. A null argument
    // removes the content but leaves the text hidden until setText is called again.
    if (content_) content_->deleteLater();
    content_ = content;
    text_->hide();
    if (!content) return;
    content->setParent(this);
    // Inserted just before the action row with stretch 1, so it takes any extra height.
    column_->insertWidget(column_->indexOf(actionRow_), content, 1);
    content->show();
}

QPushButton* AlertDialog::addAction(const QString& label, const QVariant& result,
                                    const QColor& textColor) {
    auto* button = new QPushButton(buttonText(label), actionRow_);
    button->setFlat(true);
    ZODATheme::setRole(button, ThemeRole::textButton);
    if (textColor.isValid()) {
        // The style sheet sets this button's text colour on top of its theme role.
        button->setStyleSheet(QStringLiteral("color: %1;").arg(textColor.name(QColor::HexArgb)));
    }
    return addButton(button, result);
}

QPushButton* AlertDialog::addPrimaryAction(const QString& label, const QVariant& result) {
    return addButton(new QPushButton(buttonText(label), actionRow_), result);
}

QPushButton* AlertDialog::addButton(QPushButton* button, const QVariant& result) {
    button->setCursor(Qt::PointingHandCursor);
    // The result is captured by value. The click passes this dialog and that result to
    // closeOverlay.
    connect(button, &QPushButton::clicked, this, [this, result] { closeOverlay(this, result); });
    actionLayout_->addWidget(button);
    // The row shows from the first button on.
    actionRow_->show();
    return button;
}

QList<QPushButton*> AlertDialog::actions() const {
    // Only the row's direct children are found. Every button is created with actionRow_ as its
    // parent, so they come back in the order they were added.
    return actionRow_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QSize AlertDialog::sizeHint() const {
    QSize hint = QFrame::sizeHint();
    // For example, a natural width of 700 gives 560, and 200 gives 280.
    hint.setWidth(qBound(kMinWidth, hint.width(), kMaxWidth));
    return hint;
}

}  // namespace zoda
