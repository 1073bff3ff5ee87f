#include "zoda_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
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
    if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) return true;
    // Elsewhere the font may still be installed where the font configuration finds it.
    return QFontDatabase::families().contains(family);
}

// name -> code point, read once from the package's list ("home": e88a,).
const QHash<QString, char32_t>& codePoints() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> result;
        QFile file(kIconCodePointsPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return result;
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

}  // namespace

QString iconFamily() {
    return QStringLiteral("Material Icons");
}

QString emojiFamily() {
    return QStringLiteral("Noto Color Emoji");
}

bool ensureLoaded() {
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
    return QString::fromUcs4(&codePoint, 1);
}

char32_t codePoint(QStringView name) {
    return codePoints().value(name.toString(), 0);
}

QIcon icon(char32_t codePoint, const QColor& color, int pixelSize) {
    QPixmap pixmap(pixelSize, pixelSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(iconFont(pixelSize));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, iconText(codePoint));
    painter.end();
    return QIcon(pixmap);
}

QFont emojiFont(int pixelSize) {
    ensureLoaded();
    QFont font(emojiFamily());
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace zoda::icons
