#pragma once

#include <QString>

namespace zoda {

// Component looks without a widget class of their own. A widget takes one through the dynamic
// property kThemeRoleProperty (ZODATheme::setRole), which the style sheet selects on.
enum class ThemeRole {
    card,
    dialog,  // an in-window dialog's panel
    drawer,
    snackBar,  // a transient message
    appBar,
    appBarTitle,          // a label in the app bar
    bottomNavigationBar,  // its items are checkable tool buttons
    textButton,           // a push button without fill
};

inline constexpr char kThemeRoleProperty[] = "zodaRole";
// A label's or button's text style (TextTheme::key), e.g. "titleMedium".
inline constexpr char kTextStyleProperty[] = "zodaTextStyle";

inline QString themeRoleKey(ThemeRole role) {
    switch (role) {
        case ThemeRole::card:
            return QStringLiteral("card");
        case ThemeRole::dialog:
            return QStringLiteral("dialog");
        case ThemeRole::drawer:
            return QStringLiteral("drawer");
        case ThemeRole::snackBar:
            return QStringLiteral("snackBar");
        case ThemeRole::appBar:
            return QStringLiteral("appBar");
        case ThemeRole::appBarTitle:
            return QStringLiteral("appBarTitle");
        case ThemeRole::bottomNavigationBar:
            return QStringLiteral("bottomNavigationBar");
        case ThemeRole::textButton:
            return QStringLiteral("textButton");
    }
    return QString();
}

}  // namespace zoda
