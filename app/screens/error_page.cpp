/*
 * A full-page fallback with a warning icon, a title, a message and a "Go Home" button, painted
 * over the page background. It comes with a helper that runs a builder and returns a new error
 * page when the builder throws. "Go Home" prefers the root navigator and resets its stack to the
 * "/browser" route.
 */
#include "error_page.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/error_hooks.h"
#include "app/platform/navigator.h"

namespace zoda {

namespace {

constexpr QColor kAmber = argbColor(0xFFFFC107);
constexpr QColor kGrey = argbColor(0xFF9E9E9E);

// A label colour on a transparent background. HexRgb drops the alpha channel.
QString colorRule(const QColor& c) {
    return QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexRgb));
}

}  // namespace

ErrorPage::ErrorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ErrorPage"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    column->addStretch(1);

    auto* icon = new QLabel(icons::iconText(icons::codePoint(u"warning")), this);
    icon->setObjectName(QStringLiteral("errorIcon"));
    icon->setFont(icons::iconFont(64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(colorRule(kAmber));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto* title = new QLabel(QStringLiteral("Something went wrong"), this);
    title->setObjectName(QStringLiteral("errorTitle"));
    // The fonts come from the dark theme's text styles, and the title's is then set to 20 px bold.
    // The page's colours are fixed as well, so they do not follow the active theme.
    QFont titleFont = ZODATheme::darkTheme().textTheme.bodyLarge.font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(colorRule(Qt::white));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* message =
        new QLabel(QStringLiteral("The app encountered an error.\nPlease try again."), this);
    message->setObjectName(QStringLiteral("errorMessage"));
    message->setFont(ZODATheme::darkTheme().textTheme.bodyMedium.font());
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(colorRule(kGrey));
    column->addWidget(message, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    goHome_ = new QPushButton(QStringLiteral("Go Home"), this);
    goHome_->setObjectName(QStringLiteral("goHome"));
    goHome_->setIcon(icons::icon(icons::codePoint(u"home"), ZODATheme::deepNavy, 20));
    goHome_->setCursor(Qt::PointingHandCursor);
    goHome_->setStyleSheet(QStringLiteral("background-color: %1;").arg(ZODATheme::gold.name()));
    connect(goHome_, &QPushButton::clicked, this, [this] {
        // The application's navigator, whichever navigator this page stands in.
        Navigator* navigator = Navigator::root();
        // Falls back to the navigator that holds this page when there is no root navigator. With
        // neither, the click does nothing.
        if (!navigator) navigator = Navigator::of(this);
        if (navigator) navigator->clearAndPushNamed(QStringLiteral("/browser"));
    });
    column->addWidget(goHome_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QWidget* ErrorPage::buildOr(const std::function<QWidget*()>& build) {
    try {
        // An empty function, or one that returns null, yields null rather than an error page. Only
        // a throw yields a new parentless ErrorPage, and only after the error is reported.
        if (build) {
            if (QWidget* built = build()) return built;
        }
        return nullptr;
    } catch (...) {
        reportFrameworkError(std::current_exception());
        return new ErrorPage();
    }
}

void ErrorPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills its whole rect itself, so the page is opaque wherever it is placed.
    painter.fillRect(rect(), ZODATheme::pageBackground);
}

}  // namespace zoda
