#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include "color_scheme.h"
#include "component_themes.h"
#include "text_theme.h"

class QApplication;
class QWidget;

namespace zoda {

// A complete theme: colours, text styles and component looks, and their form for Qt Widgets:
// a palette, a default font and a style sheet. Widgets opt into the component looks that have
// no widget class of their own through a role property (see ZODATheme::setRole).
struct ThemeData {
    bool useMaterial3 = true;
    Brightness brightness = Brightness::dark;
    QColor scaffoldBackgroundColor;  // page background of every screen
    QColor primaryColor;
    ColorScheme colorScheme;
    TextTheme textTheme;

    AppBarTheme appBarTheme;
    CardTheme cardTheme;
    ElevatedButtonTheme elevatedButtonTheme;
    IconButtonTheme iconButtonTheme;
    InputDecorationTheme inputDecorationTheme;
    BottomNavigationBarTheme bottomNavigationBarTheme;
    DrawerTheme drawerTheme;
    SnackBarTheme snackBarTheme;
    DialogTheme dialogTheme;
    ProgressIndicatorTheme progressIndicatorTheme;

    // The palette: window and text roles from the page background and the colour scheme, base
    // from the input fill, highlight from the primary action colour.
    QPalette palette() const;
    // The font of text that sets none (the body-medium style).
    QFont defaultFont() const;
    // The style sheet of the component looks.
    QString styleSheet() const;

    // Palette, default font and style sheet for the whole application (and the Fusion style, so
    // every platform draws the same). Does nothing that is already in place.
    void applyTo(QApplication* app) const;
    // The same for one widget and its children.
    void applyTo(QWidget* root) const;
};

}  // namespace zoda
