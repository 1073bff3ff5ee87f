#include "locale_provider.h"

#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "app/platform/shared_preferences.h"

namespace zoda {

namespace {

LocaleInfo entry(const char* code, const char* englishName, const char* nativeName,
                 const char* flag) {
    return LocaleInfo{QLocale(QString::fromLatin1(code)), QString::fromUtf8(englishName),
                      QString::fromUtf8(nativeName), QString::fromUtf8(flag)};
}

// The store reports a failed write as false; here that is a failure like any other, except
// in a store that keeps this run's changes in memory because its file could not be read.
void requireStored(const SharedPreferences& prefs, bool stored, const QString& key) {
    if (!stored && !prefs.isReadOnly()) {
        throw std::runtime_error("The preference \"" + key.toStdString() +
                                 "\" could not be stored");
    }
}

}  // namespace

QString LocaleInfo::languageCode() const {
    return AppLocalizations::normalizedLanguageCode(locale);
}

const QList<LocaleInfo>& LocaleProvider::supportedLocales() {
    static const QList<LocaleInfo> list = {
        entry("en", "English", "English", "🇺🇸"), entry("zh", "Chinese", "中文", "🇨🇳"),
        entry("ja", "Japanese", "日本語", "🇯🇵"), entry("de", "German", "Deutsch", "🇩🇪"),
        entry("es", "Spanish", "Español", "🇪🇸"), entry("ar", "Arabic", "العربية", "🇸🇦"),
        entry("hi", "Hindi", "हिन्दी", "🇮🇳"),     entry("pt", "Portuguese", "Português", "🇧🇷"),
        entry("fr", "French", "Français", "🇫🇷"), entry("ru", "Russian", "Русский", "🇷🇺"),
        entry("ur", "Urdu", "اردو", "🇵🇰"),
    };
    return list;
}

const LocaleInfo* LocaleProvider::findSupported(const QString& languageCode) {
    for (const LocaleInfo& info : supportedLocales()) {
        if (info.languageCode() == languageCode) return &info;
    }
    return nullptr;
}

QCoro::Task<> LocaleProvider::initialize() {
    if (isInitialized_) co_return;
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();

    isFirstLaunch_ = !prefs->getBool(firstLaunchKey).value_or(false);
    preferencesProblem_ = prefs->readFailure();

    // Only a code of one of the offered languages is taken: anything else (another language, a
    // value that is no text) would leave the frame without texts.
    if (const auto stored = prefs->getString(localeKey)) {
        const QString code = AppLocalizations::normalizedLanguageCode(stored->trimmed());
        if (const LocaleInfo* info = findSupported(code)) locale_ = info->locale;
    }

    isInitialized_ = true;
    notifyListeners();
}

QCoro::Task<> LocaleProvider::setLocale(QLocale locale) {
    if (locale == locale_) co_return;
    locale_ = locale;
    const QString code = AppLocalizations::normalizedLanguageCode(locale);
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    requireStored(*prefs, co_await prefs->setString(localeKey, code), localeKey);
    notifyListeners();
}

QCoro::Task<> LocaleProvider::completeFirstLaunch() {
    isFirstLaunch_ = false;
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    requireStored(*prefs, co_await prefs->setBool(firstLaunchKey, true), firstLaunchKey);
    notifyListeners();
}

const LocaleInfo& LocaleProvider::currentLocaleInfo() const {
    if (const LocaleInfo* info = findSupported(AppLocalizations::normalizedLanguageCode(locale_)))
        return *info;
    return supportedLocales().constFirst();
}

}  // namespace zoda
