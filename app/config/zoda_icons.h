#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringView>

// The symbols of the interface come from the Material Icons font and the emoji from Noto Color
// Emoji (packages fonts-material-design-icons-iconfont and fonts-noto-color-emoji).
namespace zoda::icons {

// "Material Icons".
QString iconFamily();
// "Noto Color Emoji".
QString emojiFamily();

// Registers both fonts with the font database once per process. False when a font file is
// missing (symbols then show as empty boxes).
bool ensureLoaded();

// The icon font at a pixel size.
QFont iconFont(int pixelSize);
// The text that shows the icon of codePoint in iconFont().
QString iconText(char32_t codePoint);
// The code point of a named icon ("home", "arrow_back", ...), from the code point list the icon
// font package ships; 0 when the name is unknown.
char32_t codePoint(QStringView name);
// The icon of codePoint drawn in color, square, pixelSize wide; for buttons and actions.
// An arrow or chevron that points along the reading way is drawn mirrored while the
// program reads right to left (see forDirection).
QIcon icon(char32_t codePoint, const QColor& color, int pixelSize = 24);

// The symbol to draw for codePoint in direction: the arrows and chevrons that point back or
// forward along a line swap with their mirror images right to left; every other symbol
// stands as it is.
char32_t forDirection(char32_t codePoint, Qt::LayoutDirection direction);

// A font for emoji at a pixel size.
QFont emojiFont(int pixelSize);

}  // namespace zoda::icons
