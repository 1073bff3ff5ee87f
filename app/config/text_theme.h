#pragma once

#include <QString>

#include "text_style.h"

namespace zoda {

enum class TextStyleName {
    displayLarge,
    displayMedium,
    headlineLarge,
    headlineMedium,
    titleLarge,
    titleMedium,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
};

// The kinds of text of a theme.
struct TextTheme {
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;

    const TextStyle& style(TextStyleName name) const;

    // Every name, in the order above.
    static const QList<TextStyleName>& names();
    // The name as the style sheet's text-style property spells it ("titleMedium").
    static QString key(TextStyleName name);
};

}  // namespace zoda
