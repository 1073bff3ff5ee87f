/*
 * Runs the sign-in and sign-up form, with a collapsible name field, an email field, a password
 * field with a show/hide button, a mode switch and a guest exit. Every visible text follows
 * _isSignUp, _obscurePassword and the layout direction, so retranslate() is run after each of them
 * changes. A submit click starts the _submit() coroutine, which checks the fields with validate()
 * and calls AuthProvider. On success it refreshes the user, reinitialises BrowserProvider and
 * replaces the navigator stack with "/browser"; a sign-in whose account has no display name goes
 * to "/setup-profile" instead. While it waits, setLoading() covers the screen with an overlay
 * whose logo pulses.
 */
#include "auth_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/app_scope.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/async.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/debug_log.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/platform/shown_text.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

namespace {

// Shared by all three text fields; a focused field gets a 2 px gold border.
const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: #0F1629; color: #F0F0F0; border: 1px solid rgba(255,255,255,0.2);"
    " border-radius: 12px; padding: 12px; font-size: 15px; }"
    "QLineEdit:focus { border: 2px solid #FFC140; }");

// Labels start hidden. The error getters read only visible labels, so a hidden label counts as no
// error even if it still holds old text.
QLabel* errorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #EF4444; font-size: 12px;"));
    label->hide();
    return label;
}

// An empty text both blanks and hides the label, so passing QString() is how an error is removed.
void setFieldError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

}  // namespace

// The form is capped at 420 px and centred between two stretches. Every text is left empty here
// and filled by the retranslate() call at the end.
AuthScreen::AuthScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AuthScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);

    auto* form = new QWidget(this);
    form->setMaximumWidth(420);
    auto* layout = new QVBoxLayout(form);
    layout->setSpacing(8);

    auto* logo = new QLabel(form);
    logo->setPixmap(assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png"))
                        .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    title_ = new QLabel(form);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: #F0F0F0; font-size: 28px; font-weight: 700;"));
    subtitle_ = new QLabel(form);
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setStyleSheet(QStringLiteral("color: #B0B0B0; font-size: 14px;"));
    layout->addWidget(title_);
    layout->addWidget(subtitle_);
    layout->addSpacing(16);

    nameBox_ = new QWidget(form);
    auto* nameColumn = new QVBoxLayout(nameBox_);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    name_ = new QLineEdit(nameBox_);
    name_->setStyleSheet(kFieldStyle);
    nameErrorLabel_ = errorLabel(nameBox_);
    nameColumn->addWidget(name_);
    nameColumn->addWidget(nameErrorLabel_);
    // The name box starts collapsed at a maximum height of 0 and hidden, so setSignUpMode() can
    // animate maximumHeight up from 0.
    nameBox_->setMaximumHeight(0);
    nameBox_->hide();
    layout->addWidget(nameBox_);

    email_ = new QLineEdit(form);
    email_->setStyleSheet(kFieldStyle);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    emailErrorLabel_ = errorLabel(form);
    layout->addWidget(email_);
    layout->addWidget(emailErrorLabel_);

    password_ = new QLineEdit(form);
    password_->setStyleSheet(kFieldStyle);
    password_->setEchoMode(QLineEdit::Password);
    // The eye sits inside the field at its end, as a suffix; the text stops short of it.
    auto* eye = new QToolButton(password_);
    eye->setFont(icons::iconFont(22));
    eye->setStyleSheet(
        QStringLiteral("QToolButton { color: #6B7280; border: none; background: transparent; }"));
    eye->setCursor(Qt::PointingHandCursor);
    eye->setFocusPolicy(Qt::NoFocus);
    eye->setFixedSize(36, 36);
    eye_ = eye;
    // A layout installed on the line edit itself, with a leading stretch, pins the eye to the
    // field's trailing edge, 6 px in from it.
    auto* suffix = new QHBoxLayout(password_);
    suffix->setContentsMargins(0, 0, 6, 0);
    suffix->addStretch(1);
    suffix->addWidget(eye_);
    // The margins are not mirrored by Qt: the space for the eye goes to the side it stands on.
    followDirection(password_, [field = password_] {
        // 36 px of button plus the 6 px margin gives 42. In left-to-right text the right text
        // margin becomes 42; in right-to-left text the left one does.
        const int eyeSpace = 36 + 6;
        const bool rtl = field->layoutDirection() == Qt::RightToLeft;
        field->setTextMargins(rtl ? eyeSpace : 0, 0, rtl ? 0 : eyeSpace, 0);
    });
    passwordErrorLabel_ = errorLabel(form);
    layout->addWidget(password_);
    layout->addWidget(passwordErrorLabel_);
    layout->addSpacing(12);

    auto* submit = new QPushButton(form);
    submit->setMinimumHeight(52);
    submit->setCursor(Qt::PointingHandCursor);
    submit->setAutoDefault(false);
    submit->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FFC140; color: #0A1235; border: none; border-radius: 14px;"
        " font-size: 16px; font-weight: 700; }"
        "QPushButton:disabled { background: rgba(255,193,64,0.5); }"));
    submit_ = submit;
    layout->addWidget(submit_);

    auto* modeRow = new QHBoxLayout;
    modeRow->addStretch(1);
    modeLine_ = new QLabel(form);
    modeLine_->setStyleSheet(QStringLiteral("color: #B0B0B0;"));
    auto* mode = new QPushButton(form);
    mode->setFlat(true);
    mode->setAutoDefault(false);
    mode->setCursor(Qt::PointingHandCursor);
    mode->setStyleSheet(
        QStringLiteral("QPushButton { color: #FFC140; border: none; font-weight: 700; }"));
    mode_ = mode;
    modeRow->addWidget(modeLine_);
    modeRow->addWidget(mode_);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    auto* guest = new QPushButton(form);
    guest->setFlat(true);
    guest->setAutoDefault(false);
    guest->setCursor(Qt::PointingHandCursor);
    guest->setStyleSheet(QStringLiteral("QPushButton { color: #6B7280; border: none; }"));
    continue_ = guest;
    layout->addWidget(continue_, 0, Qt::AlignHCenter);

    column->addWidget(form, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The loading overlay covers the whole screen, so nothing can be pressed meanwhile.
    overlay_ = new QWidget(this);
    overlay_->setAttribute(Qt::WA_StyledBackground);
    overlay_->setStyleSheet(QStringLiteral("background: rgba(8,13,26,0.92);"));
    auto* overlayColumn = new QVBoxLayout(overlay_);
    overlayColumn->addStretch(1);
    overlayLogo_ = new QLabel(overlay_);
    overlayLogo_->setAlignment(Qt::AlignCenter);
    overlayLogo_->setStyleSheet(QStringLiteral("background: transparent;"));
    overlayTitle_ = new QLabel(overlay_);
    overlayTitle_->setAlignment(Qt::AlignCenter);
    overlayTitle_->setStyleSheet(QStringLiteral(
        "background: transparent; color: #F0F0F0; font-size: 18px; font-weight: 600;"));
    overlayWait_ = new QLabel(overlay_);
    overlayWait_->setAlignment(Qt::AlignCenter);
    overlayWait_->setStyleSheet(QStringLiteral("background: transparent; color: #B0B0B0;"));
    auto* spinner = new CircularProgressIndicator(overlay_);
    overlayColumn->addWidget(overlayLogo_);
    overlayColumn->addWidget(overlayTitle_);
    overlayColumn->addWidget(overlayWait_);
    overlayColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    overlayColumn->addStretch(1);
    overlay_->hide();

    // Scale runs 1.0 → 1.2 → 1.0 over 3 s and loops forever (-1). Only setLoading() starts and
    // stops it.
    _pulseAnimation = new QVariantAnimation(this);
    _pulseAnimation->setStartValue(1.0);
    _pulseAnimation->setKeyValueAt(0.5, 1.2);
    _pulseAnimation->setEndValue(1.0);
    _pulseAnimation->setDuration(3000);
    _pulseAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    _pulseAnimation->setLoopCount(-1);
    // Loaded once and captured by value, so each frame scales the original image rather than an
    // already scaled copy. At 1.2 the logo is int(80 × 1.2) = 96 px square; a null pixmap leaves
    // the label as it is.
    const QPixmap logoPixmap = assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png"));
    connect(_pulseAnimation, &QVariantAnimation::valueChanged, this,
            [this, logoPixmap](const QVariant& v) {
                const int side = int(80 * v.toReal());
                if (!logoPixmap.isNull())
                    overlayLogo_->setPixmap(logoPixmap.scaled(side, side, Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation));
            });

    // The click handler hands the coroutine to startWithoutWaiting instead of awaiting it.
    // Repeated clicks are stopped by the _isLoading check in _submit().
    connect(submit_, &QAbstractButton::clicked, this, [this] { startWithoutWaiting(_submit()); });
    connect(mode_, &QAbstractButton::clicked, this, [this] { setSignUpMode(!_isSignUp); });
    connect(eye_, &QAbstractButton::clicked, this, [this] {
        // Toggles the echo mode, then calls retranslate() so the icon swaps between visibility and
        // visibility_off.
        _obscurePassword = !_obscurePassword;
        password_->setEchoMode(_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
        retranslate();
    });
    connect(continue_, &QAbstractButton::clicked, this, [this] { continueWithoutAccount(); });
    retranslate();
}

AuthScreen::~AuthScreen() = default;

// When no localization is found from this widget, as before it joins a window, a static English
// set is used. It is built on the first such call and kept for the process.
const AppLocalizations& AuthScreen::texts() const {
    if (const AppLocalizations* inForce = AppLocalizations::of(this)) return *inForce;
    static const std::unique_ptr<AppLocalizations> english =
        lookupAppLocalizations(QStringLiteral("en"));
    return *english;
}

void AuthScreen::retranslate() {
    const AppLocalizations& t = texts();
    title_->setText(_isSignUp ? t.createAccount() : t.welcomeBack());
    subtitle_->setText(_isSignUp ? t.joinCommunity() : t.signInToContinue());
    // A field is announced by what it asks for, as its placeholder shows it.
    for (auto [field, text] : {std::pair{name_, t.fullName()}, std::pair{email_, t.emailAddress()},
                               std::pair{password_, t.password()}}) {
        field->setPlaceholderText(text);
        field->setAccessibleName(text);
    }
    eye_->setText(
        icons::iconText(icons::codePoint(_obscurePassword ? u"visibility_off" : u"visibility")));
    submit_->setText(_isSignUp ? t.createAccount() : t.signIn());
    modeLine_->setText(_isSignUp ? t.alreadyHaveAccount() : t.dontHaveAccount());
    mode_->setText(_isSignUp ? t.signIn() : t.signUp());
    // forDirection receives the layout direction along with the arrow's code point; the icon is
    // followed by two spaces and the button text.
    continue_->setText(
        icons::iconText(icons::forDirection(icons::codePoint(u"arrow_back"), layoutDirection())) +
        QStringLiteral("  ") + buttonText(t.continueWithoutAccount()));
    continue_->setAccessibleName(t.continueWithoutAccount());
    overlayTitle_->setText(_isSignUp ? t.creatingAccount() : t.signingIn());
    overlayWait_->setText(t.pleaseWait());
}

// Returns an empty string when the label is hidden, even if it still holds text.
QString AuthScreen::nameError() const {
    return nameErrorLabel_->isVisibleTo(this) ? nameErrorLabel_->text() : QString();
}
QString AuthScreen::emailError() const {
    return emailErrorLabel_->isVisibleTo(this) ? emailErrorLabel_->text() : QString();
}
QString AuthScreen::passwordError() const {
    return passwordErrorLabel_->isVisibleTo(this) ? passwordErrorLabel_->text() : QString();
}

void AuthScreen::setSignUpMode(bool signUp) {
    _isSignUp = signUp;
    // Only the name error is cleared on a mode switch; email and password errors stay until the
    // next validate().
    setFieldError(nameErrorLabel_, QString());
    // The name field grows and shrinks over 300 ms.
    auto* animation = new QPropertyAnimation(nameBox_, "maximumHeight", this);
    animation->setDuration(300);
    // A visible box starts from its current height, so toggling during a running animation carries
    // on from where the box stands rather than jumping.
    animation->setStartValue(nameBox_->isVisible() ? nameBox_->height() : 0);
    animation->setEndValue(signUp ? nameBox_->sizeHint().height() : 0);
    if (signUp) nameBox_->show();
    // Reads _isSignUp when the animation ends, not the signUp argument, so a mode toggled again
    // mid-animation wins. Lifting the cap to QWIDGETSIZE_MAX lets the box grow later when its
    // error label appears below the field.
    connect(animation, &QPropertyAnimation::finished, nameBox_, [this] {
        if (!_isSignUp)
            nameBox_->hide();
        else
            nameBox_->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    // Each toggle creates its own animation, and DeleteWhenStopped frees it when it ends.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    retranslate();
}

// Checked only on submit; values are not trimmed for the checks.
bool AuthScreen::validate() {
    const AppLocalizations& t = texts();
    QString nameText;
    // The name is required only when signing up. The email needs only to be non-empty and contain
    // '@', so "a@" passes.
    if (_isSignUp && name_->text().isEmpty()) nameText = t.pleaseEnterName();
    QString emailText;
    if (email_->text().isEmpty())
        emailText = t.pleaseEnterEmail();
    else if (!email_->text().contains(u'@'))
        emailText = t.pleaseEnterValidEmail();
    QString passwordText;
    if (password_->text().isEmpty())
        passwordText = t.pleaseEnterPassword();
    else if (_isSignUp && password_->text().size() < 6)
        passwordText = t.passwordTooShort();
    // All three labels are set on every call, so a corrected field loses its old error.
    setFieldError(nameErrorLabel_, nameText);
    setFieldError(emailErrorLabel_, emailText);
    setFieldError(passwordErrorLabel_, passwordText);
    return nameText.isEmpty() && emailText.isEmpty() && passwordText.isEmpty();
}

void AuthScreen::setLoading(bool loading) {
    _isLoading = loading;
    submit_->setEnabled(!loading);
    // The geometry is refreshed before showing, in case the screen was resized while the overlay
    // was hidden.
    overlay_->setGeometry(rect());
    overlay_->setVisible(loading);
    if (loading) {
        // raise() keeps the overlay above the form so it takes every click.
        overlay_->raise();
        _pulseAnimation->start();
    } else {
        _pulseAnimation->stop();
    }
}

QCoro::Task<> AuthScreen::_submit() {
    // The _isLoading guard makes a second click during a running submit return at once.
    if (_isLoading || !validate()) co_return;
    // The mode is fixed before any await, so the whole flow follows the mode the user submitted
    // with.
    const bool signUp = _isSignUp;
    setLoading(true);
    auto* auth = AppScope::read<AuthProvider>();
    // Name and email are trimmed before sending; the password is sent as typed.
    const QString name = name_->text().trimmed();
    const QString email = email_->text().trimmed();
    const QString password = password_->text();
    bool success = false;
    try {
        if (signUp)
            success = co_await auth->signUp(name, email, password);
        else
            success = co_await auth->signIn(email, password);
    } catch (...) {
        // The account exists and is signed in, but its name could not be set.
        const QString why = describeException(std::current_exception());
        debugPrint(QStringLiteral("[AuthScreen] Sign-up error: ") + why);
        setLoading(false);
        _showError(QStringLiteral("Account created, but your name could not be saved: ") + why);
        co_return;
    }
    // After the await the screen may have left the navigator's pages; stop before touching any
    // widget.
    if (!isShown()) co_return;
    if (!success) {
        setLoading(false);
        if (const std::optional<QString> message = auth->errorMessage()) {
            _showError(*message);
            // The message is cleared in the provider after being shown once, so a later failure
            // without its own message does not show it again.
            auth->clearError();
        }
        co_return;
    }
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    const bool hasName = user && user->displayName && !user->displayName->isEmpty();
    // A sign-in whose account has no display name goes to profile setup. Sign-up skips this check
    // because the name was just entered. Loading stays on, since this screen is replaced.
    if (!signUp && !hasName) {
        Navigator::of(this)->pushReplacementNamed(QStringLiteral("/setup-profile"));
        co_return;
    }
    try {
        // The user is refreshed before the browser is reinitialised for that user, each awaited in
        // turn.
        co_await auth->refreshUser();
        co_await AppScope::read<BrowserProvider>()->reinitializeForNewUser();
        if (!isShown()) co_return;
        // A predicate that always returns false removes every page below, so the browser becomes
        // the only page.
        Navigator::of(this)->pushNamedAndRemoveUntil(QStringLiteral("/browser"),
                                                     [](const QString&) { return false; });
    } catch (...) {
        const QString why = describeException(std::current_exception());
        debugPrint(QStringLiteral("[AuthScreen] Initialization error: ") + why);
        // The overlay is turned off only when the screen is still shown.
        if (!isShown()) co_return;
        setLoading(false);
        _showError(QStringLiteral("Successful login, but failed to load your cave: ") + why);
    }
}

void AuthScreen::_showError(const QString& message) {
    showErrorSnackBar(this, message, u"error_outline");
}

// Without a navigator the press does nothing.
void AuthScreen::continueWithoutAccount() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // At the first launch nothing lies below this screen: the guest's screen is the browser.
    if (navigator->canPop())
        navigator->pop();
    else
        navigator->pushReplacementNamed(QStringLiteral("/browser"));
}

bool AuthScreen::isShown() const {
    const Navigator* navigator = Navigator::of(this);
    // Compares by pointer. pages() holds non-const pointers, hence the const_cast.
    return navigator && navigator->pages().contains(const_cast<AuthScreen*>(this));
}

// Built before it is placed, the screen learns its language when it joins the window.
void AuthScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A ParentChange can change which localization AppLocalizations::of finds, so the texts are
    // set again.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void AuthScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the overlay covering the whole screen at any size.
    overlay_->setGeometry(rect());
}

void AuthScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZODATheme::pageBackground);
    // Two soft glows behind the form.
    QRadialGradient top(QPointF(width() * 0.15, height() * 0.1), width() * 0.6);
    top.setColorAt(0, withAlpha(ZODATheme::secondaryBlue, 90));
    top.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), top);
    QRadialGradient bottom(QPointF(width() * 0.9, height() * 0.95), width() * 0.5);
    bottom.setColorAt(0, withAlpha(ZODATheme::gold, 40));
    bottom.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), bottom);
}

}  // namespace zoda
