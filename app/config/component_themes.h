#pragma once

#include <QColor>
#include <QMargins>

#include "text_style.h"
#include "theme_shape.h"

// The looks of the shared components, as a theme sets them. Shapes point at the theme's shared
// shapes, which live as long as the process.
namespace zoda {

struct AppBarTheme {
    QColor backgroundColor;
    qreal elevation = 0;
    QColor iconColor;
    bool centerTitle = true;
    TextStyle titleTextStyle;
};

struct CardTheme {
    QColor color;
    qreal elevation = 0;
    const ThemeShape* shape = nullptr;
};

// Raised buttons: the primary actions.
struct ElevatedButtonTheme {
    QColor backgroundColor;
    QColor foregroundColor;
    qreal elevation = 0;
    QMargins padding;  // inner space: left/right horizontal, top/bottom vertical
    const ThemeShape* shape = nullptr;
    TextStyle textStyle;
};

struct IconButtonTheme {
    QColor foregroundColor;
    QColor backgroundColor;
    const ThemeShape* shape = nullptr;
};

struct InputDecorationTheme {
    enum class FloatingLabel { automatic, always, never };

    bool filled = true;
    QColor fillColor;
    QColor hintColor;
    QColor prefixIconColor;
    QColor suffixIconColor;
    QMargins contentPadding;
    const ThemeShape* border = nullptr;         // default and disabled: no line
    const ThemeShape* enabledBorder = nullptr;  // enabled, not focused
    const ThemeShape* focusedBorder = nullptr;  // focused
    FloatingLabel floatingLabelBehavior = FloatingLabel::automatic;
    Qt::Alignment floatingLabelAlignment = Qt::AlignLeading;
    bool isDense = false;

    // The outline for a field's state.
    const ThemeShape* borderFor(bool enabled, bool focused) const {
        if (!enabled) return border;
        return focused ? focusedBorder : enabledBorder;
    }
};

struct BottomNavigationBarTheme {
    QColor backgroundColor;
    qreal elevation = 0;
    QColor selectedItemColor;
    QColor unselectedItemColor;
    bool fixed = true;
};

// Rounded on its trailing side only (top-right and bottom-right).
struct DrawerTheme {
    QColor backgroundColor;
    qreal endCornerRadius = 0;
};

// Transient messages.
struct SnackBarTheme {
    QColor backgroundColor;
    QColor contentTextColor;
    const ThemeShape* shape = nullptr;
    bool floating = true;
};

struct DialogTheme {
    QColor backgroundColor;
    const ThemeShape* shape = nullptr;
};

struct ProgressIndicatorTheme {
    QColor color;
    QColor linearTrackColor;
};

}  // namespace zoda
