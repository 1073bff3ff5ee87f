#include "home_screen.h"

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <functional>
#include <memory>
#include <utility>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/models/url_domain.h"
#include "app/platform/app_scope.h"
#include "app/platform/asset_bundle.h"
#include "app/platform/async.h"
#include "app/platform/box_shadow.h"
#include "app/platform/clock.h"
#include "app/platform/entrance_effect.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

constexpr QColor kLightGold = argbColor(0xFFFFD166);
constexpr QColor kGreyText = argbColor(0xFF9CA3AF);
constexpr QColor kSpeedDialBlue = argbColor(0xFF3B82F6);
constexpr int kContentMaxWidth = 960;
constexpr int kGridColumns = 8;
constexpr int kGridSpacing = 8;
constexpr qreal kCellAspect = 0.85;  // height / width
constexpr int kTileSize = 48;
constexpr int kChipSpacing = 12;
constexpr int kLogoBlock = 180;
// The logo widget reaches into the space around the block, where its glows fall.
constexpr int kLogoSpaceAbove = 40;
constexpr int kLogoSpaceBelow = 24;
constexpr int kPulseMs = 2000;
constexpr int kNavyPulseDelayMs = 500;
constexpr int kEntranceMs = 800;
// The dots pulse without end.
constexpr int kPulses = -1;
// Where every frame of the page's motion is a composition of the whole window in software,
// the entrances share their frames with the new tab's chip, and the dots pulse on a slower
// beat of their own (SoftwareRendererPolicy); in a window copied plainly both move at the
// display's rate (SteppedAnimation).
constexpr int kFrameStepMs = SteppedAnimation<QVariantAnimation>::tabOpeningStepMs;
constexpr int kPulseStepMs = SoftwareRendererPolicy::endlessMotionBeatMs;

QString colorRule(const QColor& color) {
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

// The page's background: deep navy at its top, the page colour at its foot.
void paintPageBackground(QPainter& painter, const QRect& rect, int pageHeight) {
    QLinearGradient background(0, 0, 0, pageHeight);
    background.setColorAt(0, ZODATheme::deepNavy);
    background.setColorAt(1, ZODATheme::pageBackground);
    painter.fillRect(rect, background);
}

// The logo: a circle that only glows, the white tile with the logo image, and two dots that
// pulse out of step. The glows are blurred once into a cached frame; only the dots are drawn
// again while they pulse, and only when one has grown or shrunk by a step.
class LogoBlock : public QWidget {
public:
    // backdrop: the page, whose background the block paints under itself.
    LogoBlock(const QWidget* backdrop, QWidget* parent) : QWidget(parent), backdrop_(backdrop) {
        setFixedHeight(kLogoSpaceAbove + kLogoBlock + kLogoSpaceBelow);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Opaque in its place: a frame of the dots repaints this block alone, not the four
        // widgets of the page under it, each through its style sheet (at the display's rate
        // those were two thirds of what the pulse cost the UI thread, perf on llvmpipe).
        setAttribute(Qt::WA_OpaquePaintEvent);
        // One clock for both dots: one tick and at most one frame for the two.
        pulse_ = new SteppedAnimation<QVariantAnimation>(this);
        pulse_->setStep(kPulseStepMs);
        pulse_->setStartValue(0);
        pulse_->setEndValue(kPulseMs);
        pulse_->setDuration(kPulseMs);
        pulse_->setLoopCount(kPulses);
        connect(pulse_, &QVariantAnimation::valueChanged, this, &LogoBlock::pulsed);
        start();
    }

    void rest() {
        pulse_->stop();
        pulsed();
    }

    void start() { pulse_->start(); }

    bool isPulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

    int pulseStepNow() const { return pulse_->stepNow(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const qreal ratio = painter.device()->devicePixelRatioF();
        if (frame_.isNull() || frame_.size() != size() * ratio ||
            frame_.devicePixelRatio() != ratio) {
            frame_ = paintFrame(ratio);
            // Placed anew: the dots too.
            dots_.clear();
        }
        // While it comes in, its entrance's effect draws it moved and faded over the page (and
        // Qt counts it as not opaque): then it paints only itself.
        const bool opaque = !graphicsEffect();
        if (opaque) keepUnderDots(ratio);
        // Rect by rect: a frame's region is the reach of one dot or of both.
        for (const QRect& rect : event->region()) {
            if (opaque && paintUnderDot(painter, rect, ratio)) continue;
            if (opaque) paintBackdrop(painter, rect);
            // The frame only there (a pixel more each side, for a fractional device ratio).
            const QRectF part =
                QRectF(rect.adjusted(-1, -1, 1, 1)).intersected(QRectF(this->rect()));
            painter.drawPixmap(part, frame_, QRectF(part.topLeft() * ratio, part.size() * ratio));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        dot(painter, goldRect(), ZODATheme::gold, goldStep_);
        dot(painter, navyRect(), ZODATheme::tertiaryBlue, navyStep_);
    }

private:
    // The page's background where the block stands, as the page paints it.
    void paintBackdrop(QPainter& painter, const QRect& rect) const {
        const QPoint at = backdrop_ ? mapTo(backdrop_, QPoint()) : QPoint();
        painter.save();
        painter.translate(-at);
        paintPageBackground(painter, rect.translated(at),
                            backdrop_ ? backdrop_->height() : height());
        painter.restore();
    }
    // What lies under each dot's reach (the page's background and the frame) is kept as one
    // opaque picture while the block stands where it is on the page: a frame of a dot is then
    // two copies. Only where the device ratio is whole, so its pixels meet the window's.
    void keepUnderDots(qreal ratio) {
        const QPoint at = backdrop_ ? mapTo(backdrop_, QPoint()) : QPoint();
        const int backdropHeight = backdrop_ ? backdrop_->height() : height();
        if (ratio != qFloor(ratio)) {
            underDots_.clear();
            return;
        }
        if (!underDots_.isEmpty() && underAt_ == at && underHeight_ == backdropHeight &&
            underFrame_ == frame_.cacheKey())
            return;
        underAt_ = at;
        underHeight_ = backdropHeight;
        underFrame_ = frame_.cacheKey();
        underDots_.clear();
        for (const QRect& reach : {reachOf(goldRect()), reachOf(navyRect())}) {
            QPixmap under(reach.size() * ratio);
            under.setDevicePixelRatio(ratio);
            QPainter into(&under);
            into.translate(-reach.topLeft());
            paintBackdrop(into, reach);
            into.drawPixmap(0, 0, frame_);
            underDots_.append({reach, under});
        }
    }
    bool paintUnderDot(QPainter& painter, const QRect& rect, qreal ratio) const {
        for (const auto& [reach, under] : underDots_) {
            if (!reach.contains(rect)) continue;
            painter.drawPixmap(rect, under,
                               QRectF(QPointF(rect.topLeft() - reach.topLeft()) * ratio,
                                      QSizeF(rect.size()) * ratio));
            return true;
        }
        return false;
    }
    QRectF block() const {
        return QRectF((width() - kLogoBlock) / 2.0, kLogoSpaceAbove, kLogoBlock, kLogoBlock);
    }
    QRectF goldRect() const {
        const QRectF b = block();
        return QRectF(b.right() - 20 - 12, b.top() + 10, 12, 12);
    }
    QRectF navyRect() const {
        const QRectF b = block();
        return QRectF(b.left() + 15, b.bottom() - 15 - 8, 8, 8);
    }
    // The area a dot at its largest covers, with its glow.
    static QRect reachOf(const QRectF& dot) {
        const qreal reach = dot.width() * 0.25 + 14;
        return dot.adjusted(-reach, -reach, reach, reach).toAlignedRect();
    }

    // The gold dot's cycle starts with the pulse, the navy dot's half a second later, so the
    // two never pulse together. Only a dot that has grown or shrunk by a step is drawn again:
    // most frames of a pulse's eased end move it by less.
    void pulsed() {
        int gold = 0;
        int navy = 0;
        if (isPulsing()) {
            const int loop = pulse_->currentLoop();
            const int at = pulse_->currentValue().toInt();
            gold = stepAt(at);
            if (loop > 0 || at >= kNavyPulseDelayMs)
                navy = stepAt((at + kPulseMs - kNavyPulseDelayMs) % kPulseMs);
        }
        if (gold != goldStep_) update(reachOf(goldRect()));
        if (navy != navyStep_) update(reachOf(navyRect()));
        goldStep_ = gold;
        navyStep_ = navy;
    }

    static int stepAt(int ms) {
        return qRound((HomeScreen::pulseScale(qreal(ms) / kPulseMs) - 1) * kDotSteps);
    }

    QPixmap paintFrame(qreal ratio) const {
        QPixmap frame(size() * ratio);
        frame.setDevicePixelRatio(ratio);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF circle = block();

        // The circle casts its glows only; they fade out within the space around the block.
        paintBoxShadow(&painter, circle, kLogoBlock / 2.0,
                       BoxShadow{withOpacity(ZODATheme::brandNavy, 0.5), 20, 0, QPointF()});
        paintBoxShadow(&painter, circle, kLogoBlock / 2.0,
                       BoxShadow{withOpacity(ZODATheme::gold, 0.25), 16, 4, QPointF()});

        const QRectF tile = circle.adjusted(20, 20, -20, -20);
        paintBoxShadow(&painter, tile, 32,
                       BoxShadow{withOpacity(ZODATheme::gold, 0.35), 24, 2, {}});
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 32, 32);
        painter.fillPath(tilePath, Qt::white);
        painter.setPen(QPen(withOpacity(ZODATheme::gold, 0.5), 3));
        painter.drawRoundedRect(tile.adjusted(1.5, 1.5, -1.5, -1.5), 30.5, 30.5);
        const QImage& logo = HomeScreen::logoImage();
        if (!logo.isNull()) {
            const QRectF inner = tile.adjusted(12, 12, -12, -12);
            const QSizeF fitted = QSizeF(logo.size()).scaled(inner.size(), Qt::KeepAspectRatio);
            const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2),
                                fitted);
            painter.drawImage(target, logo, QRectF(logo.rect()));
        }
        return frame;
    }

    // A dot with its glow, drawn once for each step of its growth (a fiftieth of its size, a
    // quarter of a pixel at most) and then copied: blurring its glow at every frame of a
    // pulse without end would cost more than the rest of the resting page.
    void dot(QPainter& painter, const QRectF& rect, const QColor& color, int step) {
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QRect reach = reachOf(rect);
        const quint64 key = (quint64(color.rgba()) << 16) | quint64(step & 0xffff);
        QPixmap& drawn = dots_[key];
        if (drawn.isNull() || drawn.devicePixelRatio() != ratio) {
            drawn = QPixmap(reach.size() * ratio);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            QPainter into(&drawn);
            into.setRenderHint(QPainter::Antialiasing);
            into.translate(-reach.topLeft());
            const qreal stepped = 1 + qreal(step) / kDotSteps;
            const QPointF c = rect.center();
            const QRectF scaled(c.x() - rect.width() * stepped / 2,
                                c.y() - rect.height() * stepped / 2, rect.width() * stepped,
                                rect.height() * stepped);
            paintBoxShadow(&into, scaled, scaled.width() / 2,
                           BoxShadow{withOpacity(color, 0.6), 10, 1, QPointF()});
            into.setPen(Qt::NoPen);
            into.setBrush(color);
            into.drawEllipse(scaled);
        }
        painter.drawPixmap(reach.topLeft(), drawn);
    }

    static constexpr int kDotSteps = 50;
    // The dots as drawn at each step, by colour and step.
    QHash<quint64, QPixmap> dots_;
    QPixmap frame_;
    const QWidget* backdrop_ = nullptr;
    QList<std::pair<QRect, QPixmap>> underDots_;
    QPoint underAt_;
    int underHeight_ = 0;
    qint64 underFrame_ = 0;
    // The step each dot is drawn at.
    int goldStep_ = 0;
    int navyStep_ = 0;
    SteppedAnimation<QVariantAnimation>* pulse_ = nullptr;
};

// "ZODA" in the brand's gold gradient.
class BrandWord : public QWidget {
public:
    explicit BrandWord(QWidget* parent) : QWidget(parent) {
        font_ = themeTextFont(42, 900, 12);
        const QFontMetrics metrics(font_);
        setFixedSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 8);
        auto* glow = new QGraphicsDropShadowEffect(this);
        glow->setColor(withOpacity(ZODATheme::gold, 0.45));
        glow->setBlurRadius(24);
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
        setAccessibleName(text());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(font_);
        // Letter spacing follows every letter, the last too; centre what is seen.
        const qreal inkWidth = metrics.horizontalAdvance(text()) - font_.letterSpacing();
        QPainterPath path;
        path.addText(QPointF((width() - inkWidth) / 2,
                             (height() + metrics.ascent() - metrics.descent()) / 2.0),
                     font_, text());
        QLinearGradient fill(path.boundingRect().topLeft(), path.boundingRect().topRight());
        fill.setColorAt(0, ZODATheme::gold);
        fill.setColorAt(1, kLightGold);
        painter.fillPath(path, fill);
    }

private:
    static QString text() { return QStringLiteral("ZODA"); }
    QFont font_;
};

// A row of children laid out by a rule of the width; its height follows the width.
class MeasuredRow : public QWidget {
public:
    explicit MeasuredRow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        return QSize(kContentMaxWidth, heightForWidth(kContentMaxWidth));
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(width(), true);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LayoutDirectionChange) arrange(width(), true);
    }
    // Places the children (when place) for width; gives the height they take.
    virtual int arrange(int width, bool place) const = 0;
    // A child's place given from the left, as it stands in the reading direction.
    QRect inReadingDirection(const QRect& r, int width) const {
        return QStyle::visualRect(layoutDirection(), QRect(0, 0, width, r.bottom() + 1), r);
    }
    void relayout() {
        updateGeometry();
        arrange(width(), true);
    }
};

// The eight quick links side by side, each cell 0.85 times as high as wide.
class QuickLinksGrid : public MeasuredRow {
public:
    using MeasuredRow::MeasuredRow;
    void add(QWidget* card) {
        cards_ << card;
        relayout();
    }

protected:
    int arrange(int width, bool place) const override {
        const qreal cell =
            qMax(0.0, (width - kGridSpacing * (kGridColumns - 1)) / qreal(kGridColumns));
        const int height = qRound(cell * kCellAspect);
        if (place) {
            for (int i = 0; i < cards_.size(); ++i)
                cards_[i]->setGeometry(inReadingDirection(
                    QRect(qRound(i * (cell + kGridSpacing)), 0, qRound(cell), height), width));
        }
        return height;
    }

private:
    QList<QWidget*> cards_;
};

// Chips that wrap onto further lines, 12 pixels apart both ways.
class WrapRow : public MeasuredRow {
public:
    using MeasuredRow::MeasuredRow;
    void setChips(const QList<QWidget*>& chips) {
        chips_ = chips;
        relayout();
    }

protected:
    int arrange(int width, bool place) const override {
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        for (QWidget* chip : chips_) {
            const QSize size = chip->sizeHint().boundedTo(QSize(qMax(1, width), 1000));
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + kChipSpacing;
                lineHeight = 0;
            }
            if (place) chip->setGeometry(inReadingDirection(QRect(QPoint(x, y), size), width));
            x += size.width() + kChipSpacing;
            lineHeight = qMax(lineHeight, size.height());
        }
        return chips_.isEmpty() ? 0 : y + lineHeight;
    }

private:
    QList<QWidget*> chips_;
};

// One quick link: a white tile with the emoji and the label under it. Under the pointer it
// grows a little, its shadow deepens and its label brightens.
class QuickLinkCardAnimated : public QWidget {
public:
    QuickLinkCardAnimated(QuickLink link, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), link_(std::move(link)), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("quickLink_") + link_.label);
        setAccessibleName(link_.label);
        setProperty("url", link_.url);
        setToolTip(link_.url);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        hover_ = new QVariantAnimation(this);
        hover_->setDuration(120);
        hover_->setEasingCurve(QEasingCurve::OutCubic);
        connect(hover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            level_ = v.toReal();
            update();
        });
    }

    qreal scale() const { return 1 + 0.08 * level_; }

protected:
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        setHovered(true);
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        setHovered(false);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const std::function<void()> tap = onTap_;
            tap();
        }
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // At rest the card looks the same in every frame of the page's entrances, which draw
        // it again each time: it is drawn once and kept.
        if (level_ > 0) {
            paintCard(painter);
            return;
        }
        const qreal ratio = devicePixelRatioF();
        if (rest_.isNull() || rest_.size() != size() * ratio || rest_.devicePixelRatio() != ratio) {
            rest_ = QPixmap(size() * ratio);
            rest_.setDevicePixelRatio(ratio);
            rest_.fill(Qt::transparent);
            QPainter cached(&rest_);
            paintCard(cached);
        }
        painter.drawPixmap(0, 0, rest_);
    }

    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::PaletteChange)
            rest_ = QPixmap();
    }

private:
    void paintCard(QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont label = themeTextFont(9, 500);
        const QFontMetrics metrics(label);
        const int gap = 6;
        const qreal total = kTileSize + gap + metrics.height();
        const qreal top = (height() - total) / 2;
        const QPointF centre(width() / 2.0, top + total / 2);
        painter.translate(centre);
        painter.scale(scale(), scale());
        painter.translate(-centre);

        const QRectF tile((width() - kTileSize) / 2.0, top, kTileSize, kTileSize);
        paintBoxShadow(&painter, tile, 14,
                       BoxShadow{QColor(0, 0, 0, qRound(50 + 50 * level_)), 10 + 8 * level_, 0,
                                 QPointF(0, 4 + 2 * level_)});
        QPainterPath path;
        path.addRoundedRect(tile, 14, 14);
        painter.fillPath(path, Qt::white);
        painter.setFont(icons::emojiFont(22));
        painter.setPen(Qt::black);
        painter.drawText(tile, Qt::AlignCenter, link_.emoji);

        painter.setFont(label);
        painter.setPen(mixColors(kGreyText, ZODATheme::primaryText, level_));
        const QRectF text(0, tile.bottom() + gap, width(), metrics.height());
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(link_.label, Qt::ElideRight, width()));
    }

    void setHovered(bool hovered) {
        if (_isHovered == hovered) return;
        _isHovered = hovered;
        hover_->stop();
        hover_->setStartValue(level_);
        hover_->setEndValue(hovered ? 1.0 : 0.0);
        hover_->start();
    }

    QuickLink link_;
    std::function<void()> onTap_;
    bool _isHovered = false;
    qreal level_ = 0;
    QVariantAnimation* hover_ = nullptr;
    QPixmap rest_;
};

// One most-visited site: a small globe tile and the site's domain.
class SpeedDialChip : public QFrame {
public:
    SpeedDialChip(const QString& url, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), onTap_(std::move(onTap)) {
        const QString domain = HomeScreen::_extractDomain(url);
        setObjectName(QStringLiteral("speedDialChip"));
        setAccessibleName(domain);
        setProperty("url", url);
        setToolTip(url);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(
            QStringLiteral("#speedDialChip { background: rgba(255, 255, 255, 15);"
                           " border: 1px solid rgba(255, 255, 255, 30); border-radius: 12px; }"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 14, 6);
        row->setSpacing(8);
        auto* tile = new QLabel(icons::iconText(icons::codePoint(u"public")), this);
        tile->setObjectName(QStringLiteral("globeTile"));
        tile->setFont(icons::iconFont(14));
        tile->setFixedSize(24, 24);
        tile->setAlignment(Qt::AlignCenter);
        tile->setStyleSheet(
            QStringLiteral("#globeTile { background: rgba(59, 130, 246, 50); color: #3B82F6; "
                           "border-radius: 6px; }"));
        row->addWidget(tile);
        auto* text = new QLabel(domain, this);
        text->setFont(themeTextFont(13, 500));
        text->setStyleSheet(colorRule(ZODATheme::primaryText));
        row->addWidget(text);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            const std::function<void()> tap = onTap_;
            tap();
        }
    }

private:
    std::function<void()> onTap_;
};

QWidget* sectionHeading(const QColor& barColor, QLabel** textOut, QWidget* parent) {
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* bar = new QFrame(heading);
    bar->setFixedSize(4, 16);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(barColor.name()));
    row->addWidget(bar);
    auto* text = new QLabel(heading);
    text->setFont(themeTextFont(12, 700, 1.5));
    text->setStyleSheet(colorRule(kGreyText));
    row->addWidget(text);
    row->addStretch(1);
    *textOut = text;
    return heading;
}

QString settingOr(const char* name) {
    return settings::value(name);
}

}  // namespace

HomeScreen::HomeScreen(NavigateCallback onNavigate, QWidget* parent)
    : QWidget(parent),
      onNavigate_(std::move(onNavigate)),
      browser_(AppScope::read<BrowserProvider>()),
      auth_(AppScope::read<AuthProvider>()) {
    setObjectName(QStringLiteral("homeScreen"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget"
                       " { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* page = new QWidget(scroll_);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(24, 0, 24, 40);
    auto* content = new QWidget(page);
    content->setMaximumWidth(kContentMaxWidth);
    centring->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Logo (its widget holds the 40 pixels above it and the gap below, where its glows fall).
    auto* logo = new LogoBlock(this, content);
    logo->setObjectName(QStringLiteral("homeLogo"));
    logo_ = logo;
    column->addWidget(logo);

    // Brand word and greeting.
    auto* welcome = new QWidget(content);
    auto* welcomeColumn = new QVBoxLayout(welcome);
    welcomeColumn->setContentsMargins(0, 0, 0, 0);
    welcomeColumn->setSpacing(4);
    welcomeColumn->addWidget(new BrandWord(welcome), 0, Qt::AlignHCenter);
    greeting_ = new QLabel(welcome);
    greeting_->setObjectName(QStringLiteral("greeting"));
    greeting_->setFont(themeTextFont(16, 500));
    greeting_->setStyleSheet(colorRule(kGreyText));
    greeting_->setAlignment(Qt::AlignCenter);
    welcomeColumn->addWidget(greeting_);
    column->addWidget(welcome);

    // Quick links.
    column->addSpacing(48);
    auto* links = new QWidget(content);
    auto* linksColumn = new QVBoxLayout(links);
    linksColumn->setContentsMargins(0, 0, 0, 0);
    linksColumn->setSpacing(16);
    linksColumn->addWidget(sectionHeading(ZODATheme::gold, &quickAccessHeading_, links));
    auto* grid = new QuickLinksGrid(links);
    quickLinksGrid_ = grid;
    const QList<QuickLink> all = quickLinks();
    for (int n = 0; n < all.size(); ++n) {
        const QString url = all[n].url;
        auto* card = new QuickLinkCardAnimated(
            all[n], [this, url] { navigate(url); }, grid);
        grid->add(card);
        cards_ << card;
        entrances_ << EntranceEffect::animate(card, Entrance::rise(100), 50 * n, kEntranceMs, card,
                                              QEasingCurve::OutCubic, kFrameStepMs);
    }
    linksColumn->addWidget(grid);
    column->addWidget(links);

    // Speed dial: no space at all until it has something to show.
    auto* dialSpacing = new QWidget(content);
    dialSpacing->setFixedHeight(32);
    column->addWidget(dialSpacing);
    speedDialSection_ = new QWidget(content);
    speedDialSection_->setObjectName(QStringLiteral("speedDial"));
    auto* dialColumn = new QVBoxLayout(speedDialSection_);
    dialColumn->setContentsMargins(0, 0, 0, 0);
    dialColumn->setSpacing(16);
    QLabel* dialHeading = nullptr;
    dialColumn->addWidget(sectionHeading(kSpeedDialBlue, &dialHeading, speedDialSection_));
    dialHeading->setObjectName(QStringLiteral("speedDialHeading"));
    dialHeading->setText(QStringLiteral("FREQUENTLY VISITED"));
    speedDialWrap_ = new WrapRow(speedDialSection_);
    dialColumn->addWidget(speedDialWrap_);
    column->addWidget(speedDialSection_);
    speedDialSection_->hide();
    dialSpacing->setVisible(false);
    connect(this, &HomeScreen::speedDialRefreshed, dialSpacing,
            [this, dialSpacing] { dialSpacing->setVisible(!speedDialSection_->isHidden()); });
    column->addStretch(1);
    scroll_->setWidget(page);

    // The blocks come in once, when the page is first shown.
    entrances_ << EntranceEffect::animate(logo, Entrance::drop(100), 0, 600, this,
                                          QEasingCurve::OutCubic, kFrameStepMs);
    entrances_ << EntranceEffect::animate(welcome, Entrance::drop(100), 200, kEntranceMs, this,
                                          QEasingCurve::OutCubic, kFrameStepMs);
    entrances_ << EntranceEffect::animate(links, Entrance::rise(100), 400, kEntranceMs, this,
                                          QEasingCurve::OutCubic, kFrameStepMs);
    entrances_ << EntranceEffect::animate(speedDialSection_, Entrance::rise(100), 500, kEntranceMs,
                                          this, QEasingCurve::OutCubic, kFrameStepMs);

    connect(auth_, &ChangeNotifier::changed, this, &HomeScreen::updateGreeting);
    // Another account (or none) has another speed dial: the chips are read again for it.
    connect(auth_, &ChangeNotifier::changed, this, &HomeScreen::refreshSpeedDial);
    // A page's new title or progress changes nothing the store holds for the speed dial (a
    // busy page behind this one reports either many times a second).
    connect(
        browser_, &BrowserProvider::tabChanged, this, [this](const QString&, TabChanges changes) {
            speedDialUnchanged_ = !(changes & ~TabChanges(TabChange::title | TabChange::progress));
        });
    connect(browser_, &ChangeNotifier::changed, this, [this] {
        if (browser_->notifiesTabChange() && std::exchange(speedDialUnchanged_, false)) return;
        refreshSpeedDial();
    });
    updateTexts();
    // What was last read is laid out with the rest; the read below brings it up to date.
    if (const std::optional<sql::Rows> known = browser_->knownSpeedDial()) showSpeedDial(*known);
    // The first read starts from the event loop: a fast store could answer within the
    // constructor, before whoever builds the page has connected to it.
    QTimer::singleShot(0, this, &HomeScreen::refreshSpeedDial);
}

HomeScreen::~HomeScreen() = default;

QList<QuickLink> HomeScreen::quickLinks() {
    return {
        {QStringLiteral("Google"), settingOr("ZODA_SEARCH_URL"), QStringLiteral("🔍")},
        {QStringLiteral("YouTube"), settingOr("ZODA_QUICKLINK_YOUTUBE"),
         QStringLiteral("\u25B6\uFE0F")},
        {QStringLiteral("ChatGPT"), settingOr("ZODA_QUICKLINK_CHATGPT"), QStringLiteral("🤖")},
        {QStringLiteral("Wikipedia"), settingOr("ZODA_QUICKLINK_WIKIPEDIA"), QStringLiteral("📖")},
        {QStringLiteral("GitHub"), settingOr("ZODA_QUICKLINK_GITHUB"), QStringLiteral("💻")},
        {QStringLiteral("LinkedIn"), settingOr("ZODA_QUICKLINK_LINKEDIN"), QStringLiteral("💼")},
        {QStringLiteral("ZODA"), settingOr("ZODA_QUICKLINK_ZODA"), QStringLiteral("🎓")},
        {QStringLiteral("Reddit"), settingOr("ZODA_QUICKLINK_REDDIT"), QStringLiteral("🔥")},
    };
}

QString HomeScreen::_getGreeting(int hour, const AppLocalizations& texts) {
    if (hour < 12) return texts.goodMorning();
    if (hour < 17) return texts.goodAfternoon();
    return texts.goodEvening();
}

QString HomeScreen::_extractDomain(const QString& url) {
    return domainOf(url);
}

const QImage& HomeScreen::logoImage() {
    // Decoded once for every home page of the process, and kept at the most the tile shows
    // (116 pixels at twice the density) rather than at the file's full size.
    static const QImage logo = [] {
        const QImage full =
            assets::loadPixmap(QStringLiteral("assets/images/zoda_logo.png")).toImage();
        if (full.isNull() || (full.width() <= 256 && full.height() <= 256)) return full;
        return full.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }();
    return logo;
}

qreal HomeScreen::pulseScale(qreal t) {
    static const QEasingCurve easeOut(QEasingCurve::OutCubic);
    t = qBound(0.0, t, 1.0);
    if (t < 0.5) return 1 + 0.5 * easeOut.valueForProgress(t / 0.5);
    return 1.5 - 0.5 * easeOut.valueForProgress((t - 0.5) / 0.5);
}

QString HomeScreen::greetingText() const {
    return greeting_->text();
}

QList<QWidget*> HomeScreen::quickLinkCards() const {
    return cards_;
}

QList<QWidget*> HomeScreen::speedDialChips() const {
    QList<QWidget*> list;
    for (const QPointer<QWidget>& chip : chips_)
        if (chip) list << chip.data();
    return list;
}

const AppLocalizations& HomeScreen::texts() const {
    if (const AppLocalizations* inForce = AppLocalizations::of(this)) return *inForce;
    // Outside any scope (a page not yet placed) it speaks English.
    static const std::unique_ptr<AppLocalizations> english =
        lookupAppLocalizations(QStringLiteral("en"));
    return *english;
}

void HomeScreen::updateTexts() {
    quickAccessHeading_->setText(texts().quickAccess().toUpper());
    updateGreeting();
}

void HomeScreen::updateGreeting() {
    const AppLocalizations& t = texts();
    const std::optional<AuthUser> user = AuthService::instance().currentUser();
    const QString name = user ? AuthProvider::displayNameOf(user) : t.explorer();
    // The hour of this rebuild; nothing refreshes it on a timer.
    greeting_->setText(_getGreeting(Clock::now().time().hour(), t) + QStringLiteral(", ") + name);
}

void HomeScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        updateTexts();
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (entered_) return;
    entered_ = true;
    for (QAbstractAnimation* entrance : std::as_const(entrances_)) {
        entering_ << entrance;
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }
    entrances_.clear();
}

void HomeScreen::rest() {
    // Entrances not started yet end too: their parts would stay hidden otherwise.
    for (QAbstractAnimation* entrance : std::as_const(entrances_)) {
        entering_ << entrance;
        entrance->start(QAbstractAnimation::DeleteWhenStopped);
    }
    entrances_.clear();
    entered_ = true;
    const QList<QPointer<QAbstractAnimation>> entering = std::exchange(entering_, {});
    for (const QPointer<QAbstractAnimation>& entrance : entering)
        if (entrance) entrance->setCurrentTime(entrance->totalDuration());
    static_cast<LogoBlock*>(logo_)->rest();
}

void HomeScreen::pulseAgain() {
    auto* logo = static_cast<LogoBlock*>(logo_);
    if (!logo->isPulsing()) logo->start();
}

int HomeScreen::pulseStepNow() const {
    return static_cast<const LogoBlock*>(logo_)->pulseStepNow();
}

bool HomeScreen::isAnimating() const {
    for (const QPointer<QAbstractAnimation>& entrance : entering_)
        if (entrance && entrance->state() == QAbstractAnimation::Running) return true;
    return static_cast<const LogoBlock*>(logo_)->isPulsing();
}

void HomeScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPageBackground(painter, rect(), height());
}

void HomeScreen::navigate(const QString& url) {
    if (onNavigate_) onNavigate_(url);
}

void HomeScreen::refreshSpeedDial() {
    ++readsAsked_;
    // One read at a time; notifications during it ask for one more read after it.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    startWithoutWaiting(readSpeedDial());
}

QCoro::Task<> HomeScreen::readSpeedDial() {
    BrowserProvider* browser = browser_;
    sql::Rows rows;
    try {
        rows = co_await browser->getSpeedDial();
    } catch (...) {
        // The chips already shown stay; the error goes to the guard.
        reading_ = false;
        throw;
    }
    reading_ = false;
    showSpeedDial(rows);
    if (readAgain_) {
        readAgain_ = false;
        refreshSpeedDial();
    }
}

void HomeScreen::showSpeedDial(const sql::Rows& rows) {
    QStringList urls;
    for (const sql::Row& row : rows.mid(0, speedDialShown))
        urls << row.value(QStringLiteral("url")).toString();
    // Most notifications (a page's progress) change nothing here.
    if (urls == shownUrls_ && chips_.size() == urls.size()) {
        emit speedDialRefreshed();
        return;
    }
    shownUrls_ = urls;
    for (const QPointer<QWidget>& chip : std::as_const(chips_))
        if (chip) chip->deleteLater();
    chips_.clear();

    QList<QWidget*> chips;
    for (const QString& url : std::as_const(urls)) {
        auto* chip = new SpeedDialChip(
            url, [this, url] { navigate(url); }, speedDialWrap_);
        chip->show();
        chips << chip;
        chips_ << chip;
    }
    static_cast<WrapRow*>(speedDialWrap_)->setChips(chips);
    speedDialSection_->setVisible(!chips.isEmpty());
    emit speedDialRefreshed();
}

}  // namespace zoda
