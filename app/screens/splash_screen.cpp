/*
 * Shows the logo, name, subtitle and a progress ring on a navy gradient, animates them in and then
 * moves on by itself. The constructor starts the entrance group and the wait_ timer. When the
 * timer fires, onWaitEnded polls the locale provider every 100 ms until it is initialized. It then
 * replaces the splash with language selection on the first launch, or with the browser route's
 * page otherwise, and may show a preferences notice on that page. The first paint schedules the
 * web engine's preparation once.
 */
#include "splash_screen.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/box_shadow.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/debug_log.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/providers/locale_provider.h"
#include "app/screens/error_page.h"
#include "app/screens/language_selection_screen.h"
#include "app/widgets/web_view_stack.h"

namespace zoda {

namespace {

// Side of the white logo box and its corner radius, in pixels.
constexpr int kBox = 120;
constexpr qreal kBoxRadius = 30;

// Gold glow at alpha 100 of 255, centred under the box with no offset.
BoxShadow goldGlow() {
    QColor glow = ZODATheme::gold;
    glow.setAlpha(100);
    return BoxShadow{glow, 30, 5, QPointF()};
}

// The logo in its white rounded box with the gold glow; the widget leaves room for the glow.
class SplashLogo : public QWidget {
public:
    explicit SplashLogo(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("splashLogo"));
        image_ = assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png"));
        // The widget is the box plus the glow's extent on every side, so the glow is not clipped
        // at the widget's edge.
        const int side = kBox + 2 * int(goldGlow().extent());
        setFixedSize(side, side);
    }

    QRectF boxRect() const {
        // The box is centred in the widget, leaving the glow margin around it.
        return QRectF((width() - kBox) / 2.0, (height() - kBox) / 2.0, kBox, kBox);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = boxRect();
        paintBoxShadow(&painter, box, kBoxRadius, goldGlow());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, kBoxRadius, kBoxRadius);
        // With no image loaded, only the white box and the glow are drawn.
        if (image_.isNull()) return;
        QPainterPath clip;
        clip.addRoundedRect(box, kBoxRadius, kBoxRadius);
        painter.setClipPath(clip);
        // The image fills the box inset by 12 px, 96 by 96 for a 120 px box, clipped to the
        // rounded corners.
        const QRectF inner = box.adjusted(12, 12, -12, -12);
        painter.drawPixmap(inner, image_, QRectF(image_.rect()));
    }

private:
    QPixmap image_;
};

// Letter spacing is absolute, in pixels. The colour is written as #AARRGGBB, so its alpha survives
// the style sheet.
QLabel* spacedLabel(const QString& text, TextStyle style, QColor color, qreal spacing,
                    QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = style.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

}  // namespace

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreen"));
    // The splash always uses the dark theme's text styles.
    const ThemeData theme = ZODATheme::darkTheme();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Matching stretches at the top and bottom centre the whole group vertically.
    column->addStretch(1);

    logo_ = new SplashLogo(this);
    column->addWidget(logo_, 0, Qt::AlignHCenter);
    // The logo widget's own room for the glow already parts it from the name.

    TextStyle titleStyle = theme.textTheme.displayLarge;
    titleStyle.weight = 700;
    // Bold title with 8 px between letters; the subtitle below uses 12 px.
    title_ = spacedLabel(QStringLiteral("ZODA"), titleStyle, ZODATheme::gold, 8, this);
    title_->setObjectName(QStringLiteral("splashTitle"));
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    subtitle_ = spacedLabel(QStringLiteral("BROWSER"), theme.textTheme.titleLarge,
                            ZODATheme::secondaryText, 12, this);
    subtitle_->setObjectName(QStringLiteral("splashSubtitle"));
    column->addWidget(subtitle_, 0, Qt::AlignHCenter);
    column->addSpacing(60);

    progress_ = new CircularProgressIndicator(this);
    progress_->setObjectName(QStringLiteral("splashProgress"));
    progress_->setFixedSize(40, 40);
    progress_->setStrokeWidth(3);
    QColor ring = ZODATheme::brandNavy;
    ring.setAlpha(180);
    progress_->setColor(ring);
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The four entrances run in parallel with staggered starts at 0, 300, 500 and 800 ms, so the
    // logo comes first and the ring last.
    auto* entrance = new QParallelAnimationGroup(this);
    entrance->addAnimation(
        EntranceEffect::animate(logo_, Entrance::zoom(), 0, 600, entrance, QEasingCurve::OutBack));
    entrance->addAnimation(EntranceEffect::animate(title_, Entrance::rise(), 300, 600, entrance));
    entrance->addAnimation(
        EntranceEffect::animate(subtitle_, Entrance::rise(), 500, 600, entrance));
    entrance->addAnimation(
        EntranceEffect::animate(progress_, Entrance::fade(), 800, 500, entrance));
    entrance_ = entrance;
    entrance_->start();

    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &SplashScreen::onWaitEnded);
    // Navigation does not depend on the animation; only the timer leads on.
    _navigateToNextScreen();
}

void SplashScreen::_navigateToNextScreen() {
    // The first check comes after 2000 ms, so the splash lasts at least that long.
    wait_.start(initialWaitMs);
}

void SplashScreen::onWaitEnded() {
    // If the splash has already left the stack, nothing is pushed and the timer is not restarted.
    if (!isShown()) return;
    auto* locale = AppScope::read<LocaleProvider>();
    if (!locale->isInitialized()) {
        // Polls every 100 ms until the preferences have been read; each poll re-enters this
        // method.
        wait_.start(pollIntervalMs);
        return;
    }
    Navigator* navigator = Navigator::of(this);
    QWidget* next = nullptr;
    if (locale->isFirstLaunch()) {
        next = ErrorPage::buildOr([] { return new LanguageSelectionScreen(); });
    } else {
        // A missing "/browser" route yields an empty factory from value().
        next = ErrorPage::buildOr(navigator->routes().value(QStringLiteral("/browser")));
    }
    // With no screen to show, the splash stays and the timer is not started again.
    if (!next) {
        debugPrint(QStringLiteral("[SplashScreen] No screen to go on to"));
        return;
    }
    // A page of its own, not the named route: the splash is replaced by it.
    navigator->pushReplacement(next);
    // The notice is attached to the new screen, not the departing splash, and lasts 15 s.
    if (const QString problem = locale->preferencesProblem(); !problem.isEmpty())
        showSnackBar(next, problem, kProblemNoticeMs);
}

bool SplashScreen::isShown() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator && navigator->pages().contains(const_cast<SplashScreen*>(this));
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ZODATheme::pageBackground);
    // A vertical gradient from deep navy at the top to the page colour at the bottom, painted over
    // a solid fill.
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, ZODATheme::deepNavy);
    gradient.setColorAt(1, ZODATheme::pageBackground);
    painter.fillRect(rect(), gradient);
    // The flag is set before scheduling, so later repaints never prepare the engine again. The
    // zero-delay shot runs after this paint returns, and only while the screen exists.
    if (!enginePrepared_) {
        // The wait is spent opening the web profile and starting a blank view, so that the
        // first page the user asks for does not pay for them.
        enginePrepared_ = true;
        QTimer::singleShot(0, this, [this] { WebViewStack::prepareView(window()); });
    }
}

}  // namespace zoda
