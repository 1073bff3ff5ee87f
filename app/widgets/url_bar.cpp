#include "url_bar.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVariantAnimation>
#include <algorithm>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/box_shadow.h"
#include "app/platform/entrance_effect.h"
#include "plugins/site_name.h"

namespace zoda {

namespace {

constexpr int kFieldHeight = 48;
constexpr int kSideMargin = 16;
constexpr int kVerticalMargin = 8;
constexpr qreal kRadius = 24;
constexpr int kIconSize = 20;
const QColor kFieldColour = argbColor(0xFF0F1629);
const QColor kGrey = argbColor(0xFF9E9E9E);

const QString kSecurePrefix = QStringLiteral("https") + QStringLiteral("://");
const QString kPlainPrefix = QStringLiteral("http") + QStringLiteral("://");

QString removeFirst(QString text, const QString& fragment) {
    const qsizetype at = text.indexOf(fragment);
    if (at >= 0) text.remove(at, fragment.size());
    return text;
}

QToolButton* iconButton(const QString& name, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(36, 36);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->hide();
    return button;
}

}  // namespace

UrlBar::UrlBar(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      field_(new QLineEdit(this)),
      status_(new QLabel(this)),
      statusFade_(new QGraphicsOpacityEffect(status_)),
      // On the beat the rest of a tab's opening shares: one composition of the window for all.
      statusAnimation_(tabOpeningAnimation(this)),
      bookmark_(iconButton(QStringLiteral("urlBarBookmark"), QStringLiteral("Bookmark"), this)),
      stop_(iconButton(QStringLiteral("urlBarStop"), QStringLiteral("Stop"), this)),
      reload_(iconButton(QStringLiteral("urlBarReload"), QStringLiteral("Reload"), this)),
      clear_(iconButton(QStringLiteral("urlBarClear"), QString(), this)) {
    setObjectName(QStringLiteral("urlBar"));
    setFixedHeight(kFieldHeight + 2 * kVerticalMargin);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin + 16, kVerticalMargin, kSideMargin + 4, kVerticalMargin);
    row->setSpacing(0);

    field_->setObjectName(QStringLiteral("urlBarField"));
    field_->setPlaceholderText(QStringLiteral("Search or enter URL"));
    field_->setAccessibleName(field_->placeholderText());
    field_->setFrame(false);
    // Editing starts when the user picks the field, not when the window hands out its first
    // focus: the bar opens showing the address with its buttons.
    field_->setFocusPolicy(Qt::ClickFocus);
    field_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    QFont font = field_->font();
    font.setPixelSize(14);
    field_->setFont(font);
    field_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none;"
                       " color: #F0F0F0; }"));
    showAddress();
    field_->installEventFilter(this);
    row->addWidget(field_, 1);

    status_->setObjectName(QStringLiteral("urlBarStatus"));
    status_->setFont(icons::iconFont(kIconSize));
    status_->setFixedSize(32, 36);
    status_->setAlignment(Qt::AlignCenter);
    status_->setGraphicsEffect(statusFade_);
    statusAnimation_->setDuration(200);
    statusAnimation_->setStartValue(0.0);
    statusAnimation_->setEndValue(1.0);
    connect(statusAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { statusFade_->setOpacity(value.toReal()); });
    row->addWidget(status_);

    for (QToolButton* button : {bookmark_, stop_, reload_, clear_}) row->addWidget(button);
    stop_->setIcon(icons::icon(icons::codePoint(u"close"), kGrey, kIconSize));
    reload_->setIcon(icons::icon(icons::codePoint(u"refresh"), kGrey, kIconSize));
    clear_->setIcon(icons::icon(icons::codePoint(u"clear"), kGrey, kIconSize));

    connect(bookmark_, &QToolButton::clicked, this, [this] {
        if (inputs_.onBookmark) inputs_.onBookmark();
    });
    connect(stop_, &QToolButton::clicked, this, [this] {
        if (inputs_.onStop) inputs_.onStop();
    });
    connect(reload_, &QToolButton::clicked, this, [this] {
        if (inputs_.onReload) inputs_.onReload();
    });
    connect(clear_, &QToolButton::clicked, this, [this] { field_->clear(); });
    connect(field_, &QLineEdit::returnPressed, this, &UrlBar::submit);
    connect(field_, &QLineEdit::textChanged, this, &UrlBar::refresh);
    refresh();
}

UrlBar::~UrlBar() {
    // The field goes with the bar; it must not report its last focus change to a half-gone bar.
    field_->removeEventFilter(this);
}

QString UrlBar::_getSafeUrl(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty()) return url;
    const QString host = parsed.host();
    const bool international =
        std::any_of(host.cbegin(), host.cend(), [](QChar c) { return c.unicode() > 0x7F; }) ||
        host.contains(QStringLiteral("xn--"), Qt::CaseInsensitive);
    // Unchanged when there is nothing to hide or decide: the text stays as the page gave it.
    if (parsed.userInfo().isEmpty() && !international) return url;
    const int port = parsed.port();
    return parsed.scheme() + QStringLiteral("://") + plugins::SiteName::host(host) +
           (port >= 0 ? u':' + QString::number(port) : QString()) +
           parsed.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

QString UrlBar::_getDisplayUrl(const QString& url) {
    if (url.isEmpty() || url == QStringLiteral("about:blank")) return QString();
    QString shown = removeFirst(_getSafeUrl(url), kSecurePrefix);
    shown = removeFirst(shown, kPlainPrefix);
    // Only the host's own leading "www.": one inside a name ("pwww.aypal.com") is part of it.
    if (shown.startsWith(QStringLiteral("www."))) shown.remove(0, 4);
    return shown;
}

bool UrlBar::_isSecure(const QString& url) {
    return url.startsWith(kSecurePrefix);
}

void UrlBar::showAddress() {
    if (editing_) return;
    field_->setText(_getDisplayUrl(inputs_.url));
    // The start of the address, where the host is, stays in sight however long it is.
    field_->setCursorPosition(0);
}

bool UrlBar::hasUrl() const {
    return !inputs_.url.isEmpty() && inputs_.url != QStringLiteral("about:blank");
}

void UrlBar::setInputs(Inputs inputs) {
    inputs_.onSubmitted = std::move(inputs.onSubmitted);
    inputs_.onReload = std::move(inputs.onReload);
    inputs_.onStop = std::move(inputs.onStop);
    inputs_.onBookmark = std::move(inputs.onBookmark);
    showPage(std::move(inputs.url), inputs.isLoading, inputs.isSecure, inputs.isBookmarked);
}

void UrlBar::showPage(QString url, bool isLoading, std::optional<bool> isSecure,
                      bool isBookmarked) {
    const QString previous = inputs_.url;
    const bool wasLoading = inputs_.isLoading;
    inputs_.url = std::move(url);
    inputs_.isLoading = isLoading;
    inputs_.isSecure = isSecure;
    inputs_.isBookmarked = isBookmarked;
    if (!editing_ && inputs_.url != previous) showAddress();
    refresh();
    if (wasLoading && !inputs_.isLoading) awaitingLoad_ = false;
}

bool UrlBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::FocusIn) {
            _onFocusChange(true);
        } else if (event->type() == QEvent::FocusOut) {
            // A context menu or another window takes the focus only for a while: the typed
            // text stays.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                _onFocusChange(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UrlBar::_onFocusChange(bool hasFocus) {
    if (hasFocus == editing_) return;
    editing_ = hasFocus;
    // The bar's own drawing (border and glow) follows the editing flag only.
    update();
    if (editing_) {
        awaitingLoad_ = false;
        field_->setText(_getSafeUrl(inputs_.url));
        field_->selectAll();
        // A click that gave the focus places the cursor after this; select again once it has.
        QTimer::singleShot(0, field_, [field = QPointer<QLineEdit>(field_), this] {
            if (field && editing_) field->selectAll();
        });
    } else {
        showAddress();
    }
    refresh();
    emit editingChanged(editing_);
}

void UrlBar::submit() {
    const QString text = field_->text().trimmed();
    QPointer<UrlBar> self(this);
    submitting_ = true;
    awaitingLoad_ = true;
    if (inputs_.onSubmitted) inputs_.onSubmitted(text);
    if (!self) return;
    field_->clearFocus();
    // clearFocus reports nothing when the field never had the focus.
    _onFocusChange(false);
    submitting_ = false;
}

void UrlBar::refresh() {
    const bool url = hasUrl();
    // While a page loads, and from the submit that starts it, every frame of an animation
    // here redraws the whole window beside the page: the bar changes at once instead.
    const bool animated = !inputs_.isLoading && !submitting_ && !awaitingLoad_;
    if (!editing_ && url) {
        // The lock for a committed https page whose certificate the engine accepted, when the
        // screen knows; the address alone shows no more than its scheme.
        const bool secure = _isSecure(inputs_.url) && inputs_.isSecure.value_or(true);
        setStatusIcon(secure ? StatusIcon::secureLock : StatusIcon::openLock, animated);
    } else {
        setStatusIcon(StatusIcon::search, animated);
    }
    if (bookmarkFilled_ != inputs_.isBookmarked) {
        bookmarkFilled_ = inputs_.isBookmarked;
        bookmark_->setIcon(
            inputs_.isBookmarked
                ? icons::icon(icons::codePoint(u"bookmark"), ZODATheme::gold, kIconSize)
                : icons::icon(icons::codePoint(u"bookmark_border"), kGrey, kIconSize));
    }
    showEntering(bookmark_, !editing_ && url, 200, animated);
    stop_->setVisible(!editing_ && inputs_.isLoading);
    reload_->setVisible(!editing_ && !inputs_.isLoading && url);
    showEntering(clear_, editing_ && !field_->text().isEmpty(), 150, animated);
    // The field takes its new width now, in the same redraw as the buttons, not one later.
    layout()->activate();
}

void UrlBar::setStatusIcon(StatusIcon icon, bool animated) {
    if (statusShown_ && icon == statusIcon_) return;
    const bool first = !statusShown_;
    statusShown_ = true;
    statusIcon_ = icon;
    switch (icon) {
        case StatusIcon::secureLock:
            status_->setText(icons::iconText(icons::codePoint(u"lock")));
            status_->setStyleSheet(QStringLiteral("color: %1;").arg(ZODATheme::gold.name()));
            break;
        case StatusIcon::openLock:
            status_->setText(icons::iconText(icons::codePoint(u"lock_open")));
            status_->setStyleSheet(QStringLiteral("color: %1;").arg(kGrey.name()));
            break;
        case StatusIcon::search:
            status_->setText(icons::iconText(icons::codePoint(u"search")));
            status_->setStyleSheet(QStringLiteral("color: %1;").arg(kGrey.name()));
            break;
    }
    if (first) return;
    statusAnimation_->stop();
    if (!animated) {
        statusFade_->setOpacity(1);
        return;
    }
    statusAnimation_->start();
}

void UrlBar::showEntering(QToolButton* button, bool visible, int durationMs, bool animated) {
    if (button->isVisibleTo(this) == visible) return;
    button->setVisible(visible);
    if (!visible || !animated) return;
    const Entrance fromRight{QPointF(100, 0), 1, true};
    EntranceEffect::animate(button, fromRight, 0, durationMs, button, QEasingCurve::OutCubic,
                            SteppedAnimation<QVariantAnimation>::tabOpeningStepMs)
        ->start(QAbstractAnimation::DeleteWhenStopped);
}

void UrlBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box =
        QRectF(rect()).adjusted(kSideMargin, kVerticalMargin, -kSideMargin, -kVerticalMargin);
    if (editing_) {
        QColor glow = ZODATheme::gold;
        glow.setAlphaF(0.3);
        paintBoxShadow(&painter, box, kRadius, BoxShadow{glow, 12, 0, QPointF()});
    }
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, kFieldColour);
    if (editing_) {
        painter.setPen(QPen(ZODATheme::gold, 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    } else {
        painter.setPen(QPen(ZODATheme::hairline, 1));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
}

}  // namespace zoda
