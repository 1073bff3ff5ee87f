#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <Qt>
#include <memory>

class QWidget;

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

    virtual QString about() const = 0;
    virtual QString alreadyHaveAccount() const = 0;
    virtual QString appearance() const = 0;
    virtual QString bookmarks() const = 0;
    virtual QString continueWithoutAccount() const = 0;
    virtual QString createAccount() const = 0;
    virtual QString creatingAccount() const = 0;
    virtual QString darkMode() const = 0;
    virtual QString dontHaveAccount() const = 0;
    virtual QString downloads() const = 0;
    virtual QString earlyAccessVersion() const = 0;
    virtual QString emailAddress() const = 0;
    virtual QString error() const = 0;
    virtual QString explorer() const = 0;
    virtual QString extensionStore() const = 0;
    virtual QString feedbackHint() const = 0;
    virtual QString feedbackInputHint() const = 0;
    virtual QString feedbackInvaluable() const = 0;
    virtual QString feedbackSent() const = 0;
    virtual QString fossilPages() const = 0;
    virtual QString fullName() const = 0;
    virtual QString general() const = 0;
    virtual QString goodAfternoon() const = 0;
    virtual QString goodEvening() const = 0;
    virtual QString goodMorning() const = 0;
    virtual QString helpUsImprove() const = 0;
    virtual QString history() const = 0;
    virtual QString howWouldYouRate() const = 0;
    virtual QString joinCommunity() const = 0;
    virtual QString language() const = 0;
    virtual QString letsExplore() const = 0;
    virtual QString lightMode() const = 0;
    virtual QString maybeLater() const = 0;
    virtual QString newPrivacyTab() const = 0;
    virtual QString password() const = 0;
    virtual QString passwordTooShort() const = 0;
    virtual QString pleaseEnterEmail() const = 0;
    virtual QString pleaseEnterName() const = 0;
    virtual QString pleaseEnterPassword() const = 0;
    virtual QString pleaseEnterValidEmail() const = 0;
    virtual QString pleaseWait() const = 0;
    virtual QString premiumFeature() const = 0;
    virtual QString privacyAndSecurity() const = 0;
    virtual QString privacyMode() const = 0;
    virtual QString private_() const = 0;
    virtual QString quickAccess() const = 0;
    virtual QString searchOrEnterUrl() const = 0;
    virtual QString selectLanguage() const = 0;
    virtual QString sendFeedback() const = 0;
    virtual QString settings() const = 0;
    virtual QString settingsArrowFeedback() const = 0;
    virtual QString shareYourThoughts() const = 0;
    virtual QString signIn() const = 0;
    virtual QString signingIn() const = 0;
    virtual QString signInToContinue() const = 0;
    virtual QString signOut() const = 0;
    virtual QString signUp() const = 0;
    virtual QString speedDial() const = 0;
    virtual QString submitFeedback() const = 0;
    virtual QString thankYouEarlyAdopter() const = 0;
    virtual QString theme() const = 0;
    virtual QString unlockPremiumFeatures() const = 0;
    virtual QString welcomeBack() const = 0;
    virtual QString welcomeToZODA() const = 0;
    virtual QString weValueYourInput() const = 0;
    virtual QString workspaceCoding() const = 0;
    virtual QString workspaceEntertainment() const = 0;
    virtual QString workspaceGeneralLabel() const = 0;
    virtual QString workspaces() const = 0;
    virtual QString workspaceStudy() const = 0;
    virtual QString yourFeedback() const = 0;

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
