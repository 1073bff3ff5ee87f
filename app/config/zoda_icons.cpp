/*
 * Provides the icon and emoji fonts and draws named symbols as QIcons. Both font files are
 * registered once from fixed system paths. Icon names map to code points through a table parsed on
 * first use from the icon package's variable list, and a second table derived from it pairs left-
 * and right-pointing symbols. Icons are drawn by GlyphIconEngine, which renders the glyph at paint
 * time, so forDirection picks the mirrored symbol for the layout direction in force at that
 * moment.
 */
#include "zoda_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace zoda::icons {

namespace {

const QString kIconFontPath = QStringLiteral(
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
const QString kIconCodePointsPath =
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
const QString kEmojiFontPath = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

bool registerFile(const QString& path, const QString& family) {
    // This succeeds if this process registered the file, or if the font database already knows the
    // family from an installation elsewhere.
    if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) return true;
    // Elsewhere the font may still be installed where the font configuration finds it.
    return QFontDatabase::families().contains(family);
}

// name -> code point, read once from the package's list ("home": e88a,).
const QHash<QString, char32_t>& codePoints() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> result;
        QFile file(kIconCodePointsPath);
        // An unreadable list leaves the table empty for the life of the process, so every
        // codePoint() lookup then returns 0.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return result;
        // Each match captures a lowercase name and four to six hex digits; the global match skips
        // any text between entries.
        static const QRegularExpression entry(
            QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]{4,6})\\s*,?"));
        auto it = entry.globalMatch(QString::fromUtf8(file.readAll()));
        while (it.hasNext()) {
            const auto m = it.next();
            result.insert(m.captured(1), char32_t(m.captured(2).toUInt(nullptr, 16)));
        }
        return result;
    }();
    return table;
}

// The symbols of the font that point along the reading way, in mirror pairs.
const QHash<char32_t, char32_t>& mirrorPairs() {
    static const QHash<char32_t, char32_t> table = [] {
        QHash<char32_t, char32_t> result;
        const char16_t* pairs[][2] = {
            {u"arrow_back", u"arrow_forward"},
            {u"arrow_back_ios", u"arrow_forward_ios"},
            {u"chevron_left", u"chevron_right"},
            {u"keyboard_arrow_left", u"keyboard_arrow_right"},
            {u"navigate_before", u"navigate_next"},
            {u"first_page", u"last_page"},
            {u"arrow_left", u"arrow_right"},
        };
        for (const auto& pair : pairs) {
            const char32_t a = codePoint(pair[0]);
            const char32_t b = codePoint(pair[1]);
            // A pair with either name missing from the code point table is left out, so those
            // symbols are drawn unmirrored.
            if (!a || !b) continue;
            // Both directions are stored, so a single lookup maps either member of a pair to the
            // other.
            result.insert(a, b);
            result.insert(b, a);
        }
        return result;
    }();
    return table;
}

void paintGlyph(QPainter* painter, const QRect& rect, char32_t codePoint, const QColor& color,
                int pixelSize) {
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(color);
    painter->setFont(iconFont(pixelSize));
    // AlignAbsolute keeps the centring unaffected by layout direction; mirroring is done by
    // swapping the glyph instead.
    painter->drawText(rect, Qt::AlignCenter | Qt::AlignAbsolute,
                      iconText(forDirection(codePoint, QGuiApplication::layoutDirection())));
    painter->restore();
}

// Draws the glyph when asked, so a change of the program's direction shows at the next paint.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(char32_t codePoint, const QColor& color, int pixelSize)
        : codePoint_(codePoint), color_(color), pixelSize_(pixelSize) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        // A disabled icon keeps its hue with its alpha scaled to 40 %, so an opaque colour becomes
        // alpha 0.4.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4);
        // Square in the middle of what is asked (device pixels on a scaled screen).
        const int side = qMin(rect.width(), rect.height());
        QRect box(0, 0, side, side);
        box.moveCenter(rect.center());
        // The glyph's pixel size equals the square's side; for example, a 32×24 rect gets a
        // 24-pixel glyph centred horizontally.
        paintGlyph(painter, box, codePoint_, color, box.width());
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, pixmap.rect(), mode, state);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The engine never reports more than the pixel size given at creation; a 48×48 request for
        // a 24-pixel icon answers 24×24.
        return size.boundedTo(QSize(pixelSize_, pixelSize_));
    }

    QIconEngine* clone() const override {
        return new GlyphIconEngine(codePoint_, color_, pixelSize_);
    }
    QString key() const override { return QStringLiteral("zodaGlyph"); }

private:
    char32_t codePoint_;
    QColor color_;
    int pixelSize_;
};

}  // namespace

char32_t forDirection(char32_t codePoint, Qt::LayoutDirection direction) {
    if (direction != Qt::RightToLeft) return codePoint;
    return mirrorPairs().value(codePoint, codePoint);
}

QString iconFamily() {
    return QStringLiteral("Material Icons");
}

QString emojiFamily() {
    return QStringLiteral("Noto Color Emoji");
}

bool ensureLoaded() {
    // Bitwise & is used so the emoji font is still registered when the icon font fails. The result
    // is cached on the first call, so fonts installed later are not picked up.
    static const bool loaded =
        registerFile(kIconFontPath, iconFamily()) & registerFile(kEmojiFontPath, emojiFamily());
    return loaded;
}

QFont iconFont(int pixelSize) {
    ensureLoaded();
    QFont font(iconFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);  // a missing symbol must not become a letter
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString iconText(char32_t codePoint) {
    // fromUcs4 encodes a code point above U+FFFF as a surrogate pair.
    return QString::fromUcs4(&codePoint, 1);
}

char32_t codePoint(QStringView name) {
    // Unknown names give 0, which forDirection passes through unchanged because no pair contains
    // 0.
    return codePoints().value(name.toString(), 0);
}

QIcon icon(char32_t codePoint, const QColor& color, int pixelSize) {
    return QIcon(new GlyphIconEngine(codePoint, color, pixelSize));
}

QFont emojiFont(int pixelSize) {
    ensureLoaded();
    QFont font(emojiFamily());
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace zoda::icons
