/*
 * Maps each TextStyleName to its field of a TextTheme and to the string key that style-sheet rules
 * match on, and lists every name once so callers can walk all styles in a fixed order. The three
 * functions keep no state between calls apart from that one list.
 */
#include "text_theme.h"

#include <QList>

namespace zoda {

// Returns a reference into this theme, so it stays valid only as long as the TextTheme it came
// from.
const TextStyle& TextTheme::style(TextStyleName name) const {
    switch (name) {
        case TextStyleName::displayLarge:
            return displayLarge;
        case TextStyleName::displayMedium:
            return displayMedium;
        case TextStyleName::headlineLarge:
            return headlineLarge;
        case TextStyleName::headlineMedium:
            return headlineMedium;
        case TextStyleName::titleLarge:
            return titleLarge;
        case TextStyleName::titleMedium:
            return titleMedium;
        case TextStyleName::bodyLarge:
            return bodyLarge;
        case TextStyleName::bodyMedium:
            return bodyMedium;
        case TextStyleName::bodySmall:
            return bodySmall;
        case TextStyleName::labelLarge:
            return labelLarge;
    }
    // Out-of-range values get body medium, the same style ThemeData uses as its default font.
    return bodyMedium;
}

// Built once on first call and kept for the rest of the program, so the returned reference stays
// valid; styleSheet walks it to emit one rule per name.
const QList<TextStyleName>& TextTheme::names() {
    static const QList<TextStyleName> all = {
        TextStyleName::displayLarge,   TextStyleName::displayMedium, TextStyleName::headlineLarge,
        TextStyleName::headlineMedium, TextStyleName::titleLarge,    TextStyleName::titleMedium,
        TextStyleName::bodyLarge,      TextStyleName::bodyMedium,    TextStyleName::bodySmall,
        TextStyleName::labelLarge};
    return all;
}

QString TextTheme::key(TextStyleName name) {
    switch (name) {
        case TextStyleName::displayLarge:
            return QStringLiteral("displayLarge");
        case TextStyleName::displayMedium:
            return QStringLiteral("displayMedium");
        case TextStyleName::headlineLarge:
            return QStringLiteral("headlineLarge");
        case TextStyleName::headlineMedium:
            return QStringLiteral("headlineMedium");
        case TextStyleName::titleLarge:
            return QStringLiteral("titleLarge");
        case TextStyleName::titleMedium:
            return QStringLiteral("titleMedium");
        case TextStyleName::bodyLarge:
            return QStringLiteral("bodyLarge");
        case TextStyleName::bodyMedium:
            return QStringLiteral("bodyMedium");
        case TextStyleName::bodySmall:
            return QStringLiteral("bodySmall");
        case TextStyleName::labelLarge:
            return QStringLiteral("labelLarge");
    }
    // A value outside the enumeration gets an empty key.
    return QString();
}

}  // namespace zoda
