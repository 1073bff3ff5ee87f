/*
 * Selects and builds the per-language table of interface texts. A locale or locale name is reduced
 * to a lowercase language code, deprecated codes are rewritten, and create() maps the code to one
 * of eleven language subclasses. A code without a subclass throws std::invalid_argument, with the
 * locale shown as its parts joined by underscores. of() and ofOrEnglish() find the table in force
 * for a widget, and ofOrEnglish() falls back to one English table kept for the whole process.
 */
#include "app_localizations.h"

#include <QHash>
#include <QRegularExpression>
#include <QWidget>
#include <stdexcept>

#include "app_localizations_ar.h"
#include "app_localizations_de.h"
#include "app_localizations_delegate.h"
#include "app_localizations_en.h"
#include "app_localizations_es.h"
#include "app_localizations_fr.h"
#include "app_localizations_hi.h"
#include "app_localizations_ja.h"
#include "app_localizations_pt.h"
#include "app_localizations_ru.h"
#include "app_localizations_ur.h"
#include "app_localizations_zh.h"
#include "localizations_scope.h"

namespace zoda {

namespace {

// Deprecated language codes and the codes that replaced them. None of them leads to a
// language with a table; the rewrite only keeps codes in the form the platform reports.
const QHash<QString, QString>& deprecatedLanguageCodes() {
    static const QHash<QString, QString> table{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return table;
}

QStringList subtags(const QString& localeName) {
    static const QRegularExpression separator(QStringLiteral("[_\\-]"));
    // Both '_' and '-' split the name, so "zh-Hant-TW" and "zh_Hant_TW" give the same parts. split
    // always returns at least one part, so parts[0] and constFirst() can be read on any input.
    return localeName.trimmed().split(separator);
}

QString rewriteDeprecated(const QString& code) {
    const QString lower = code.toLower();
    // The code is lower-cased first, so "IW" and "iw" both become "he"; unlisted codes pass
    // through lower-cased.
    return deprecatedLanguageCodes().value(lower, lower);
}

// The exact normalized code is compared, and any code outside this list returns nullptr.
std::unique_ptr<AppLocalizations> create(const QString& code) {
    if (code == u"ar") return std::make_unique<AppLocalizationsAr>();
    if (code == u"de") return std::make_unique<AppLocalizationsDe>();
    if (code == u"en") return std::make_unique<AppLocalizationsEn>();
    if (code == u"es") return std::make_unique<AppLocalizationsEs>();
    if (code == u"fr") return std::make_unique<AppLocalizationsFr>();
    if (code == u"hi") return std::make_unique<AppLocalizationsHi>();
    if (code == u"ja") return std::make_unique<AppLocalizationsJa>();
    if (code == u"pt") return std::make_unique<AppLocalizationsPt>();
    if (code == u"ru") return std::make_unique<AppLocalizationsRu>();
    if (code == u"ur") return std::make_unique<AppLocalizationsUr>();
    if (code == u"zh") return std::make_unique<AppLocalizationsZh>();
    return nullptr;
}

[[noreturn]] void failUnsupported(const QString& shownLocale) {
    const QString message =
        QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") +
        shownLocale +
        QStringLiteral(
            "\". Please report this problem together with the configuration of the "
            "localizations generator that produced these texts.");
    // toStdString converts the message to UTF-8 for the exception's what().
    throw std::invalid_argument(message.toStdString());
}

// A locale as the error text shows it: language, script and country joined by "_".
QString shownName(const QLocale& locale) {
    // The C locale has no BCP 47 language, so its own name is shown instead.
    if (locale.language() == QLocale::C) return locale.name();
    // For example, "pt-BR" is shown as "pt_BR".
    return locale.bcp47Name().replace(u'-', u'_');
}

QString shownName(const QString& localeName) {
    QStringList parts = subtags(localeName);
    // Only the language part is rewritten, so "iw-IL" is shown as "he_IL".
    parts[0] = rewriteDeprecated(parts[0]);
    return parts.join(u'_');
}

}  // namespace

AppLocalizations::AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}

AppLocalizations::~AppLocalizations() = default;

const AppLocalizations* AppLocalizations::of(const QWidget* place) {
    return LocalizationsScope::find(place);
}

const AppLocalizations& AppLocalizations::ofOrEnglish(const QWidget* place) {
    if (const AppLocalizations* inForce = of(place)) return *inForce;
    // The English table is built on the first call made outside any scope and kept for the
    // process; later calls return the same table.
    static const std::unique_ptr<AppLocalizations> english =
        lookupAppLocalizations(QStringLiteral("en"));
    return *english;
}

const AppLocalizationsDelegate& AppLocalizations::delegate() {
    static const AppLocalizationsDelegate instance;
    return instance;
}

QStringList AppLocalizations::supportedLanguageCodes() {
    return {QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
            QStringLiteral("fr"), QStringLiteral("hi"), QStringLiteral("ja"), QStringLiteral("pt"),
            QStringLiteral("ru"), QStringLiteral("ur"), QStringLiteral("zh")};
}

QList<QLocale> AppLocalizations::supportedLocales() {
    QList<QLocale> locales;
    for (const QString& code : supportedLanguageCodes()) locales.append(QLocale(code));
    return locales;
}

QString AppLocalizations::normalizedLanguageCode(const QString& localeName) {
    // Only the first part is taken, after surrounding whitespace is trimmed, so "pt_BR" and "pt"
    // both give "pt".
    return rewriteDeprecated(subtags(localeName).constFirst());
}

QString AppLocalizations::normalizedLanguageCode(const QLocale& locale) {
    // QLocale already maps deprecated codes onto their languages.
    if (locale.language() == QLocale::C) return locale.name();
    // languageToCode gives the two-letter code where one exists, for example "de" for German,
    // which matches create()'s keys.
    return QLocale::languageToCode(locale.language());
}

Qt::LayoutDirection AppLocalizations::textDirection() const {
    // Only the exact names "ar" and "ur" read right to left; any other value of localeName_ reads
    // left to right.
    return localeName_ == u"ar" || localeName_ == u"ur" ? Qt::RightToLeft : Qt::LeftToRight;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
    if (auto table = create(AppLocalizations::normalizedLanguageCode(locale))) return table;
    // failUnsupported never returns, so no value is needed after it.
    failUnsupported(shownName(locale));
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& localeName) {
    if (auto table = create(AppLocalizations::normalizedLanguageCode(localeName))) return table;
    failUnsupported(shownName(localeName));
}

}  // namespace zoda
