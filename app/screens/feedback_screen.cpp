/*
 * Builds a feedback page with a five-star rating row, a text box and a submit button, and sends
 * the trimmed text with the rating through the feedback service. Each translatable text registers
 * a setter in texters_, which retranslate replays when the locale or the parent changes. setRating
 * and setSubmitting keep the stars and the button in step with _rating and _isSubmitting. The
 * button starts _submitFeedback, which on success pops this screen and shows a snack bar on the
 * page beneath it.
 */
#include "feedback_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/auth_provider.h"
#include "app/services/feedback_service.h"
#include "app/widgets/screen_app_bar.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

// Each label whose text depends on the language pushes a lambda into texters_ right after it is
// made, so a later language change rewrites it without rebuilding any widget.
FeedbackScreen::FeedbackScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FeedbackScreen"));
    const AppLocalizations& t = texts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* bar = new ScreenAppBar(QString(), ZODATheme::primaryText, t.sendFeedback(), this);
    QLabel* barTitle = bar->titleLabel();
    texters_.push_back(
        [barTitle](const AppLocalizations& l) { barTitle->setText(l.sendFeedback()); });
    back_ = bar->backButton();
    column->addWidget(bar);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto* icon = new QLabel(icons::iconText(icons::codePoint(u"feedback")), body);
    icon->setFont(icons::iconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: #FFC140;"));
    auto* heading = new QLabel(t.weValueYourInput(), body);
    texters_.push_back(
        [heading](const AppLocalizations& l) { heading->setText(l.weValueYourInput()); });
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #F0F0F0; font-size: 22px; font-weight: 700;"));
    auto* sub = new QLabel(t.helpUsImprove(), body);
    texters_.push_back([sub](const AppLocalizations& l) { sub->setText(l.helpUsImprove()); });
    sub->setAlignment(Qt::AlignCenter);
    sub->setStyleSheet(QStringLiteral("color: #B0B0B0;"));
    auto* rate = new QLabel(t.howWouldYouRate(), body);
    texters_.push_back([rate](const AppLocalizations& l) { rate->setText(l.howWouldYouRate()); });
    rate->setStyleSheet(QStringLiteral("color: #F0F0F0; font-size: 15px; font-weight: 600;"));
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(sub);
    layout->addSpacing(12);
    layout->addWidget(rate);
    auto* starRow = new QHBoxLayout;
    starRow->addStretch(1);
    // Stars are numbered from 1 to 5 and each click passes its own n, so clicking the third star
    // sets the rating to 3 and fills stars 1 to 3.
    for (int n = 1; n <= 5; ++n) {
        auto* star = new QToolButton(body);
        star->setFont(icons::iconFont(36));
        star->setCursor(Qt::PointingHandCursor);
        star->setStyleSheet(QStringLiteral(
            "QToolButton { color: #FFC140; border: none; background: transparent; }"));
        connect(star, &QAbstractButton::clicked, this, [this, n] { setRating(n); });
        stars_.append(star);
        starRow->addWidget(star);
    }
    starRow->addStretch(1);
    layout->addLayout(starRow);
    auto* yours = new QLabel(t.yourFeedback(), body);
    texters_.push_back([yours](const AppLocalizations& l) { yours->setText(l.yourFeedback()); });
    yours->setStyleSheet(QStringLiteral("color: #F0F0F0; font-size: 15px; font-weight: 600;"));
    layout->addWidget(yours);
    message_ = new QPlainTextEdit(body);
    message_->setPlaceholderText(t.feedbackInputHint());
    texters_.push_back(
        [this](const AppLocalizations& l) { message_->setPlaceholderText(l.feedbackInputHint()); });
    // Six text lines plus 28 pixels for padding and border; with a line spacing of 17 this gives 6
    // × 17 + 28 = 130 pixels.
    message_->setFixedHeight(message_->fontMetrics().lineSpacing() * 6 + 28);
    message_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: #0F1629; color: #F0F0F0; border: 1px solid "
                       "rgba(255,255,255,0.2);"
                       " border-radius: 12px; padding: 8px; }"));
    layout->addWidget(message_);
    auto* submit = new QPushButton(body);
    submit->setMinimumHeight(52);
    submit->setAutoDefault(false);
    submit->setStyleSheet(QStringLiteral(
        "QPushButton { background: #FFC140; color: #0A1235; border: none; border-radius: 14px; "
        "font-size: 16px;"
        " font-weight: 700; } QPushButton:disabled { background: rgba(255,193,64,0.5); }"));
    submit_ = submit;
    layout->addWidget(submit_);
    layout->addStretch(1);
    column->addWidget(body, 1);

    // The coroutine is started without being awaited, so the click returns at once; clicks that
    // come while it runs end early through the _isSubmitting check.
    connect(submit_, &QAbstractButton::clicked, this,
            [this] { startWithoutWaiting(_submitFeedback()); });
    // These calls fill in the star glyphs and the button text, which were left empty above; rating
    // 0 shows five empty stars.
    setRating(0);
    setSubmitting(false);
}

// Built before it is placed, the screen learns its language when it joins the window.
void FeedbackScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        retranslate();
}

void FeedbackScreen::retranslate() {
    const AppLocalizations& t = texts();
    for (const auto& setText : texters_) setText(t);
    // The button text joins an icon with the localized label and is not in texters_, so it is
    // redrawn here through setSubmitting with the current state; the null check covers a call that
    // comes before the button exists.
    if (submit_) setSubmitting(_isSubmitting);
}

const AppLocalizations& FeedbackScreen::texts() const {
    // When no localization is reachable from this widget, such as before it is placed, an English
    // set is used; the static is built on first use and shared by every instance.
    if (const AppLocalizations* inForce = AppLocalizations::of(this)) return *inForce;
    static const std::unique_ptr<AppLocalizations> english =
        lookupAppLocalizations(QStringLiteral("en"));
    return *english;
}

void FeedbackScreen::setRating(int rating) {
    _rating = rating;
    // Stars at or below the rating get the filled glyph; only the first star's accessible name is
    // singular.
    for (int n = 1; n <= stars_.size(); ++n) {
        stars_[n - 1]->setText(
            icons::iconText(icons::codePoint(n <= rating ? u"star" : u"star_border")));
        stars_[n - 1]->setAccessibleName(n == 1 ? QStringLiteral("1 star")
                                                : QStringLiteral("%1 stars").arg(n));
    }
}

void FeedbackScreen::setSubmitting(bool submitting) {
    _isSubmitting = submitting;
    submit_->setEnabled(!submitting);
    // While sending, the button is disabled and shows only an ellipsis; its accessible name keeps
    // the full label in both states.
    submit_->setText(submitting ? QStringLiteral("…")
                                : icons::iconText(icons::codePoint(u"send")) +
                                      QStringLiteral("  ") + texts().submitFeedback());
    submit_->setAccessibleName(texts().submitFeedback());
}

QCoro::Task<> FeedbackScreen::_submitFeedback() {
    if (_isSubmitting) co_return;
    const AppLocalizations& t = texts();
    const QString message = message_->toPlainText().trimmed();
    // A message of only whitespace trims to empty and shows a hint instead of being sent.
    if (message.isEmpty()) {
        showSnackBar(this, t.feedbackHint());
        co_return;
    }
    // The guarded pointer becomes null if the screen is destroyed during the await, and is what
    // the error snack bar is given.
    QPointer<FeedbackScreen> self(this);
    setSubmitting(true);
    const QString userId = AppScope::read<AuthProvider>()->userIdOrAnonymous();
    try {
        co_await AppScope::read<FeedbackService>()->submitFeedback(userId, message, _rating);
        // After the await the screen may have been popped, so isShown confirms it is still on the
        // navigator's stack before widgets are touched or the stack changed.
        if (isShown()) {
            SnackBar bar;
            bar.text = t.feedbackSent();
            bar.icon = icons::codePoint(u"check_circle");
            // Shown on the screen below, which stays after this one closes.
            Navigator* navigator = Navigator::of(this);
            setSubmitting(false);
            const QList<QWidget*> pages = navigator->pages();
            // With pages [Home, Feedback] the size is 2 and index 0 gives Home; with this page
            // alone the navigator itself is used. The page is taken before maybePop changes the
            // list.
            QWidget* below = pages.size() > 1 ? pages.at(pages.size() - 2) : nullptr;
            navigator->maybePop();
            showSnackBar(below ? below : navigator, std::move(bar));
            co_return;
        }
    } catch (...) {
        if (isShown()) {
            showErrorSnackBar(self, t.error() + QStringLiteral(": ") +
                                        describeException(std::current_exception()));
        }
    }
    // Reached after a failure, or when the service returned while the screen was no longer shown,
    // in which case the button is left alone.
    if (isShown()) setSubmitting(false);
}

bool FeedbackScreen::isShown() const {
    const Navigator* navigator = Navigator::of(this);
    // The const_cast is needed because the page list holds non-const QWidget pointers.
    return navigator && navigator->pages().contains(const_cast<FeedbackScreen*>(this));
}

void FeedbackScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Paints the page colour over the whole widget, behind its children.
    painter.fillRect(rect(), ZODATheme::pageBackground);
}

}  // namespace zoda
