#pragma once

#include <QColor>

#include "app/platform/system_chrome.h"

namespace zoda {

// The colour roles of a theme, as its components pick them.
struct ColorScheme {
    Brightness brightness = Brightness::dark;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor background;
    QColor onBackground;
};

}  // namespace zoda
