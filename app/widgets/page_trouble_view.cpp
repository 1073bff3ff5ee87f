/*
 * Builds the overlay that covers a tab's view when its page's renderer ended or its page stopped
 * answering, and turns the engine's report of that end into a title and a sentence. The
 * constructor lays out a centred column (warning glyph, title, reason, a row of three buttons) and
 * leaves the overlay hidden. showEnded and showNotResponding fill the two labels and go through
 * showKind, which picks the visible buttons, stretches the overlay over its parent and raises it.
 * kind_ is shared with paintEvent, which picks an opaque or translucent fill from it, and clear
 * resets it.
 */
#include "page_trouble_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"

namespace zoda {

namespace {

// A style rule for text in c on a transparent background; the colour is written as #RRGGBB, so any
// alpha in c is dropped.
QString colorRule(const QColor& c) {
    return QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexRgb));
}

// The name set here is what style rules and lookups find the button by; primary buttons are gold
// with deep-navy text, the others transparent with a hairline border whose colour keeps its alpha.
QPushButton* makeButton(const QString& text, const QString& name, bool primary, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    if (primary) {
        button->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                  .arg(ZODATheme::gold.name(), ZODATheme::deepNavy.name()));
    } else {
        button->setStyleSheet(
            QStringLiteral("background-color: transparent; color: %1; border: 1px solid %2;")
                .arg(ZODATheme::primaryText.name(), ZODATheme::hairline.name(QColor::HexArgb)));
    }
    return button;
}

}  // namespace

PageTroubleView::PageTroubleView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageTroubleView"));
    // Covers the page: clicks and keys stay here, not in a view that cannot take them.
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // The stretches above the icon and below the buttons keep the whole block centred vertically
    // at any overlay height.
    column->addStretch(1);

    auto* icon = new QLabel(icons::iconText(icons::codePoint(u"warning")), this);
    icon->setFont(icons::iconFont(56));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(colorRule(ZODATheme::gold));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("pageTroubleTitle"));
    // Starts from the dark theme's bodyLarge font, then forces 20 px and bold.
    QFont titleFont = ZODATheme::darkTheme().textTheme.bodyLarge.font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(colorRule(ZODATheme::primaryText));
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("pageTroubleReason"));
    reason_->setFont(ZODATheme::darkTheme().textTheme.bodyMedium.font());
    reason_->setAlignment(Qt::AlignCenter);
    // Word wrap lets a long reason, such as the SIGKILL sentence, break over lines instead of
    // widening the overlay.
    reason_->setWordWrap(true);
    reason_->setStyleSheet(colorRule(ZODATheme::secondaryText));
    column->addWidget(reason_);
    column->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // Reload and Stop page share the primary look and Wait alone is secondary; all three exist
    // from the start and showKind decides which of them show.
    reload_ = makeButton(QStringLiteral("Reload"), QStringLiteral("pageTroubleReload"), true, this);
    wait_ = makeButton(QStringLiteral("Wait"), QStringLiteral("pageTroubleWait"), false, this);
    stop_ = makeButton(QStringLiteral("Stop page"), QStringLiteral("pageTroubleStop"), true, this);
    for (QPushButton* button : {reload_, wait_, stop_}) buttons->addWidget(button);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    // Each click is only passed on as the matching signal; the overlay itself reloads, waits and
    // stops nothing.
    connect(reload_, &QPushButton::clicked, this, &PageTroubleView::reloadPressed);
    connect(wait_, &QPushButton::clicked, this, &PageTroubleView::waitPressed);
    connect(stop_, &QPushButton::clicked, this, &PageTroubleView::stopPressed);
    // Hidden until one of the show methods runs; kind_ stays none meanwhile.
    hide();
}

// Only a killed renderer reads as running out of memory; crashed, failed and exited ends all get
// the crash title.
QString PageTroubleView::titleOf(const plugins::WebViewRendererEnd& end) {
    return end.reason == plugins::WebViewRendererEnd::Reason::killed
               ? QStringLiteral("This page ran out of memory")
               : QStringLiteral("This page crashed");
}

QString PageTroubleView::reasonOf(const plugins::WebViewRendererEnd& end) {
    using Reason = plugins::WebViewRendererEnd::Reason;
    // Crashed and failed ends put the exit code into the sentence as it is; killed names the
    // signal instead, and exited breaks out to the generic sentence below.
    switch (end.reason) {
        case Reason::crashed:
            return QStringLiteral("The process that showed it crashed (code %1).")
                .arg(end.exitCode);
        case Reason::killed:
            return QStringLiteral(
                "The system ended the process that showed it (SIGKILL), as it does when memory "
                "runs out.");
        case Reason::failed:
            return QStringLiteral("The process that showed it exited with code %1.")
                .arg(end.exitCode);
        case Reason::exited:
            break;
    }
    // Reached for exited, and for any reason value that the switch does not name.
    return QStringLiteral("The process that showed it exited.");
}

void PageTroubleView::showEnded(const QString& title, const QString& reason) {
    title_->setText(title);
    reason_->setText(reason);
    showKind(Kind::ended);
}

void PageTroubleView::showNotResponding() {
    title_->setText(QStringLiteral("This page is not responding"));
    reason_->setText(
        QStringLiteral("The page has not answered for a few seconds. You can wait for it, or "
                       "stop it and go on to what you asked for."));
    showKind(Kind::notResponding);
}

void PageTroubleView::clear() {
    // Reset before hiding, so kind() and later paints no longer report the old state.
    kind_ = Kind::none;
    hide();
}

void PageTroubleView::showKind(Kind kind) {
    kind_ = kind;
    // Reload shows only for an ended page, Wait and Stop page only for a frozen one; Kind::none
    // would hide all three, though neither public show method passes it.
    reload_->setVisible(kind == Kind::ended);
    wait_->setVisible(kind == Kind::notResponding);
    stop_->setVisible(kind == Kind::notResponding);
    // The overlay takes its parent's whole rect each time it is shown rather than relying on a
    // layout; without a parent it keeps the geometry it already has.
    if (parentWidget()) setGeometry(parentWidget()->rect());
    show();
    // Raised above its siblings, so the page view beneath stops receiving the clicks.
    raise();
}

void PageTroubleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Over a crashed page the view is dark anyway; over a frozen one the page stays faintly
    // visible behind the question.
    QColor fill = ZODATheme::pageBackground;
    // An alpha of 225 out of 255 leaves about a tenth of the page showing through; for every other
    // kind the background colour is used as it is.
    if (kind_ == Kind::notResponding) fill.setAlpha(225);
    painter.fillRect(rect(), fill);
}

}  // namespace zoda
