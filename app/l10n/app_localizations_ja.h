/*
 * Declares AppLocalizationsJa, a final subclass of AppLocalizations that overrides its text
 * getters with the Japanese literals defined in app_localizations_ja.cpp. The Hindi header
 * produces its list by expanding ZODA_APP_LOCALIZATIONS_KEYS, but each override is written out
 * here. This list therefore has to be kept in step with the base by hand. Because the class is
 * final, no further subclass can change these texts.
 */
#pragma once

#include "app_localizations.h"

namespace zoda {

// The interface texts in Japanese.
class AppLocalizationsJa final : public AppLocalizations {
public:
    // Takes no arguments, because the locale code "ja" is fixed inside the definition.
    AppLocalizationsJa();

    // The override keyword makes the build fail if a name or signature here no longer matches a
    // virtual in the base, which catches a renamed or removed key. The list follows the
    // alphabetical order of the definitions.
    QString about() const override;
    QString alreadyHaveAccount() const override;
    QString appearance() const override;
    QString bookmarks() const override;
    QString continueWithoutAccount() const override;
    QString createAccount() const override;
    QString creatingAccount() const override;
    QString darkMode() const override;
    QString dontHaveAccount() const override;
    QString downloads() const override;
    QString earlyAccessVersion() const override;
    QString emailAddress() const override;
    QString error() const override;
    QString explorer() const override;
    QString extensionStore() const override;
    QString feedbackHint() const override;
    QString feedbackInputHint() const override;
    QString feedbackInvaluable() const override;
    QString feedbackSent() const override;
    QString fossilPages() const override;
    QString fullName() const override;
    QString general() const override;
    QString goodAfternoon() const override;
    QString goodEvening() const override;
    QString goodMorning() const override;
    QString helpUsImprove() const override;
    QString history() const override;
    QString howWouldYouRate() const override;
    QString joinCommunity() const override;
    QString language() const override;
    QString letsExplore() const override;
    QString lightMode() const override;
    QString maybeLater() const override;
    QString newPrivacyTab() const override;
    QString password() const override;
    QString passwordTooShort() const override;
    QString pleaseEnterEmail() const override;
    QString pleaseEnterName() const override;
    QString pleaseEnterPassword() const override;
    QString pleaseEnterValidEmail() const override;
    QString pleaseWait() const override;
    QString premiumFeature() const override;
    QString privacyAndSecurity() const override;
    QString privacyMode() const override;
    QString private_() const override;
    QString quickAccess() const override;
    QString searchOrEnterUrl() const override;
    QString selectLanguage() const override;
    QString sendFeedback() const override;
    QString settings() const override;
    QString settingsArrowFeedback() const override;
    QString shareYourThoughts() const override;
    QString signIn() const override;
    QString signingIn() const override;
    QString signInToContinue() const override;
    QString signOut() const override;
    QString signUp() const override;
    QString speedDial() const override;
    QString submitFeedback() const override;
    QString thankYouEarlyAdopter() const override;
    QString theme() const override;
    QString unlockPremiumFeatures() const override;
    QString welcomeBack() const override;
    QString welcomeToZODA() const override;
    QString weValueYourInput() const override;
    QString workspaceCoding() const override;
    QString workspaceEntertainment() const override;
    QString workspaceGeneralLabel() const override;
    QString workspaces() const override;
    QString workspaceStudy() const override;
    QString yourFeedback() const override;
    // The only getter with a parameter, declared after the alphabetical list. The feature is taken
    // by const reference and spliced into the returned sentence.
    QString premiumFeatureDescription(const QString& feature) const override;
};

}  // namespace zoda
