/*
 * Checks whether a locale's normalized language code is in the supported set, and loads tables
 * through lookupAppLocalizations. The QLocale and QString overloads follow identical paths.
 */
#include "app_localizations_delegate.h"

namespace zoda {

bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const {
    return AppLocalizations::supportedLanguageCodes().contains(
        AppLocalizations::normalizedLanguageCode(locale));
}

bool AppLocalizationsDelegate::isSupported(const QString& localeName) const {
    return AppLocalizations::supportedLanguageCodes().contains(
        AppLocalizations::normalizedLanguageCode(localeName));
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale& locale) const {
    return lookupAppLocalizations(locale);
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QString& localeName) const {
    return lookupAppLocalizations(localeName);
}

// Returns false for any old delegate, since the class holds no state that could differ between
// delegates.
bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate&) const {
    return false;
}

}  // namespace zoda
