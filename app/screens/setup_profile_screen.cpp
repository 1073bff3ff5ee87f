/*
 * Runs a two-page stacked layout: a loading view first, then a name form. The constructor starts
 * _initializeProfile, which waits, updates the status text, reloads the browser data for the new
 * user and then switches to the form, prefilled with the account's display name if it has one. The
 * save button and Return both run _saveProfile. It checks the trimmed name, stores it on the
 * account, refreshes the signed-in user and then makes the browser the only page; skip goes
 * straight to the browser. _isLoading and _isSaving gate saving, and isShown is checked after each
 * await so a screen taken off the navigator's stack stops early.
 */
#include "setup_profile_screen.h"

#include <qcoro/qcorotimer.h>

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/zoda_loading_widget.h"

namespace zoda {

namespace {

// Suspends the caller for ms milliseconds on a single-shot timer; the timer lives in the coroutine
// frame, so it stays alive until it fires.
QCoro::Task<> pause(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

}  // namespace

SetupProfileScreen::SetupProfileScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SetupProfileScreen"));
    stack_ = new QStackedLayout(this);
    // Page 0 of the stack, shown first, carries the initial status text.
    loading_ = new ZODALoadingWidget(_statusText, this);
    stack_->addWidget(loading_);

    // Page 1: the form, centred vertically by the stretches above and below its column.
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch(1);
    auto* badge = new QLabel(QStringLiteral("🦖"), form);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("font-size: 56px;"));
    auto* title = new QLabel(QStringLiteral("Welcome to the Pack!"), form);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #F0F0F0; font-size: 28px; font-weight: 700;"));
    auto* question = new QLabel(QStringLiteral("What should we call you, explorer?"), form);
    question->setAlignment(Qt::AlignCenter);
    question->setStyleSheet(QStringLiteral("color: #B0B0B0; font-size: 15px;"));
    name_ = new QLineEdit(form);
    name_->setPlaceholderText(QStringLiteral("Enter your name"));
    name_->setAlignment(Qt::AlignCenter);
    name_->setMaximumWidth(420);
    name_->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #0F1629; color: #F0F0F0; border: 1px solid rgba(255,255,255,0.2);"
        " border-radius: 12px; padding: 12px; font-size: 16px; } QLineEdit:focus { border: 2px "
        "solid #FFC140; }"));
    nameErrorLabel_ = new QLabel(form);
    nameErrorLabel_->setAlignment(Qt::AlignCenter);
    nameErrorLabel_->setStyleSheet(QStringLiteral("color: #EF4444; font-size: 12px;"));
    nameErrorLabel_->hide();
    auto* save = new QPushButton(form);
    save->setMinimumSize(240, 52);
    save->setAutoDefault(false);
    save->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FFC140; color: #0A1235; border: none; border-radius: 14px; "
        "font-size: 16px;"
        " font-weight: 700; } QPushButton:disabled { background: rgba(255,193,64,0.5); }"));
    save_ = save;
    auto* skip = new QPushButton(QStringLiteral("Skip for now"), form);
    skip->setFlat(true);
    skip->setAutoDefault(false);
    skip->setStyleSheet(QStringLiteral("QPushButton { color: #6B7280; border: none; }"));
    skip_ = skip;
    auto* info = new QLabel(
        icons::iconText(icons::codePoint(u"info_outline")) +
            QStringLiteral("  Your browsing data is synced across devices when signed in!"),
        form);
    info->setAlignment(Qt::AlignCenter);
    info->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 12px;"));
    for (QWidget* w : {static_cast<QWidget*>(badge), static_cast<QWidget*>(title),
                       static_cast<QWidget*>(question)})
        column->addWidget(w);
    column->addWidget(name_, 0, Qt::AlignHCenter);
    column->addWidget(nameErrorLabel_);
    column->addWidget(save_, 0, Qt::AlignHCenter);
    column->addWidget(skip_, 0, Qt::AlignHCenter);
    column->addWidget(info);
    column->addStretch(1);
    stack_->addWidget(form);
    // Gives the save button its label and enables both buttons before the form is ever shown.
    setSaving(false);

    // Both clicks and Return start the same save without waiting for it; the save itself drops
    // calls made while loading or saving.
    connect(save_, &QAbstractButton::clicked, this,
            [this] { startWithoutWaiting(_saveProfile()); });
    connect(name_, &QLineEdit::returnPressed, this,
            [this] { startWithoutWaiting(_saveProfile()); });
    connect(skip_, &QAbstractButton::clicked, this, [this] { _skipForNow(); });
    startWithoutWaiting(_initializeProfile());
}

QString SetupProfileScreen::nameError() const {
    // isVisibleTo(this) counts the label as shown even while the screen itself is not on screen; a
    // hidden label reads as an empty error.
    return nameErrorLabel_->isVisibleTo(this) ? nameErrorLabel_->text() : QString();
}

QCoro::Task<> SetupProfileScreen::_initializeProfile() {
    // Held for the snack bar, which gets a guarded pointer rather than a raw one.
    QPointer<SetupProfileScreen> self(this);
    co_await pause(1500);
    _statusText = QStringLiteral("Preparing your browsing den...");
    loading_->setMessage(_statusText);
    co_await pause(1000);
    // A screen already taken off the navigator's stack during the waits stops before touching the
    // browser data.
    if (!isShown()) co_return;
    try {
        co_await AppScope::read<BrowserProvider>()->reinitializeForNewUser();
    } catch (...) {
        // The form still comes up: the browser loads the user's data again when it opens.
        debugPrint(QStringLiteral("[SetupProfile] Initialization error: ") +
                   describeException(std::current_exception()));
        showSnackBar(
            self, QStringLiteral(
                      "Could not load your browsing data; it will load when the browser opens."));
    }
    if (!isShown()) co_return;
    // Reached after the reload succeeds or fails; clearing _isLoading is what lets _saveProfile
    // run.
    _isLoading = false;
    stack_->setCurrentIndex(1);
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    // Only a non-empty display name is prefilled; otherwise the field stays empty.
    if (user && user->displayName && !user->displayName->isEmpty())
        name_->setText(*user->displayName);
    emit loaded();
}

QCoro::Task<> SetupProfileScreen::_saveProfile() {
    // Return pressed during loading, or a second click during a save, does nothing.
    if (_isSaving || _isLoading) co_return;
    const QString name = name_->text().trimmed();
    QString error;
    // The name is trimmed first, so "  A " becomes "A", has size 1 and gets the length error,
    // while "Al" passes. A valid name clears and hides an earlier error.
    if (name.isEmpty())
        error = QStringLiteral("Please enter your name");
    else if (name.size() < 2)
        error = QStringLiteral("Name must be at least 2 characters");
    nameErrorLabel_->setText(error);
    nameErrorLabel_->setVisible(!error.isEmpty());
    if (!error.isEmpty()) co_return;
    QPointer<SetupProfileScreen> self(this);
    // Both buttons stay disabled while the name is stored.
    setSaving(true);
    try {
        co_await AuthService::instance().updateDisplayName(name);
        // Each later step runs only while the screen is still on the stack. A failure of
        // refreshUser also lands in the catch, after the name has already been stored.
        if (isShown()) co_await AppScope::read<AuthProvider>()->refreshUser();
        if (isShown()) openBrowser();
    } catch (...) {
        const QString why = describeException(std::current_exception());
        if (isShown()) {
            showErrorSnackBar(self, QStringLiteral("Failed to save profile: ") + why);
        }
    }
    // Buttons come back only while the screen is still on the stack, for example after a failure.
    if (isShown()) setSaving(false);
}

void SetupProfileScreen::_skipForNow() {
    openBrowser();
}

void SetupProfileScreen::openBrowser() {
    // A predicate that is false for every route removes all pages beneath, so the browser becomes
    // the only page. Without a navigator nothing happens.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/browser"),
                                           [](const QString&) { return false; });
}

void SetupProfileScreen::setSaving(bool saving) {
    _isSaving = saving;
    save_->setEnabled(!saving);
    skip_->setEnabled(!saving);
    // While saving, the label is an ellipsis. Otherwise the arrow icon is mirrored for
    // right-to-left layouts.
    save_->setText(saving ? QStringLiteral("…")
                          : QStringLiteral("Let's Explore!  ") +
                                icons::iconText(icons::forDirection(
                                    icons::codePoint(u"arrow_forward"), layoutDirection())));
    // The accessible name stays the same in both states, so the icon and the ellipsis are not read
    // out.
    save_->setAccessibleName(QStringLiteral("Let's Explore!"));
}

bool SetupProfileScreen::isShown() const {
    const Navigator* navigator = Navigator::of(this);
    // The const_cast only lets the const method look itself up in the stack's page list.
    return navigator && navigator->pages().contains(const_cast<SetupProfileScreen*>(this));
}

void SetupProfileScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZODATheme::pageBackground);
}

}  // namespace zoda
