/*
 * Supplies the German interface texts for the application frame. Each text method returns a fixed
 * literal, and premiumFeatureDescription wraps a feature name supplied by the caller in two fixed
 * sentence parts. The constructor only passes the code "de" to AppLocalizations. No method reads
 * or writes state, so calls need no order and repeated calls give identical strings.
 */
#include "app_localizations_de.h"

namespace zoda {

// Passes "de" to the AppLocalizations base. This is the only value the class sets; the text
// methods below return constants and ignore it.
AppLocalizationsDe::AppLocalizationsDe() : AppLocalizations(QStringLiteral("de")) {}

QString AppLocalizationsDe::about() const {
    // QStringLiteral stores the UTF-8 literal as ready-made string data at compile time. Returning
    // it therefore involves no run-time conversion, and umlauts such as "Ü" come through as
    // written.
    return QStringLiteral("Über");
}
QString AppLocalizationsDe::alreadyHaveAccount() const {
    return QStringLiteral("Sie haben bereits ein Konto?");
}
QString AppLocalizationsDe::appearance() const {
    return QStringLiteral("Darstellung");
}
QString AppLocalizationsDe::bookmarks() const {
    return QStringLiteral("Lesezeichen");
}
QString AppLocalizationsDe::continueWithoutAccount() const {
    return QStringLiteral("Ohne Konto fortfahren");
}
QString AppLocalizationsDe::createAccount() const {
    return QStringLiteral("Konto erstellen");
}
QString AppLocalizationsDe::creatingAccount() const {
    return QStringLiteral("Ihr Konto wird erstellt...");
}
QString AppLocalizationsDe::darkMode() const {
    return QStringLiteral("Dunkler Modus");
}
QString AppLocalizationsDe::dontHaveAccount() const {
    return QStringLiteral("Sie haben noch kein Konto?");
}
QString AppLocalizationsDe::downloads() const {
    return QStringLiteral("Downloads");
}
QString AppLocalizationsDe::earlyAccessVersion() const {
    // The capitals and hyphens are part of the literal. Nothing in this class changes case, so a
    // different casing means editing the string.
    return QStringLiteral("EARLY-ACCESS-VERSION");
}
QString AppLocalizationsDe::emailAddress() const {
    return QStringLiteral("E-Mail-Adresse");
}
QString AppLocalizationsDe::error() const {
    return QStringLiteral("Fehler");
}
QString AppLocalizationsDe::explorer() const {
    return QStringLiteral("Entdecken");
}
QString AppLocalizationsDe::extensionStore() const {
    return QStringLiteral("Erweiterungs-Store");
}
QString AppLocalizationsDe::feedbackHint() const {
    return QStringLiteral("Sagen Sie uns Ihre Meinung...");
}
QString AppLocalizationsDe::feedbackInputHint() const {
    // The literal sits on its own line only for width. It is still one literal inside one
    // QStringLiteral call.
    return QStringLiteral(
        "Sagen Sie uns Ihre Meinung, melden Sie Fehler oder schlagen Sie Verbesserungen vor...");
}
QString AppLocalizationsDe::feedbackInvaluable() const {
    return QStringLiteral("Ihr Feedback ist für uns von unschätzbarem Wert, um besser zu werden.");
}
QString AppLocalizationsDe::feedbackSent() const {
    return QStringLiteral("Vielen Dank für Ihr Feedback!");
}
QString AppLocalizationsDe::fossilPages() const {
    return QStringLiteral("Fossile Seiten");
}
QString AppLocalizationsDe::fullName() const {
    return QStringLiteral("Vollständiger Name");
}
QString AppLocalizationsDe::general() const {
    return QStringLiteral("Allgemein");
}
QString AppLocalizationsDe::goodAfternoon() const {
    return QStringLiteral("Guten Tag");
}
QString AppLocalizationsDe::goodEvening() const {
    return QStringLiteral("Guten Abend");
}
QString AppLocalizationsDe::goodMorning() const {
    return QStringLiteral("Guten Morgen");
}
QString AppLocalizationsDe::helpUsImprove() const {
    return QStringLiteral("Helfen Sie uns, den ZODA Browser zu verbessern");
}
QString AppLocalizationsDe::history() const {
    return QStringLiteral("Verlauf");
}
QString AppLocalizationsDe::howWouldYouRate() const {
    return QStringLiteral("Wie würden Sie Ihre Erfahrung bewerten?");
}
QString AppLocalizationsDe::joinCommunity() const {
    return QStringLiteral("Werden Sie Teil der ZODA Browser-Community");
}
QString AppLocalizationsDe::language() const {
    return QStringLiteral("Sprache");
}
QString AppLocalizationsDe::letsExplore() const {
    return QStringLiteral("Los geht's!");
}
QString AppLocalizationsDe::lightMode() const {
    return QStringLiteral("Heller Modus");
}
QString AppLocalizationsDe::maybeLater() const {
    return QStringLiteral("Vielleicht später");
}
QString AppLocalizationsDe::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsDe::password() const {
    return QStringLiteral("Passwort");
}
QString AppLocalizationsDe::passwordTooShort() const {
    // The minimum length of 6 is written into the sentence. A change to the length rule has to be
    // copied into this text by hand.
    return QStringLiteral("Das Passwort muss mindestens 6 Zeichen lang sein");
}
QString AppLocalizationsDe::pleaseEnterEmail() const {
    return QStringLiteral("Bitte geben Sie Ihre E-Mail-Adresse ein");
}
QString AppLocalizationsDe::pleaseEnterName() const {
    return QStringLiteral("Bitte geben Sie Ihren Namen ein");
}
QString AppLocalizationsDe::pleaseEnterPassword() const {
    return QStringLiteral("Bitte geben Sie Ihr Passwort ein");
}
QString AppLocalizationsDe::pleaseEnterValidEmail() const {
    return QStringLiteral("Bitte geben Sie eine gültige E-Mail-Adresse ein");
}
QString AppLocalizationsDe::pleaseWait() const {
    return QStringLiteral("Bitte warten");
}
QString AppLocalizationsDe::premiumFeature() const {
    return QStringLiteral("Premium-Funktion");
}
QString AppLocalizationsDe::privacyAndSecurity() const {
    return QStringLiteral("Datenschutz & Sicherheit");
}
QString AppLocalizationsDe::privacyMode() const {
    return QStringLiteral("Datenschutzmodus");
}
QString AppLocalizationsDe::private_() const {
    // Named private_ because private is a reserved C++ keyword. The value is upper case, like the
    // English table's value.
    return QStringLiteral("PRIVAT");
}
QString AppLocalizationsDe::quickAccess() const {
    return QStringLiteral("Schnellzugriff");
}
QString AppLocalizationsDe::searchOrEnterUrl() const {
    return QStringLiteral("Suchen oder URL eingeben");
}
QString AppLocalizationsDe::selectLanguage() const {
    return QStringLiteral("Sprache auswählen");
}
QString AppLocalizationsDe::sendFeedback() const {
    return QStringLiteral("Feedback senden");
}
QString AppLocalizationsDe::settings() const {
    return QStringLiteral("Einstellungen");
}
QString AppLocalizationsDe::settingsArrowFeedback() const {
    // Uses a rightward arrow between the two menu names, as in the English and Spanish tables.
    return QStringLiteral("Einstellungen → Feedback");
}
QString AppLocalizationsDe::shareYourThoughts() const {
    return QStringLiteral("Teilen Sie uns Ihre Gedanken mit:");
}
QString AppLocalizationsDe::signIn() const {
    return QStringLiteral("Anmelden");
}
QString AppLocalizationsDe::signingIn() const {
    return QStringLiteral("Sie werden angemeldet...");
}
QString AppLocalizationsDe::signInToContinue() const {
    return QStringLiteral("Melden Sie sich an, um Ihre Reise fortzusetzen");
}
QString AppLocalizationsDe::signOut() const {
    return QStringLiteral("Abmelden");
}
QString AppLocalizationsDe::signUp() const {
    // Here the wording differs from createAccount, though in the Arabic table the two return the
    // same text.
    return QStringLiteral("Registrieren");
}
QString AppLocalizationsDe::speedDial() const {
    return QStringLiteral("Schnellwahl");
}
QString AppLocalizationsDe::submitFeedback() const {
    return QStringLiteral("Feedback absenden");
}
QString AppLocalizationsDe::thankYouEarlyAdopter() const {
    // The two adjacent string literals are joined by the compiler into one before QStringLiteral
    // sees them. The space at the end of the first piece is what keeps the last two words apart;
    // dropping it would run them together.
    return QStringLiteral(
        "Vielen Dank, dass Sie zu den Ersten gehören! Sie verwenden die erste Version des ZODA "
        "Browsers.");
}
QString AppLocalizationsDe::theme() const {
    return QStringLiteral("Design");
}
QString AppLocalizationsDe::unlockPremiumFeatures() const {
    return QStringLiteral("Premium-Funktionen freischalten");
}
QString AppLocalizationsDe::welcomeBack() const {
    return QStringLiteral("Willkommen zurück");
}
QString AppLocalizationsDe::welcomeToZODA() const {
    return QStringLiteral("Willkommen beim ZODA Browser!");
}
QString AppLocalizationsDe::weValueYourInput() const {
    return QStringLiteral("Ihre Meinung ist uns wichtig");
}
QString AppLocalizationsDe::workspaceCoding() const {
    return QStringLiteral("Programmieren");
}
QString AppLocalizationsDe::workspaceEntertainment() const {
    return QStringLiteral("Unterhaltung");
}
QString AppLocalizationsDe::workspaceGeneralLabel() const {
    // Same word as general(), returned from a separate method so each caller's label can be
    // changed on its own.
    return QStringLiteral("Allgemein");
}
QString AppLocalizationsDe::workspaces() const {
    return QStringLiteral("Arbeitsbereiche");
}
QString AppLocalizationsDe::workspaceStudy() const {
    // Returns the literal for the study workspace, one of the workspace labels next to
    // workspaceCoding and workspaceEntertainment.
    return QStringLiteral("Lernen");
}
QString AppLocalizationsDe::yourFeedback() const {
    return QStringLiteral("Ihr Feedback");
}

// German puts the verb at the end, so the feature sits in the middle: lead-in, feature, then the
// close that ends in the verb. With feature "Verlauf", the result is "Erstellen Sie ein Konto, um
// auf Verlauf und weitere Premium-Funktionen zuzugreifen." An empty feature leaves a double space.
QString AppLocalizationsDe::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("Erstellen Sie ein Konto, um auf ") + feature +
           QStringLiteral(" und weitere Premium-Funktionen zuzugreifen.");
}

}  // namespace zoda
