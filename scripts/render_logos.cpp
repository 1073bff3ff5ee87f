// Draws the two logo images of the application into assets/. They are committed as PNG files;
// run this again only to change their design:
//
//   g++ -std=c++20 -fPIC scripts/render_logos.cpp -o /tmp/render_logos \
//       $(pkg-config --cflags --libs Qt6Gui) && /tmp/render_logos assets
//
// Only paths and gradients, no text, so the result does not depend on the installed fonts.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

constexpr QRgb kBrandNavy = 0xFF111D5E;
constexpr QRgb kSecondaryBlue = 0xFF2E5BBA;
constexpr QRgb kDeepNavy = 0xFF0A1235;
constexpr QRgb kGold = 0xFFFFC140;
constexpr QRgb kGoldDeep = 0xFFE0A020;

// A bold "Z" with a slanted middle stroke, inside a square of side s at the origin.
QPainterPath zMark(qreal s) {
    const qreal t = s * 0.17;  // stroke thickness
    QPainterPath p;
    p.moveTo(s * 0.16, s * 0.18);
    p.lineTo(s * 0.84, s * 0.18);
    p.lineTo(s * 0.84, s * 0.18 + t);
    p.lineTo(s * 0.16 + t * 1.9, s * 0.82 - t);
    p.lineTo(s * 0.84, s * 0.82 - t);
    p.lineTo(s * 0.84, s * 0.82);
    p.lineTo(s * 0.16, s * 0.82);
    p.lineTo(s * 0.16, s * 0.82 - t);
    p.lineTo(s * 0.84 - t * 1.9, s * 0.18 + t);
    p.lineTo(s * 0.16, s * 0.18 + t);
    p.closeSubpath();
    return p;
}

void paintMark(QPainter& painter, const QRectF& box) {
    const qreal s = box.width();
    QPainterPath z = zMark(s).translated(box.topLeft());
    QLinearGradient gold(box.topLeft(), box.bottomRight());
    gold.setColorAt(0, QColor::fromRgba(kGold));
    gold.setColorAt(1, QColor::fromRgba(kGoldDeep));
    // A soft shadow under the mark gives it depth on both light and dark grounds.
    painter.fillPath(z.translated(s * 0.015, s * 0.025), QColor(0, 0, 0, 70));
    painter.fillPath(z, gold);
}

// The emblem: a navy disc with the gold mark and a thin gold orbit, on a transparent ground.
// The splash screen shows it inside a white rounded box.
QImage emblem(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF disc(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QLinearGradient navy(disc.topLeft(), disc.bottomRight());
    navy.setColorAt(0, QColor::fromRgba(kBrandNavy));
    navy.setColorAt(1, QColor::fromRgba(kSecondaryBlue));
    painter.setPen(Qt::NoPen);
    painter.setBrush(navy);
    painter.drawEllipse(disc);

    QPen orbit(QColor::fromRgba(kGold), size * 0.02);
    painter.setPen(orbit);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(disc.adjusted(size * 0.06, size * 0.06, -size * 0.06, -size * 0.06), 30 * 16,
                    120 * 16);
    painter.drawArc(disc.adjusted(size * 0.06, size * 0.06, -size * 0.06, -size * 0.06), 210 * 16,
                    120 * 16);

    painter.setPen(Qt::NoPen);
    const qreal mark = size * 0.52;
    paintMark(painter, QRectF((size - mark) / 2, (size - mark) / 2, mark, mark));
    painter.end();
    return image;
}

// The application icon: a full square of deep navy with a light from the top left and the
// gold mark; screens clip it to their own rounded box.
QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(kDeepNavy));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QRadialGradient light(QPointF(size * 0.25, size * 0.2), size * 0.9);
    light.setColorAt(0, QColor::fromRgba(kSecondaryBlue));
    light.setColorAt(0.55, QColor::fromRgba(kBrandNavy));
    light.setColorAt(1, QColor::fromRgba(kDeepNavy));
    painter.fillRect(image.rect(), light);

    const qreal mark = size * 0.6;
    paintMark(painter, QRectF((size - mark) / 2, (size - mark) / 2, mark, mark));
    painter.end();
    return image;
}

bool save(const QImage& image, const QString& path) {
    QDir().mkpath(path.section(u'/', 0, -2));
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "render_logos: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString assets = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
    const bool ok = save(emblem(512), assets + QStringLiteral("/images/zoda_logo.png")) &&
                    save(icon(512), assets + QStringLiteral("/icon/zoda_logo.png"));
    return ok ? 0 : 1;
}
