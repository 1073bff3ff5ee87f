/*
 * Builds the first-launch language picker: a header with logo, gradient title and subtitle, a
 * scrolling two-column grid with one card per supported locale, and a Continue button. The
 * constructor reads the current locale into _selectedLanguageCode before building the grid, so
 * each card can start selected or not without animating. A tap on a card goes through
 * _onLanguageSelected, which stores the code, tells every card its new state and enables Continue.
 * Continue awaits the locale provider, then replaces the page with "/auth" if the screen is still
 * on the navigator's stack. Cards are placed by hand in layoutGrid, which reruns when the viewport
 * resizes (through the event filter) and when the layout direction changes.
 */
#include "language_selection_screen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/app_scope.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/async.h"
#include "app/platform/box_shadow.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/providers/locale_provider.h"

namespace zoda {

namespace {

constexpr QColor kBackground = argbColor(0xFF0A0E21);
constexpr QColor kBackgroundMiddle = argbColor(0xFF1A1F38);
constexpr QColor kNavy = ZODATheme::brandNavy;
constexpr int kColumns = 2;
constexpr int kGridSpacing = 12;
constexpr qreal kCardAspect = 1.4;  // width to height
constexpr qreal kCardRadius = 16;
constexpr int kLogoBox = 100;
constexpr qreal kLogoRadius = 28;

// Interpolates each channel, alpha included, linearly: t of 0 gives a and 1 gives b. For example,
// white at alpha 13 (about 0.051) toward navy at alpha 110 (about 0.431) gives an alpha of about
// 0.241 at t = 0.5. Callers pass a card's selection progress.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(
        a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Starts from the dark theme's bodyLarge style, so every other attribute of the font follows the
// theme, and overrides only pixel size and weight.
QFont font(int pixelSize, int weight) {
    TextStyle style = ZODATheme::darkTheme().textTheme.bodyLarge;
    style.pixelSize = pixelSize;
    style.weight = weight;
    return style.font();
}

// A navy shadow with no offset, so it spreads evenly around its box. The logo and the selected
// cards both use it, with different alphas.
BoxShadow navyGlow(int alpha) {
    return BoxShadow{withAlpha(kNavy, alpha), 20, 2, QPointF()};
}

// The logo in a rounded box with a navy border and glow; the dinosaur stands in when the
// image cannot be loaded.
class HeaderLogo : public QWidget {
public:
    explicit HeaderLogo(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("languageLogo"));
        image_ = assets::loadPixmap(QStringLiteral("assets/icon/zoda_logo.png"));
        // The widget is the 100 px box plus the glow's extent on each side, so the shadow painted
        // in paintEvent fits inside the widget instead of being cut off at its edges.
        const int side = kLogoBox + 2 * int(navyGlow(128).extent());
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Centring the box leaves the margin reserved by the constructor free for the glow on
        // every side.
        const QRectF box((width() - kLogoBox) / 2.0, (height() - kLogoBox) / 2.0, kLogoBox,
                         kLogoBox);
        // The shadow is painted first and the rounded fill over it, so only the glow outside the
        // box stays visible.
        paintBoxShadow(&painter, box, kLogoRadius, navyGlow(128));
        QPainterPath shape;
        shape.addRoundedRect(box, kLogoRadius, kLogoRadius);
        painter.fillPath(shape, kBackground);
        // With no image loaded, the emoji is drawn instead. Otherwise the pixmap is scaled to the
        // box and clipped to the rounded shape, and save/restore keeps that clip from cutting the
        // border drawn afterwards.
        if (image_.isNull()) {
            painter.setFont(icons::emojiFont(50));
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("🦖"));
        } else {
            painter.save();
            painter.setClipPath(shape);
            painter.drawPixmap(box, image_, QRectF(image_.rect()));
            painter.restore();
        }
        painter.setPen(QPen(kNavy, 2));
        painter.setBrush(Qt::NoBrush);
        // The rect is inset by half the 2 px pen and the radius is reduced to match, so the stroke
        // lies fully inside the box.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kLogoRadius - 1, kLogoRadius - 1);
    }

private:
    QPixmap image_;
};

// A text painted with a left-to-right gradient from white to navy.
class GradientTitle : public QWidget {
public:
    GradientTitle(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("languageTitle"));
        setFont(zoda::font(28, 700));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    const QString& text() const { return text_; }
    // The width is the text's advance plus 4 px of slack. With the fixed size policy this hint
    // becomes the widget's size, so the gradient in paintEvent spans the text from end to end.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text_) + 4, metrics.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The gradient runs across the widget's width, so the first glyph is near white and the
        // last near navy, whatever the length of the text.
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, kNavy);
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

// One language of the grid: its flag, its own name and its English name.
class LanguageCard : public QAbstractButton {
public:
    // The animation only writes t_ and repaints. All drawing reads t_, so selected_ may already
    // hold the new state while the visuals are still moving toward it.
    LanguageCard(const LocaleInfo& info, QWidget* parent)
        : QAbstractButton(parent), info_(info), selection_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("languageCard_") + info.languageCode());
        setText(info.nativeName);
        setToolTip(info.englishName);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        selection_->setDuration(200);
        selection_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(selection_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            t_ = v.toReal();
            update();
        });
    }

    QString code() const { return info_.languageCode(); }

    void setSelected(bool selected, bool animate = true) {
        // For an animated call, the same state returns at once, even while an animation runs. For
        // an unanimated call, it returns only if t_ already sits at its target, so a call without
        // animation can snap a half-finished animation to its end.
        if (selected == selected_ && (animate || qFuzzyCompare(t_, selected ? 1.0 : 0.0))) return;
        selected_ = selected;
        // Stopping first and starting from the current t_ lets a quick second toggle reverse
        // smoothly from wherever the first one had got to, instead of jumping.
        selection_->stop();
        if (!animate) {
            t_ = selected ? 1 : 0;
            update();
            return;
        }
        selection_->setStartValue(t_);
        selection_->setEndValue(selected ? 1.0 : 0.0);
        selection_->start();
    }

    // 160 by 114 (160 / 1.4, rounded). layoutGrid overrides this with the real geometry.
    QSize sizeHint() const override { return QSize(160, qRound(160 / kCardAspect)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The border grows from 1 px to 2 px with selection, and the card rect is inset by half of
        // it so the stroke stays inside the widget.
        const qreal border = 1 + t_;
        const QRectF card =
            QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);

        // The glow's alpha scales with t_ up to 90 when fully selected. Its box is inset 6 px, so
        // the blur spreads around the card's body rather than far beyond it.
        if (t_ > 0) {
            const QRectF glowBox = card.adjusted(6, 6, -6, -6);
            paintBoxShadow(&painter, glowBox, kCardRadius, navyGlow(qRound(90 * t_)));
        }
        // Both fill stops and the border pen move from faint white toward navy as t_ goes from 0
        // to 1.
        QLinearGradient fill(card.topLeft(), card.bottomRight());
        fill.setColorAt(0, mix(QColor(255, 255, 255, 13), withAlpha(kNavy, 110), t_));
        fill.setColorAt(1, mix(QColor(255, 255, 255, 5), withAlpha(kNavy, 40), t_));
        painter.setPen(QPen(mix(QColor(255, 255, 255, 20), kNavy, t_), border));
        painter.setBrush(fill);
        painter.drawRoundedRect(card, kCardRadius, kCardRadius);
        if (hasFocus()) {
            painter.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(card.adjusted(3, 3, -3, -3), kCardRadius - 3, kCardRadius - 3);
        }

        const QFont flagFont = icons::emojiFont(24);
        const QFont nameFont = zoda::font(13, 600);
        const QFont englishFont = zoda::font(10, 400);
        const int flagH = QFontMetrics(flagFont).height();
        const int nameH = QFontMetrics(nameFont).height();
        const int englishH = QFontMetrics(englishFont).height();
        // Flag, an 8 px gap, native name, a 4 px gap and English name are centred vertically as
        // one block. The 10 px side inset keeps the text off the rounded border.
        const int total = flagH + 8 + nameH + 4 + englishH;
        const QRectF inner = card.adjusted(10, 0, -10, 0);
        qreal y = card.top() + (card.height() - total) / 2;

        painter.setFont(flagFont);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(inner.left(), y, inner.width(), flagH), Qt::AlignCenter,
                         info_.flag);
        y += flagH + 8;

        painter.setFont(nameFont);
        painter.setPen(mix(Qt::white, kNavy, t_));
        // Only the native name is elided to the inner width; the English name below is not.
        const QString name =
            QFontMetrics(nameFont).elidedText(info_.nativeName, Qt::ElideRight, int(inner.width()));
        painter.drawText(QRectF(inner.left(), y, inner.width(), nameH), Qt::AlignCenter, name);
        y += nameH + 4;

        painter.setFont(englishFont);
        painter.setPen(QColor(255, 255, 255, 100));
        painter.drawText(QRectF(inner.left(), y, inner.width(), englishH), Qt::AlignCenter,
                         info_.englishName);
    }

private:
    LocaleInfo info_;
    bool selected_ = false;
    qreal t_ = 0;
    QVariantAnimation* selection_;
};

namespace {

// "Continue" with a forward arrow: a brand gradient when enabled, grey when not.
class ContinueButton : public QAbstractButton {
public:
    // The height is fixed at 56 and the width expands, so the button spans the column under the
    // grid.
    explicit ContinueButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("continueButton"));
        setText(QStringLiteral("Continue"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(200, 56); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF r = rect();
        QColor label;
        // Enabled: a brand gradient with a dark label. Disabled: a translucent grey with a faint
        // white label.
        if (isEnabled()) {
            QLinearGradient fill(r.topLeft(), r.topRight());
            fill.setColorAt(0, ZODATheme::brandNavy);
            fill.setColorAt(1, ZODATheme::continueGradientEnd);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            label = kBackground;
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(158, 158, 158, 50));
            label = QColor(255, 255, 255, 100);
        }
        painter.drawRoundedRect(r, 16, 16);

        const QFont textFont = zoda::font(16, 600);
        const QFont arrowFont = icons::iconFont(20);
        const int textW = QFontMetrics(textFont).horizontalAdvance(text());
        const int arrowW = 20;
        const int gap = 8;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Text and arrow are centred as one group. With 80 px of text in a 220 px button, left is
        // (220 − 108) / 2 = 56. Right to left, the arrow takes that left slot and the text follows
        // after the 8 px gap.
        const qreal left = (r.width() - (textW + gap + arrowW)) / 2;
        const QRectF textRect(rtl ? left + arrowW + gap : left, 0, textW, r.height());
        const QRectF arrowRect(rtl ? left : left + textW + gap, 0, arrowW, r.height());
        painter.setPen(label);
        painter.setFont(textFont);
        painter.drawText(textRect, Qt::AlignCenter, text());
        painter.setFont(arrowFont);
        // The forward arrow points along the reading direction.
        painter.drawText(arrowRect, Qt::AlignCenter,
                         icons::iconText(icons::codePoint(rtl ? u"arrow_back" : u"arrow_forward")));
        if (hasFocus()) {
            painter.setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r.adjusted(3, 3, -3, -3), 13, 13);
        }
    }
};

}  // namespace

LanguageSelectionScreen::LanguageSelectionScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LanguageSelectionScreen"));
    // This has to be set before _buildLanguageGrid, because each card reads it for its initial
    // unanimated state.
    _selectedLanguageCode =
        AppLocalizations::normalizedLanguageCode(AppScope::read<LocaleProvider>()->locale());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(24);
    column->addWidget(_buildLanguageGrid(), 1);
    column->addSpacing(24);
    column->addWidget(_buildContinueButton());

    // The header parts drop and the grid and button rise, in one parallel group, with the values
    // passed to EntranceEffect::animate increasing from top to bottom. entranceAnimation() exposes
    // the group.
    auto* entrance = new QParallelAnimationGroup(this);
    entrance->addAnimation(EntranceEffect::animate(logo_, Entrance::drop(), 0, 500, entrance));
    entrance->addAnimation(EntranceEffect::animate(title_, Entrance::drop(), 200, 500, entrance));
    entrance->addAnimation(
        EntranceEffect::animate(subtitle_, Entrance::drop(), 300, 500, entrance));
    entrance->addAnimation(
        EntranceEffect::animate(scroll_, Entrance::rise(30), 400, 500, entrance));
    entrance->addAnimation(
        EntranceEffect::animate(continue_, Entrance::rise(), 500, 500, entrance));
    entrance_ = entrance;
    entrance_->start();
}

QWidget* LanguageSelectionScreen::_buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("languageHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // logo_, title_ and subtitle_ are kept because the constructor animates them after the header
    // is built.
    logo_ = new HeaderLogo(header);
    column->addWidget(logo_, 0, Qt::AlignHCenter);

    title_ = new GradientTitle(QStringLiteral("Welcome to zoda"), header);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* subtitle = new QLabel(QStringLiteral("Choose your preferred language"), header);
    subtitle->setObjectName(QStringLiteral("languageSubtitle"));
    subtitle->setFont(zoda::font(16, 400));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setStyleSheet(
        QStringLiteral("color: rgba(255, 255, 255, 150); background: transparent;"));
    subtitle_ = subtitle;
    column->addWidget(subtitle_, 0, Qt::AlignHCenter);
    return header;
}

QWidget* LanguageSelectionScreen::_buildLanguageGrid() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("languageGrid"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid is not resized by the scroll area. layoutGrid alone sets its size, with a height
    // derived from the row count, so the scroll area knows how far there is to scroll.
    scroll_->setWidgetResizable(false);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll_->viewport()->setAutoFillBackground(false);

    // Created without a parent; setWidget reparents it into the scroll area.
    grid_ = new QWidget();
    grid_->setObjectName(QStringLiteral("languageCards"));
    for (const LocaleInfo& info : LocaleProvider::supportedLocales()) {
        LanguageCard* card = _buildLanguageCard(info, grid_);
        cards_.append(card);
    }
    scroll_->setWidget(grid_);
    // The scroll area fills its widget by default; the page's gradient shows through here.
    grid_->setAutoFillBackground(false);
    // The viewport's resizes drive layoutGrid through eventFilter. Without this the cards would
    // never get a geometry.
    scroll_->viewport()->installEventFilter(this);

    // Touch scrolling runs past the ends and springs back.
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    // The properties are read, changed and written back, so every other scroller default is kept.
    QScrollerProperties bounce = QScroller::scroller(scroll_->viewport())->scrollerProperties();
    bounce.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                           QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    QScroller::scroller(scroll_->viewport())->setScrollerProperties(bounce);
    return scroll_;
}

LanguageCard* LanguageSelectionScreen::_buildLanguageCard(const LocaleInfo& info, QWidget* parent) {
    auto* card = new LanguageCard(info, parent);
    // The card starts in its state without animation. The code is captured by value, so the click
    // handler does not depend on info after this call.
    card->setSelected(info.languageCode() == _selectedLanguageCode, false);
    const QString code = info.languageCode();
    connect(card, &QAbstractButton::clicked, this, [this, code] { _onLanguageSelected(code); });
    return card;
}

QAbstractButton* LanguageSelectionScreen::_buildContinueButton() {
    continue_ = new ContinueButton(this);
    // Continue starts enabled only if a non-empty code was preselected. Otherwise it waits for a
    // tap on a card.
    continue_->setEnabled(!_selectedLanguageCode.isEmpty());
    connect(continue_, &QAbstractButton::clicked, this,
            [this] { startWithoutWaiting(_onContinue()); });
    return continue_;
}

void LanguageSelectionScreen::_onLanguageSelected(const QString& code) {
    _selectedLanguageCode = code;
    // Every card is told its new state, so the previous card animates out while the new one
    // animates in. Tapping the selected card again changes nothing, because of setSelected's early
    // return.
    for (LanguageCard* card : std::as_const(cards_)) card->setSelected(card->code() == code);
    continue_->setEnabled(!_selectedLanguageCode.isEmpty());
}

QCoro::Task<> LanguageSelectionScreen::_onContinue() {
    // Copied before the awaits, so a tap during them does not change which code is stored.
    const QString code = _selectedLanguageCode;
    if (code.isEmpty()) co_return;
    auto* provider = AppScope::read<LocaleProvider>();
    co_await provider->setLocale(QLocale(code));
    co_await provider->completeFirstLaunch();
    // After the awaits the screen may have been popped or replaced; in that case nothing is
    // pushed.
    if (!isShown()) co_return;
    Navigator::of(this)->pushReplacementNamed(QStringLiteral("/auth"));
}

bool LanguageSelectionScreen::isShown() const {
    const Navigator* navigator = Navigator::of(this);
    // The const_cast only lets this be matched against the navigator's list of non-const page
    // pointers.
    return navigator && navigator->pages().contains(const_cast<LanguageSelectionScreen*>(this));
}

QList<QAbstractButton*> LanguageSelectionScreen::languageCards() const {
    QList<QAbstractButton*> list;
    // Returned as base-class pointers, so callers need not know LanguageCard.
    for (LanguageCard* card : cards_) list << card;
    return list;
}

void LanguageSelectionScreen::layoutGrid() {
    const int width = scroll_->viewport()->width();
    // For example, a 340 px viewport gives cardW (340 − 12) / 2 = 164 and cardH ≈ 117.1. Five
    // cards make (5 + 1) / 2 = 3 rows, and a height of ceil(3 × 117.1 + 2 × 12) = 376. qMax keeps
    // very narrow viewports from giving a negative width.
    const qreal cardW = qMax(0.0, (width - (kColumns - 1) * kGridSpacing) / qreal(kColumns));
    const qreal cardH = cardW / kCardAspect;
    const int rows = int((cards_.size() + kColumns - 1) / kColumns);
    const int height = qCeil(rows * cardH + qMax(0, rows - 1) * kGridSpacing);
    grid_->resize(width, height);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < cards_.size(); ++i) {
        const int row = i / kColumns;
        const int col = i % kColumns;
        // Columns run in the reading direction.
        const int visualCol = rtl ? kColumns - 1 - col : col;
        const qreal x = visualCol * (cardW + kGridSpacing);
        const qreal y = row * (cardH + kGridSpacing);
        // toRect rounds the fractional geometry, so neighbouring cards may differ by a pixel.
        cards_[i]->setGeometry(QRectF(x, y, cardW, cardH).toRect());
    }
}

void LanguageSelectionScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Arabic and Urdu run the grid's columns from the right.
    if (event->type() == QEvent::LayoutDirectionChange && scroll_) layoutGrid();
}

bool LanguageSelectionScreen::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on afterwards, so the viewport still handles its own resize.
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutGrid();
    return QWidget::eventFilter(watched, event);
}

void LanguageSelectionScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The opaque base goes down first because the gradient's last stop is translucent.
    painter.fillRect(rect(), kBackground);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, kBackground);
    gradient.setColorAt(0.5, kBackgroundMiddle);
    gradient.setColorAt(1, withAlpha(kNavy, 20));
    painter.fillRect(rect(), gradient);
}

}  // namespace zoda
