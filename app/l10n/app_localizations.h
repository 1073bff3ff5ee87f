#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <Qt>
#include <memory>

class QWidget;

// Every text without arguments; the language classes declare theirs from the same list.
#define ZODA_APP_LOCALIZATIONS_KEYS(X) \
    X(about)                           \
    X(alreadyHaveAccount)              \
    X(appearance)                      \
    X(bookmarks)                       \
    X(continueWithoutAccount)          \
    X(createAccount)                   \
    X(creatingAccount)                 \
    X(darkMode)                        \
    X(dontHaveAccount)                 \
    X(downloads)                       \
    X(earlyAccessVersion)              \
    X(emailAddress)                    \
    X(error)                           \
    X(explorer)                        \
    X(extensionStore)                  \
    X(feedbackHint)                    \
    X(feedbackInputHint)               \
    X(feedbackInvaluable)              \
    X(feedbackSent)                    \
    X(fossilPages)                     \
    X(fullName)                        \
    X(general)                         \
    X(goodAfternoon)                   \
    X(goodEvening)                     \
    X(goodMorning)                     \
    X(helpUsImprove)                   \
    X(history)                         \
    X(howWouldYouRate)                 \
    X(joinCommunity)                   \
    X(language)                        \
    X(letsExplore)                     \
    X(lightMode)                       \
    X(maybeLater)                      \
    X(newPrivacyTab)                   \
    X(password)                        \
    X(passwordTooShort)                \
    X(pleaseEnterEmail)                \
    X(pleaseEnterName)                 \
    X(pleaseEnterPassword)             \
    X(pleaseEnterValidEmail)           \
    X(pleaseWait)                      \
    X(premiumFeature)                  \
    X(privacyAndSecurity)              \
    X(privacyMode)                     \
    X(private_)                        \
    X(quickAccess)                     \
    X(searchOrEnterUrl)                \
    X(selectLanguage)                  \
    X(sendFeedback)                    \
    X(settings)                        \
    X(settingsArrowFeedback)           \
    X(shareYourThoughts)               \
    X(signIn)                          \
    X(signingIn)                       \
    X(signInToContinue)                \
    X(signOut)                         \
    X(signUp)                          \
    X(speedDial)                       \
    X(submitFeedback)                  \
    X(thankYouEarlyAdopter)            \
    X(theme)                           \
    X(unlockPremiumFeatures)           \
    X(welcomeBack)                     \
    X(welcomeToZODA)                   \
    X(weValueYourInput)                \
    X(workspaceCoding)                 \
    X(workspaceEntertainment)          \
    X(workspaceGeneralLabel)           \
    X(workspaces)                      \
    X(workspaceStudy)                  \
    X(yourFeedback)

#define ZODA_L10N_DECLARE_PURE(name) virtual QString name() const = 0;
#define ZODA_L10N_DECLARE_OVERRIDE(name) QString name() const override;

namespace zoda {

class AppLocalizationsDelegate;

// The localized interface texts of one language. Each language is one subclass that supplies
// every text; nothing falls back to another language.
class AppLocalizations {
public:
    explicit AppLocalizations(QString localeName);
    virtual ~AppLocalizations();
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // The texts in force where place stands (see LocalizationsScope), or nullptr when none
    // have been loaded there. Callers treat nullptr as an error.
    static const AppLocalizations* of(const QWidget* place);
    // The same, with the English texts outside any scope (a page not placed yet).
    static const AppLocalizations& ofOrEnglish(const QWidget* place);

    // The delegate the root object registers first among its localization delegates.
    static const AppLocalizationsDelegate& delegate();

    // The language codes with a table, in lookup order (ar, de, en, ... zh).
    static QStringList supportedLanguageCodes();
    static QList<QLocale> supportedLocales();

    // The language code after the platform's rewrite of deprecated codes ("iw" -> "he"),
    // taken from a locale name such as "pt_BR", "zh-Hant-TW" or "de".
    static QString normalizedLanguageCode(const QString& localeName);
    static QString normalizedLanguageCode(const QLocale& locale);

    // The language code of this table, for example "en".
    const QString& localeName() const { return localeName_; }

    // Arabic and Urdu are written right to left; screens lay out in this direction.
    Qt::LayoutDirection textDirection() const;

    ZODA_APP_LOCALIZATIONS_KEYS(ZODA_L10N_DECLARE_PURE)

    // The sentence offering an account for a locked feature; feature is already localized.
    virtual QString premiumFeatureDescription(const QString& feature) const = 0;

private:
    QString localeName_;
};

// The table of locale's language (country and script are ignored). Throws
// std::invalid_argument for a language without a table.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& localeName);

}  // namespace zoda
