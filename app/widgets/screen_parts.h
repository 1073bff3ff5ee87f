#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>
#include <functional>

class QLabel;
class QWidget;

// Small pieces the full-page screens build their bars and rows from.
namespace zoda {

// A failure told at the bottom of the window: the theme's text on its red, after the named
// Material icon when one is given.
void showErrorSnackBar(const QWidget* anchor, const QString& message, QStringView iconName = {});

// Fills the page behind its children with color.
void fillBackground(QWidget* page, const QColor& color);

// A box named objectName that paints its own background (not its children's) in color,
// with rounded corners when radius is above 0 and a border when border is valid.
QWidget* filledBox(const QString& objectName, const QColor& color, QWidget* parent, int radius = 0,
                   const QColor& border = QColor());

// A one-pixel line in the theme's hairline colour, between a sheet's header and its body.
QWidget* hairlineDivider(QWidget* parent);

// A label in font and color on a transparent background.
QLabel* coloredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// Runs apply now and whenever widget's reading direction changes (the language changed).
void followDirection(QWidget* widget, std::function<void()> apply);

// Shows the icon font's codePoint in label, an arrow or chevron mirrored right to left.
void showGlyph(QLabel* label, char32_t codePoint);

// Aligns label's text to the start of the line in the reading direction, whatever the
// direction of the text itself (an English text under an Arabic title stands at the right).
void alignToReadingSide(QLabel* label);

// A label showing the named icon of the icon font, centred; arrows point the reading way.
QLabel* iconLabel(QStringView iconName, const QColor& color, int pixelSize, QWidget* parent);

}  // namespace zoda
