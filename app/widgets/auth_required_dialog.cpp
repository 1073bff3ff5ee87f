/*
 * Builds the premium-feature dialog from a lock title row, a fixed plain-text message, and two
 * AlertDialog actions: Maybe Later and a primary Create Account. The Create Account button also
 * gets its own click handler, which runs onCreateAccount at most once.
 */
#include "auth_required_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "dialog_title_row.h"

namespace zoda {

AuthRequiredDialog::AuthRequiredDialog(std::function<void()> onCreateAccount, QWidget* parent)
    : AlertDialog(parent),
      message_(QStringLiteral("Create an account to use Fossil Mode and other premium features.")) {
    setObjectName(QStringLiteral("authRequiredDialog"));

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(dialogTitleRow(icons::codePoint(u"lock"), ZODATheme::gold,
                                     QStringLiteral("Premium Feature")));

    const ThemeData theme = ZODATheme::darkTheme();
    auto* text = new QLabel(message_);
    text->setObjectName(QStringLiteral("authRequiredText"));
    // Plain text and word wrap let the fixed message break across lines within the dialog's width.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(theme.textTheme.bodyMedium.font());
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(theme.textTheme.bodyMedium.color.name(QColor::HexArgb)));
    column->addWidget(text);
    setContent(body);

    maybeLater_ = addAction(QStringLiteral("Maybe Later"), false, ZODATheme::secondaryText);
    maybeLater_->setObjectName(QStringLiteral("maybeLater"));
    createAccount_ = addPrimaryAction(QStringLiteral("Create Account"), true);
    createAccount_->setObjectName(QStringLiteral("createAccount"));
    // Runs after the action has closed the dialog.
    connect(createAccount_, &QPushButton::clicked, this,
            [onCreateAccount = std::move(onCreateAccount), done = false]() mutable {
                // Once, however often the button is pressed during the exit animation.
                if (done || !onCreateAccount) return;
                // The flag is set before the call, so a click that arrives while onCreateAccount
                // runs also returns early.
                done = true;
                onCreateAccount();
            });
}

}  // namespace zoda
