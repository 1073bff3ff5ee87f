/*
 * Shows a welcome dialog once per user over a given screen and records that it was seen.
 * showIfNeeded waits until the screen is visible, using the UntilShown awaiter and its
 * ShowWatcher. It then reads the stored flag and calls show, which opens a WelcomeDialog through
 * showDialog; when the dialog closes with a result, show writes the flag and may push the feedback
 * route. WelcomeDialog builds a scrollable column of six parts and retranslates them when its
 * locale or parent changes. It also caps its height to a share of the window and, once its route
 * has opened, brings each part in after a staggered delay.
 */
#include "welcome_popup.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <coroutine>
#include <utility>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/box_shadow.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_route.h"
#include "app/platform/overlays.h"
#include "app/platform/shared_preferences.h"
#include "app/platform/shown_text.h"
#include "app/services/auth_service.h"
#include "app/widgets/screen_parts.h"

namespace zoda {

namespace {

// Serves both as the dialog's maximum width and as the width its size hint asks for.
constexpr int kMaxWidth = 400;
// Share of the top-level window's height the dialog may take; in fitToWindow a window 800 pixels
// tall gives a maximum of 680.
constexpr qreal kMaxHeightShare = 0.85;
// Corner radius shared by the painted fill, glow and border.
constexpr qreal kRadius = 24;
// The barrier: black at 87 %.
constexpr QColor kBarrier = QColor(0, 0, 0, 222);
// Pushed after the dialog closes with kOpenFeedback.
const QString kFeedbackRoute = QStringLiteral("/feedback");
// The value the dialog closes with when the feedback tip was tapped.
const QString kOpenFeedback = QStringLiteral("feedback");

// Gives #AARRGGBB, so colours with alpha keep their alpha inside style sheets.
QString colorText(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// Labels built here wrap by default; the badge turns wrapping back off so it stays on one line.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* l = coloredLabel(text, font, color, parent);
    l->setWordWrap(true);
    return l;
}

// The logo in a white circle with a gold glow.
class LogoBadge : public QWidget {
public:
    // The 128-pixel square leaves 16 pixels on each side for the glow around the circle.
    explicit LogoBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("welcomeLogo"));
        setFixedSize(128, 128);
        logo_ = assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // 128 minus 2 × 16 gives a 96-pixel circle; the shadow radius of 48 is half of that, so
        // the shadow is round as well.
        const QRectF placed = QRectF(rect()).adjusted(16, 16, -16, -16);
        paintBoxShadow(&painter, placed, 48,
                       BoxShadow{withAlpha(ZODATheme::gold, 100), 16, 2, QPointF()});
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(placed);
        // A logo that failed to load leaves the white circle empty.
        if (!logo_.isNull()) {
            // The 80-pixel image is centred in the 96-pixel circle, leaving an 8-pixel white ring.
            QRectF image(QPointF(), QSizeF(80, 80));
            image.moveCenter(placed.center());
            painter.drawPixmap(image.toRect(), logo_);
        }
    }

private:
    QPixmap logo_;
};

// A button whose icon and text stand together in its middle, the icon first in the reading
// direction; the style sheet's own drawing sets them far apart when reading right to left.
class CentredIconButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        // The option is filled as usual, then stripped of icon and text so the style draws only
        // the background and frame; icon and text are painted by hand below.
        initStyleOption(&option);
        const QIcon shownIcon = option.icon;
        const QString shownText = option.text;
        option.icon = QIcon();
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        constexpr int kGap = 8;
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        // Measured with the same flags used for drawing, so the width used for centring matches
        // what is painted.
        const int textWidth = fontMetrics().size(flags, shownText).width();
        const QSize iconSize = option.iconSize;
        // Centres icon, gap and text as one block. For a 300-pixel button, a 20-pixel icon and 100
        // pixels of text: left = (300 − 20 − 8 − 100) / 2 = 86, so the icon sits at 86 and the
        // text at 114; right to left, the text sits at 86 and the icon at 194.
        const int left = (width() - iconSize.width() - kGap - textWidth) / 2;
        const bool rtl = isRightToLeft();
        const QRect iconRect(rtl ? left + textWidth + kGap : left,
                             (height() - iconSize.height()) / 2, iconSize.width(),
                             iconSize.height());
        const QRect textRect(rtl ? left : left + iconSize.width() + kGap, 0, textWidth, height());
        shownIcon.paint(&painter, iconRect);
        // Black, as the explore button's style sheet sets for its text.
        painter.setPen(Qt::black);
        painter.drawText(textRect, flags, shownText);
    }
};

// From the event loop, never inside the event or the destructor that woke it.
void resumeLater(std::coroutine_handle<> waiter) {
    // Queued on the application object, the resume runs after the current event or destruction has
    // returned, so the coroutine never continues inside the call stack that woke it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

// Wakes its waiter once the widget is shown, or when the widget goes away.
class ShowWatcher : public QObject {
public:
    // Parented to the watched widget, the watcher is destroyed with it, and that is what makes the
    // destructor's wake-up fire when the widget goes away.
    ShowWatcher(QWidget* widget, std::coroutine_handle<> waiter)
        : QObject(widget), waiter_(waiter) {
        widget->installEventFilter(this);
    }
    ~ShowWatcher() override {
        // A handle that is still set means no Show event came first, so the widget is being
        // destroyed; the waiter is woken so it can find its guard empty.
        if (waiter_) resumeLater(waiter_);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && waiter_) {
            // The handle is cleared before deleteLater, so the destructor does not resume the same
            // coroutine a second time.
            resumeLater(std::exchange(waiter_, {}));
            deleteLater();
        }
        // The event is only observed and never consumed, so the widget still handles its own Show.
        return false;
    }

private:
    std::coroutine_handle<> waiter_;
};

// Awaited as a named value: ends once the widget is visible or gone. It holds a plain pointer;
// the caller keeps the widget's guard and asks it again after the wait. Written here because
// QCoro 0.8 awaits signals, and a widget's showing is an event with no signal of its own.
struct UntilShown {
    QWidget* widget;
    // An already visible widget skips the suspension and no watcher is created.
    bool await_ready() const noexcept { return widget->isVisible(); }
    // The watcher belongs to the widget as its parent, so nothing here keeps or frees it.
    void await_suspend(std::coroutine_handle<> waiter) const { new ShowWatcher(widget, waiter); }
    void await_resume() const noexcept {}
};

}  // namespace

QString WelcomePopup::currentUserId() {
    return AuthService::instance().currentUserIdOrAnonymous();
}

// The key is seenKeyPrefix followed by the user id.
QCoro::Task<bool> WelcomePopup::hasSeenPopup(QString userId) {
    SharedPreferences* preferences = co_await SharedPreferences::getInstance();
    const QString key = seenKeyPrefix + userId;
    // An absent value counts as false, so a user with no stored flag sees the dialog.
    const bool seen = preferences->getBool(key).value_or(false);
    co_return seen;
}

QCoro::Task<> WelcomePopup::markAsSeen(QString userId) {
    SharedPreferences* preferences = co_await SharedPreferences::getInstance();
    const QString key = seenKeyPrefix + userId;
    // Awaited so the flag is written before the caller goes on.
    co_await preferences->setBool(key, true);
}

QCoro::Task<> WelcomePopup::showIfNeeded(QPointer<QWidget> context) {
    // The browser screen built for a new account is placed in the window after it asks, and a
    // screen may be covered by another when it asks: it waits until it is in view.
    while (context && !context->isVisible()) {
        // The awaiter holds only the raw pointer. The loop reads the QPointer again after each
        // wake, because the watcher also wakes it when the widget is destroyed.
        const UntilShown untilShown{context.data()};
        co_await untilShown;
    }
    if (!context) co_return;
    const QString userId = currentUserId();
    const bool seen = co_await hasSeenPopup(userId);
    // The screen may have closed while the stored flag was being read.
    if (seen || !context) co_return;
    co_await show(context);
}

QCoro::Task<> WelcomePopup::show(QPointer<QWidget> context) {
    if (!context) co_return;
    // Taken before the dialog opens, so the flag is written for the user who saw it even if the
    // account changes while it is up.
    const QString userId = currentUserId();
    DialogOptions options;
    // A tap on the barrier does not close the dialog; its buttons close it with true or with
    // kOpenFeedback.
    options.barrierDismissible = false;
    options.barrierColor = kBarrier;
    options.insetPadding = QMargins(20, 24, 20, 24);
    // A new WelcomeDialog is built only when the overlay calls the builder.
    const OverlayBuilder dialog = [] { return new WelcomeDialog(); };
    const OverlayResult result = co_await showDialog(context, dialog, options);
    // Only its own buttons close it; without a result the window went away with it open,
    // and it shows again at the next start.
    if (!result) co_return;
    // Either button marks the popup as seen, the feedback tip included.
    co_await markAsSeen(userId);
    if (result && result->toString() == kOpenFeedback) {
        // With the screen gone the root navigator is used, so the feedback screen still opens.
        Navigator* navigator = context ? Navigator::of(context) : Navigator::root();
        if (navigator) navigator->pushNamed(kFeedbackRoute);
    }
}

// Texts are left empty here and filled by retranslate at the end, the same path that runs again on
// locale and parent changes.
WelcomeDialog::WelcomeDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("welcomeDialog"));
    setMaximumWidth(kMaxWidth);

    auto* outer = new QVBoxLayout(this);
    // The 2-pixel margin keeps the scroll area inside the painted border; sizeHint adds the same 4
    // pixels back.
    outer->setContentsMargins(2, 2, 2, 2);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("welcomeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // Resizable content with no horizontal bar makes the labels wrap to the viewport width instead
    // of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("welcomeBody"));
    // The selector names the body by object name, so the transparency applies to that widget and
    // does not reach the labels and buttons inside it.
    body->setStyleSheet(QStringLiteral("#welcomeBody { background: transparent; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* logo = new LogoBadge(body);
    column->addWidget(logo, 0, Qt::AlignHCenter);

    QLabel* title = label(QString(), themeTextFont(24, QFont::Bold), ZODATheme::gold, body);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    QLabel* badge = label(QString(), themeTextFont(12, QFont::Bold, 1), ZODATheme::gold, body);
    badge->setObjectName(QStringLiteral("welcomeBadge"));
    badge->setWordWrap(false);
    badge->setAlignment(Qt::AlignCenter);
    // The fill and border are the gold with alpha 38 and 120; colorText keeps that alpha in the
    // style sheet.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; "
                                        "border-radius: 18px; padding: 10px 16px;")
                             .arg(colorText(ZODATheme::gold),
                                  colorText(withAlpha(ZODATheme::gold, 38)),
                                  colorText(withAlpha(ZODATheme::gold, 120))));
    column->addWidget(badge, 0, Qt::AlignHCenter);

    auto* paragraphs = new QWidget(body);
    auto* paragraphColumn = new QVBoxLayout(paragraphs);
    paragraphColumn->setContentsMargins(0, 0, 0, 0);
    paragraphColumn->setSpacing(12);
    // Filled by reference, so both entries of paragraphs_ receive their labels.
    for (QLabel*& paragraph : paragraphs_) {
        paragraph = label(QString(), themeTextFont(14, QFont::Normal), ZODATheme::secondaryText,
                          paragraphs);
        paragraph->setObjectName(QStringLiteral("welcomeParagraph"));
        // Rich text is needed for the line-height paragraph that retranslate wraps around each
        // text.
        paragraph->setTextFormat(Qt::RichText);
        paragraph->setAlignment(Qt::AlignCenter);
        paragraphColumn->addWidget(paragraph);
    }
    column->addWidget(paragraphs);

    // The button serves as a container: its own text stays empty, and a layout inside it holds the
    // icon and the two lines.
    auto* tip = new QPushButton(body);
    tip->setObjectName(QStringLiteral("welcomeFeedbackTip"));
    tip->setCursor(Qt::PointingHandCursor);
    tip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; "
                       "text-align: left; }")
            .arg(colorText(withAlpha(ZODATheme::gold, 26))));
    auto* tipRow = new QHBoxLayout(tip);
    tipRow->setContentsMargins(14, 12, 14, 12);
    tipRow->setSpacing(12);
    tipRow->addWidget(iconLabel(u"lightbulb", ZODATheme::gold, 24, tip));
    auto* tipTexts = new QVBoxLayout();
    tipTexts->setSpacing(2);
    tipLines_[0] = label(QString(), themeTextFont(14, QFont::Medium), ZODATheme::primaryText, tip);
    tipLines_[1] =
        label(QString(), themeTextFont(13, QFont::Normal), ZODATheme::secondaryText, tip);
    tipTexts->addWidget(tipLines_[0]);
    tipTexts->addWidget(tipLines_[1]);
    tipRow->addLayout(tipTexts, 1);
    // Closing with kOpenFeedback tells show to mark the popup as seen and then push the feedback
    // route.
    connect(tip, &QPushButton::clicked, this,
            [this] { closeOverlay(this, QVariant(kOpenFeedback)); });
    feedback_ = tip;
    column->addWidget(tip);

    // The text starts empty; retranslate sets it through setButtonText.
    auto* explore = new CentredIconButton(
        icons::icon(icons::codePoint(u"rocket_launch"), Qt::black, 20), QString(), body);
    explore->setObjectName(QStringLiteral("letsExplore"));
    explore->setCursor(Qt::PointingHandCursor);
    explore->setFixedHeight(52);
    explore->setFont(themeTextFont(16, QFont::Bold));
    explore->setStyleSheet(
        QStringLiteral("QPushButton { color: black; background: %1; border: none; "
                       "border-radius: 16px; }")
            .arg(ZODATheme::gold.name()));
    // Closing with true only marks the popup as seen.
    connect(explore, &QPushButton::clicked, this, [this] { closeOverlay(this, QVariant(true)); });
    explore_ = explore;
    column->addWidget(explore);

    scroll_->setWidget(body);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);
    // The order of parts_ matches the six delays in startEntrances, and the logo must stay first
    // because only index 0 gets the drop and bounce.
    parts_ = {logo, title, badge, paragraphs, tip, explore};
    title_ = title;
    badge_ = badge;
    // Runs with whatever localizations this widget can reach so far; event runs it again after
    // reparenting.
    retranslate();
}

// Built before the route places it in the window, the dialog learns its language there.
bool WelcomeDialog::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        retranslate();
    return QWidget::event(event);
}

void WelcomeDialog::retranslate() {
    // Falls back to English when no localizations are found from this widget.
    const AppLocalizations& t = AppLocalizations::ofOrEnglish(this);
    title_->setText(t.welcomeToZODA());
    badge_->setText(t.earlyAccessVersion());
    const QString paragraphs[2] = {t.thankYouEarlyAdopter(), t.feedbackInvaluable()};
    for (int i = 0; i < 2; ++i)
        paragraphs_[i]->setText(QStringLiteral("<p style='line-height: 150%'>%1</p>")
                                    .arg(paragraphs[i].toHtmlEscaped()));
    tipLines_[0]->setText(t.shareYourThoughts());
    tipLines_[1]->setText(t.settingsArrowFeedback());
    // The button has no text of its own, so its accessible name is built from the two lines.
    feedback_->setAccessibleName(t.shareYourThoughts() + QLatin1Char(' ') +
                                 t.settingsArrowFeedback());
    // Sized from the inner row's hint after the texts change, so the button is at least as tall as
    // its icon and two lines now need.
    feedback_->setMinimumHeight(feedback_->layout()->sizeHint().height());
    setButtonText(explore_, t.letsExplore());
}

QSize WelcomeDialog::sizeHint() const {
    // As wide as allowed, as tall as the whole content; the route keeps it inside the window.
    const QLayout* body = scroll_->widget()->layout();
    // The 4 pixels are the outer layout's 2-pixel margins on each side. When the body layout
    // supports height-for-width, its height is computed at 396 pixels, so wrapped paragraphs are
    // counted.
    const int inner = kMaxWidth - 4;
    const int height = body->hasHeightForWidth() ? body->totalHeightForWidth(inner)
                                                 : body->totalSizeHint().height();
    return QSize(kMaxWidth, height + 4);
}

void WelcomeDialog::fitToWindow() {
    const QWidget* top = window();
    // Skipped when the dialog is its own window, since there is no larger window to bound it.
    if (top && top != this) setMaximumHeight(qRound(top->height() * kMaxHeightShare));
}

bool WelcomeDialog::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed on the window in showEvent, so each resize of the window recomputes
    // the cap; the event is passed on unchanged.
    if (event->type() == QEvent::Resize && watched == window()) fitToWindow();
    return QWidget::eventFilter(watched, event);
}

void WelcomeDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every showing, because the window may have been resized while the dialog was hidden.
    fitToWindow();
    // Everything below runs once: later showings install no second filter and replay no entrances.
    if (entered_) return;
    entered_ = true;
    if (window() != this) window()->installEventFilter(this);
    // Started at the first showing so that startEntrances can subtract the time already spent
    // waiting for the route.
    shown_.start();
    // The parts' effects would nest in the dialog's own entrance effect (the engine cannot
    // paint through both), so they start once the dialog stands.
    OverlayRoute* route = OverlayRoute::of(this);
    // While the route is still opening, the entrances wait for its opened signal once; with no
    // route, or one already open, they start at once.
    if (route && !route->isOpen())
        connect(route, &OverlayRoute::opened, this, &WelcomeDialog::startEntrances,
                Qt::SingleShotConnection);
    else
        startEntrances();
}

void WelcomeDialog::startEntrances() {
    // Each part comes in after its own delay, counted from the dialog's first showing.
    const QList<int> delays = {200, 300, 400, 500, 600, 700};
    // If the route opened 350 ms after the first showing, the logo starts at once (200 − 350 is
    // clamped to 0) and the fourth part, at 500, starts after 150 ms.
    const int elapsed = int(shown_.elapsed());
    for (int i = 0; i < parts_.size(); ++i) {
        const bool logo = i == 0;
        // The logo drops 40 pixels over 1000 ms with a bounce; each other part rises over 400 ms
        // with a cubic ease.
        QAbstractAnimation* entrance = EntranceEffect::animate(
            parts_[i], logo ? Entrance::drop(40) : Entrance::rise(), qMax(0, delays[i] - elapsed),
            logo ? 1000 : 400, this, logo ? QEasingCurve::OutBounce : QEasingCurve::OutCubic);
        // Each animation deletes itself when it stops.
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void WelcomeDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 pixel so the outer half of the 2-pixel border stays within the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Vertical gradient from the second surface at the top to the page background at the bottom.
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, ZODATheme::secondSurface);
    fill.setColorAt(1, ZODATheme::pageBackground);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, fill);
    // The glow inside the edge, then the 2-pixel gold border.
    painter.setPen(QPen(withAlpha(ZODATheme::gold, 40), 6));
    painter.drawPath(path);
    painter.setPen(QPen(withAlpha(ZODATheme::gold, 100), 2));
    painter.drawPath(path);
}

}  // namespace zoda
