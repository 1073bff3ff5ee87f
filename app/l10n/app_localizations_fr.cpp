/*
 * Supplies the French interface texts. Each const method of AppLocalizationsFr returns one fixed
 * QString built from a literal, and the constructor hands the base class the code "fr". No text is
 * stored or computed from state, so the methods may be called in any order through a const
 * reference. The only text that depends on input is premiumFeatureDescription, which wraps a
 * caller-given feature name in a French sentence. The accented letters and typographic characters
 * in the literals depend on the compiler reading this file as UTF-8.
 */
#include "app_localizations_fr.h"

namespace zoda {

// The base receives only the code "fr". The class adds no fields, so every text below comes from
// literals rather than from anything set up here.
AppLocalizationsFr::AppLocalizationsFr() : AppLocalizations(QStringLiteral("fr")) {}

QString AppLocalizationsFr::about() const {
    // QStringLiteral builds the string data at compile time, so each call returns a QString with
    // no run-time conversion from a C string. Every method in this file follows the same pattern.
    return QStringLiteral("À propos");
}
QString AppLocalizationsFr::alreadyHaveAccount() const {
    return QStringLiteral("Vous avez déjà un compte\u00A0?");
}
QString AppLocalizationsFr::appearance() const {
    return QStringLiteral("Apparence");
}
QString AppLocalizationsFr::bookmarks() const {
    return QStringLiteral("Favoris");
}
QString AppLocalizationsFr::continueWithoutAccount() const {
    return QStringLiteral("Continuer sans compte");
}
QString AppLocalizationsFr::createAccount() const {
    return QStringLiteral("Créer un compte");
}
QString AppLocalizationsFr::creatingAccount() const {
    // The trailing dots are three separate full stops rather than one ellipsis character, matching
    // the other in-progress texts such as signingIn.
    return QStringLiteral("Création de votre compte...");
}
QString AppLocalizationsFr::darkMode() const {
    return QStringLiteral("Mode sombre");
}
QString AppLocalizationsFr::dontHaveAccount() const {
    return QStringLiteral("Vous n'avez pas de compte\u00A0?");
}
QString AppLocalizationsFr::downloads() const {
    return QStringLiteral("Téléchargements");
}
QString AppLocalizationsFr::earlyAccessVersion() const {
    return QStringLiteral("VERSION D'ACCÈS ANTICIPÉ");
}
QString AppLocalizationsFr::emailAddress() const {
    return QStringLiteral("Adresse e-mail");
}
QString AppLocalizationsFr::error() const {
    return QStringLiteral("Erreur");
}
QString AppLocalizationsFr::explorer() const {
    return QStringLiteral("Découvrir");
}
QString AppLocalizationsFr::extensionStore() const {
    return QStringLiteral("Boutique d'extensions");
}
QString AppLocalizationsFr::feedbackHint() const {
    return QStringLiteral("Dites-nous ce que vous en pensez...");
}
QString AppLocalizationsFr::feedbackInputHint() const {
    return QStringLiteral(
        "Dites-nous ce que vous en pensez, signalez des bugs ou suggérez des améliorations...");
}
QString AppLocalizationsFr::feedbackInvaluable() const {
    return QStringLiteral("Vos commentaires nous sont précieux pour nous améliorer.");
}
QString AppLocalizationsFr::feedbackSent() const {
    return QStringLiteral("Merci pour vos commentaires\u00A0!");
}
QString AppLocalizationsFr::fossilPages() const {
    return QStringLiteral("Pages fossiles");
}
QString AppLocalizationsFr::fullName() const {
    return QStringLiteral("Nom complet");
}
QString AppLocalizationsFr::general() const {
    // general and workspaceGeneralLabel return the same word here. They stay separate keys so that
    // a translation can word the settings section and the workspace label differently without
    // touching callers.
    return QStringLiteral("Général");
}
QString AppLocalizationsFr::goodAfternoon() const {
    return QStringLiteral("Bon après-midi");
}
QString AppLocalizationsFr::goodEvening() const {
    return QStringLiteral("Bonsoir");
}
QString AppLocalizationsFr::goodMorning() const {
    return QStringLiteral("Bonjour");
}
QString AppLocalizationsFr::helpUsImprove() const {
    return QStringLiteral("Aidez-nous à améliorer le navigateur ZODA");
}
QString AppLocalizationsFr::history() const {
    return QStringLiteral("Historique");
}
QString AppLocalizationsFr::howWouldYouRate() const {
    return QStringLiteral("Comment évalueriez-vous votre expérience\u00A0?");
}
QString AppLocalizationsFr::joinCommunity() const {
    return QStringLiteral("Rejoignez la communauté du navigateur ZODA");
}
QString AppLocalizationsFr::language() const {
    return QStringLiteral("Langue");
}
QString AppLocalizationsFr::letsExplore() const {
    return QStringLiteral("C'est parti\u00A0!");
}
QString AppLocalizationsFr::lightMode() const {
    return QStringLiteral("Mode clair");
}
QString AppLocalizationsFr::maybeLater() const {
    return QStringLiteral("Plus tard");
}
QString AppLocalizationsFr::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsFr::password() const {
    return QStringLiteral("Mot de passe");
}
QString AppLocalizationsFr::passwordTooShort() const {
    // The minimum of 6 is written into the sentence rather than passed in. If the length rule
    // changes, this literal must be edited in every language.
    return QStringLiteral("Le mot de passe doit contenir au moins 6 caractères");
}
QString AppLocalizationsFr::pleaseEnterEmail() const {
    return QStringLiteral("Veuillez saisir votre e-mail");
}
QString AppLocalizationsFr::pleaseEnterName() const {
    return QStringLiteral("Veuillez saisir votre nom");
}
QString AppLocalizationsFr::pleaseEnterPassword() const {
    return QStringLiteral("Veuillez saisir votre mot de passe");
}
QString AppLocalizationsFr::pleaseEnterValidEmail() const {
    return QStringLiteral("Veuillez saisir un e-mail valide");
}
QString AppLocalizationsFr::pleaseWait() const {
    return QStringLiteral("Veuillez patienter");
}
QString AppLocalizationsFr::premiumFeature() const {
    return QStringLiteral("Fonctionnalité premium");
}
QString AppLocalizationsFr::privacyAndSecurity() const {
    return QStringLiteral("Confidentialité et sécurité");
}
QString AppLocalizationsFr::privacyMode() const {
    return QStringLiteral("Mode de confidentialité");
}
QString AppLocalizationsFr::private_() const {
    return QStringLiteral("PRIVÉ");
}
QString AppLocalizationsFr::quickAccess() const {
    return QStringLiteral("Accès rapide");
}
QString AppLocalizationsFr::searchOrEnterUrl() const {
    return QStringLiteral("Rechercher ou saisir une URL");
}
QString AppLocalizationsFr::selectLanguage() const {
    return QStringLiteral("Choisir la langue");
}
QString AppLocalizationsFr::sendFeedback() const {
    return QStringLiteral("Envoyer des commentaires");
}
QString AppLocalizationsFr::settings() const {
    return QStringLiteral("Paramètres");
}
QString AppLocalizationsFr::settingsArrowFeedback() const {
    // The → is an ordinary non-ASCII character in the string. Like the accents, it relies on UTF-8
    // source decoding.
    return QStringLiteral("Paramètres → Commentaires");
}
QString AppLocalizationsFr::shareYourThoughts() const {
    return QStringLiteral("Partagez votre avis\u00A0:");
}
QString AppLocalizationsFr::signIn() const {
    return QStringLiteral("Se connecter");
}
QString AppLocalizationsFr::signingIn() const {
    return QStringLiteral("Connexion en cours...");
}
QString AppLocalizationsFr::signInToContinue() const {
    return QStringLiteral("Connectez-vous pour poursuivre votre aventure");
}
QString AppLocalizationsFr::signOut() const {
    return QStringLiteral("Se déconnecter");
}
QString AppLocalizationsFr::signUp() const {
    return QStringLiteral("S'inscrire");
}
QString AppLocalizationsFr::speedDial() const {
    return QStringLiteral("Raccourcis");
}
QString AppLocalizationsFr::submitFeedback() const {
    return QStringLiteral("Soumettre les commentaires");
}
QString AppLocalizationsFr::thankYouEarlyAdopter() const {
    // The compiler joins the two adjacent literals into one string. The space at the end of the
    // first piece, after "du", is what separates it from "navigateur"; dropping it would fuse the
    // two words.
    return QStringLiteral(
        "Merci d'être parmi les premiers utilisateurs\u00A0! Vous utilisez la première version du "
        "navigateur ZODA.");
}
QString AppLocalizationsFr::theme() const {
    return QStringLiteral("Thème");
}
QString AppLocalizationsFr::unlockPremiumFeatures() const {
    return QStringLiteral("Débloquez les fonctionnalités premium");
}
QString AppLocalizationsFr::welcomeBack() const {
    return QStringLiteral("Bon retour");
}
QString AppLocalizationsFr::welcomeToZODA() const {
    return QStringLiteral("Bienvenue dans le navigateur ZODA\u00A0!");
}
QString AppLocalizationsFr::weValueYourInput() const {
    return QStringLiteral("Votre avis compte pour nous");
}
QString AppLocalizationsFr::workspaceCoding() const {
    return QStringLiteral("Programmation");
}
QString AppLocalizationsFr::workspaceEntertainment() const {
    return QStringLiteral("Divertissement");
}
QString AppLocalizationsFr::workspaceGeneralLabel() const {
    return QStringLiteral("Général");
}
QString AppLocalizationsFr::workspaces() const {
    return QStringLiteral("Espaces de travail");
}
QString AppLocalizationsFr::workspaceStudy() const {
    return QStringLiteral("Études");
}
QString AppLocalizationsFr::yourFeedback() const {
    return QStringLiteral("Vos commentaires");
}

// Builds the sentence by concatenation rather than with a placeholder, in the order prefix +
// feature + suffix. For feature "Historique" the result is "Créez un compte pour accéder à
// Historique et à d'autres fonctionnalités premium." An empty feature leaves two spaces between
// "à" and "et". The feature is inserted exactly as given, with no escaping or case change.
QString AppLocalizationsFr::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("Créez un compte pour accéder à ") + feature +
           QStringLiteral(" et à d'autres fonctionnalités premium.");
}

}  // namespace zoda
