#pragma once

#include <QColor>

#include "text_theme.h"
#include "theme_data.h"
#include "theme_roles.h"
#include "theme_shape.h"

class QApplication;
class QWidget;

namespace zoda {

// A colour from its 0xAARRGGBB value, usable in constant expressions.
constexpr QColor argbColor(quint32 argb) {
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF),
                  int((argb >> 24) & 0xFF));
}

// The one visual theme: dark, with a navy background, navy and blue surfaces and gold for
// primary actions and focus. The palette below is shared: screens use its colours directly.
class ZODATheme {
public:
    // Page background of every screen; the end of the background gradients.
    static constexpr QColor pageBackground = argbColor(0xFF080D1A);
    // Text and icons on gold; the start of the splash and loading gradients.
    static constexpr QColor deepNavy = argbColor(0xFF0A1235);
    // Cards, filled input fields, transient messages, bottom navigation, progress tracks.
    static constexpr QColor firstSurface = argbColor(0xFF0F1629);
    // Dialogs, the drawer, the settings app bar.
    static constexpr QColor secondSurface = argbColor(0xFF141D35);
    // The theme's primary colour: selection and accent icons; the start of the brand gradients.
    static constexpr QColor brandNavy = argbColor(0xFF111D5E);
    static constexpr QColor secondaryBlue = argbColor(0xFF2E5BBA);
    static constexpr QColor tertiaryBlue = argbColor(0xFF1A3A8F);
    // Primary actions, focused input borders, progress, the selected item, active icon buttons.
    static constexpr QColor gold = argbColor(0xFFFFC140);
    static constexpr QColor errorRed = argbColor(0xFFEF4444);
    static constexpr QColor primaryText = argbColor(0xFFF0F0F0);
    static constexpr QColor secondaryText = argbColor(0xFFB0B0B0);
    // Small text, hints, input icons, unselected items, section headings.
    static constexpr QColor mutedText = argbColor(0xFF6B7280);
    // Hairline borders and dividers: white at 20 % opacity.
    static constexpr QColor hairline = argbColor(0x33FFFFFF);
    // White at 10 % opacity: icon button fill and hover highlights.
    static constexpr QColor white10 = argbColor(0x1AFFFFFF);

    // Ends of the brand gradients that screens draw themselves (each starts at brandNavy).
    static constexpr QColor aiGradientEnd = argbColor(0xFF00D4AA);        // AI button, chat
    static constexpr QColor loadingGradientEnd = secondaryBlue;           // loading badge
    static constexpr QColor continueGradientEnd = argbColor(0xFF00B894);  // language screen

    // The complete theme, built anew on each call; its shapes are shared.
    static ThemeData darkTheme();

    // Registers the fonts (text font fallback and cache, icons, emoji) and applies darkTheme()
    // to the whole application. When more weights of the text font arrive later, text is laid
    // out again in them.
    static void applyTo(QApplication* app);
    // The same for one widget tree.
    static void applyTo(QWidget* root);

    // Gives widget a component look (card, dialog panel, drawer, ...).
    static void setRole(QWidget* widget, ThemeRole role);
    // Gives a label or button one of the theme's text styles.
    static void setTextStyle(QWidget* widget, TextStyleName name);

private:
    static const ThemeShape& _cardShape();
    static const ThemeShape& _buttonShape();
    static const ThemeShape& _dialogShape();
    static const ThemeShape& _inputBorder();
    static const ThemeShape& _inputEnabledBorder();
    static const ThemeShape& _inputFocusedBorder();
};

}  // namespace zoda
