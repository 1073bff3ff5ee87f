#pragma once

#include <QLocale>
#include <QString>
#include <memory>

#include "app_localizations.h"

namespace zoda {

// Loads the interface texts of a locale for the application frame. Constant and stateless,
// so any two delegates behave alike and a new one never forces a reload.
class AppLocalizationsDelegate {
public:
    // True when the locale's language has a table; country and script are ignored.
    bool isSupported(const QLocale& locale) const;
    bool isSupported(const QString& localeName) const;

    // The table of the locale, complete at once; throws for an unsupported language.
    std::unique_ptr<AppLocalizations> load(const QLocale& locale) const;
    std::unique_ptr<AppLocalizations> load(const QString& localeName) const;

    bool shouldReload(const AppLocalizationsDelegate& old) const;
};

}  // namespace zoda
