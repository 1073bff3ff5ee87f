/*
 * Supplies the Spanish interface texts for the application frame. Every text method returns one
 * fixed literal, apart from premiumFeatureDescription, which puts a feature name from the caller
 * between two fixed parts. The constructor passes the code "es" to AppLocalizations and sets
 * nothing else. Because no method reads or changes state, calls can come in any order and repeated
 * calls return equal strings.
 */
#include "app_localizations_es.h"

namespace zoda {

// Hands "es" to the AppLocalizations base. The text methods below never read it back; each returns
// a constant.
AppLocalizationsEs::AppLocalizationsEs() : AppLocalizations(QStringLiteral("es")) {}

QString AppLocalizationsEs::about() const {
    // QStringLiteral turns the UTF-8 literal into string data at compile time, so accented letters
    // such as "á" and "ñ" reach the QString as written, with no run-time conversion.
    return QStringLiteral("Acerca de");
}
QString AppLocalizationsEs::alreadyHaveAccount() const {
    // The opening inverted question mark is part of the literal. Nothing here adds punctuation, so
    // each question text carries both marks itself.
    return QStringLiteral("¿Ya tienes una cuenta?");
}
QString AppLocalizationsEs::appearance() const {
    return QStringLiteral("Apariencia");
}
QString AppLocalizationsEs::bookmarks() const {
    return QStringLiteral("Marcadores");
}
QString AppLocalizationsEs::continueWithoutAccount() const {
    return QStringLiteral("Continuar sin cuenta");
}
QString AppLocalizationsEs::createAccount() const {
    return QStringLiteral("Crear cuenta");
}
QString AppLocalizationsEs::creatingAccount() const {
    return QStringLiteral("Creando tu cuenta...");
}
QString AppLocalizationsEs::darkMode() const {
    return QStringLiteral("Modo oscuro");
}
QString AppLocalizationsEs::dontHaveAccount() const {
    return QStringLiteral("¿No tienes una cuenta?");
}
QString AppLocalizationsEs::downloads() const {
    return QStringLiteral("Descargas");
}
QString AppLocalizationsEs::earlyAccessVersion() const {
    // Upper case is written into the literal. No code here changes case, so a change of style
    // means editing the string.
    return QStringLiteral("VERSIÓN DE ACCESO ANTICIPADO");
}
QString AppLocalizationsEs::emailAddress() const {
    return QStringLiteral("Correo electrónico");
}
QString AppLocalizationsEs::error() const {
    return QStringLiteral("Error");
}
QString AppLocalizationsEs::explorer() const {
    return QStringLiteral("Explorar");
}
QString AppLocalizationsEs::extensionStore() const {
    return QStringLiteral("Tienda de extensiones");
}
QString AppLocalizationsEs::feedbackHint() const {
    return QStringLiteral("Cuéntanos qué opinas...");
}
QString AppLocalizationsEs::feedbackInputHint() const {
    return QStringLiteral("Cuéntanos qué opinas, informa de errores o sugiere mejoras...");
}
QString AppLocalizationsEs::feedbackInvaluable() const {
    return QStringLiteral("Tus comentarios son muy valiosos para ayudarnos a mejorar.");
}
QString AppLocalizationsEs::feedbackSent() const {
    return QStringLiteral("¡Gracias por tus comentarios!");
}
QString AppLocalizationsEs::fossilPages() const {
    return QStringLiteral("Páginas fósiles");
}
QString AppLocalizationsEs::fullName() const {
    return QStringLiteral("Nombre completo");
}
QString AppLocalizationsEs::general() const {
    return QStringLiteral("General");
}
QString AppLocalizationsEs::goodAfternoon() const {
    return QStringLiteral("Buenas tardes");
}
QString AppLocalizationsEs::goodEvening() const {
    return QStringLiteral("Buenas noches");
}
QString AppLocalizationsEs::goodMorning() const {
    return QStringLiteral("Buenos días");
}
QString AppLocalizationsEs::helpUsImprove() const {
    return QStringLiteral("Ayúdanos a mejorar el navegador ZODA");
}
QString AppLocalizationsEs::history() const {
    return QStringLiteral("Historial");
}
QString AppLocalizationsEs::howWouldYouRate() const {
    return QStringLiteral("¿Cómo calificarías tu experiencia?");
}
QString AppLocalizationsEs::joinCommunity() const {
    return QStringLiteral("Únete a la comunidad del navegador ZODA");
}
QString AppLocalizationsEs::language() const {
    return QStringLiteral("Idioma");
}
QString AppLocalizationsEs::letsExplore() const {
    return QStringLiteral("¡A explorar!");
}
QString AppLocalizationsEs::lightMode() const {
    return QStringLiteral("Modo claro");
}
QString AppLocalizationsEs::maybeLater() const {
    return QStringLiteral("Quizás más tarde");
}
QString AppLocalizationsEs::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsEs::password() const {
    return QStringLiteral("Contraseña");
}
QString AppLocalizationsEs::passwordTooShort() const {
    // The minimum of 6 characters is fixed inside the sentence. If the length rule changes, this
    // text must be updated by hand along with the other locales.
    return QStringLiteral("La contraseña debe tener al menos 6 caracteres");
}
QString AppLocalizationsEs::pleaseEnterEmail() const {
    // Uses the informal tú form, as do the other Spanish prompts such as alreadyHaveAccount and
    // feedbackHint.
    return QStringLiteral("Por favor, introduce tu correo electrónico");
}
QString AppLocalizationsEs::pleaseEnterName() const {
    return QStringLiteral("Por favor, introduce tu nombre");
}
QString AppLocalizationsEs::pleaseEnterPassword() const {
    return QStringLiteral("Por favor, introduce tu contraseña");
}
QString AppLocalizationsEs::pleaseEnterValidEmail() const {
    return QStringLiteral("Por favor, introduce un correo electrónico válido");
}
QString AppLocalizationsEs::pleaseWait() const {
    return QStringLiteral("Por favor, espera");
}
QString AppLocalizationsEs::premiumFeature() const {
    return QStringLiteral("Función premium");
}
QString AppLocalizationsEs::privacyAndSecurity() const {
    return QStringLiteral("Privacidad y seguridad");
}
QString AppLocalizationsEs::privacyMode() const {
    return QStringLiteral("Modo privado");
}
QString AppLocalizationsEs::private_() const {
    // Named private_ because private is a C++ keyword. The returned word is upper case, as in the
    // English and German tables.
    return QStringLiteral("PRIVADO");
}
QString AppLocalizationsEs::quickAccess() const {
    return QStringLiteral("Acceso rápido");
}
QString AppLocalizationsEs::searchOrEnterUrl() const {
    return QStringLiteral("Busca o introduce una URL");
}
QString AppLocalizationsEs::selectLanguage() const {
    return QStringLiteral("Seleccionar idioma");
}
QString AppLocalizationsEs::sendFeedback() const {
    // Same wording as submitFeedback in this table. Each is still its own literal, so either can
    // be reworded without touching the other.
    return QStringLiteral("Enviar comentarios");
}
QString AppLocalizationsEs::settings() const {
    return QStringLiteral("Configuración");
}
QString AppLocalizationsEs::settingsArrowFeedback() const {
    // Uses a rightward arrow between the two menu names, like the English and German tables.
    return QStringLiteral("Configuración → Comentarios");
}
QString AppLocalizationsEs::shareYourThoughts() const {
    return QStringLiteral("Comparte tu opinión:");
}
QString AppLocalizationsEs::signIn() const {
    return QStringLiteral("Iniciar sesión");
}
QString AppLocalizationsEs::signingIn() const {
    return QStringLiteral("Iniciando sesión...");
}
QString AppLocalizationsEs::signInToContinue() const {
    return QStringLiteral("Inicia sesión para continuar tu viaje");
}
QString AppLocalizationsEs::signOut() const {
    return QStringLiteral("Cerrar sesión");
}
QString AppLocalizationsEs::signUp() const {
    return QStringLiteral("Registrarse");
}
QString AppLocalizationsEs::speedDial() const {
    return QStringLiteral("Marcación rápida");
}
QString AppLocalizationsEs::submitFeedback() const {
    return QStringLiteral("Enviar comentarios");
}
QString AppLocalizationsEs::thankYouEarlyAdopter() const {
    // The compiler joins the two adjacent literals into one before QStringLiteral sees them. The
    // space ending the first piece is what separates the last two words, so dropping it would run
    // them together.
    return QStringLiteral(
        "¡Gracias por ser de los primeros en usarlo! Estás usando la primera versión del navegador "
        "ZODA.");
}
QString AppLocalizationsEs::theme() const {
    return QStringLiteral("Tema");
}
QString AppLocalizationsEs::unlockPremiumFeatures() const {
    return QStringLiteral("Desbloquea funciones premium");
}
QString AppLocalizationsEs::welcomeBack() const {
    return QStringLiteral("Bienvenido de nuevo");
}
QString AppLocalizationsEs::welcomeToZODA() const {
    return QStringLiteral("¡Bienvenido al navegador ZODA!");
}
QString AppLocalizationsEs::weValueYourInput() const {
    return QStringLiteral("Valoramos tu opinión");
}
QString AppLocalizationsEs::workspaceCoding() const {
    return QStringLiteral("Programación");
}
QString AppLocalizationsEs::workspaceEntertainment() const {
    return QStringLiteral("Entretenimiento");
}
QString AppLocalizationsEs::workspaceGeneralLabel() const {
    // Same text as general(), kept as its own method so a workspace label can change without
    // affecting the settings heading.
    return QStringLiteral("General");
}
QString AppLocalizationsEs::workspaces() const {
    return QStringLiteral("Espacios de trabajo");
}
QString AppLocalizationsEs::workspaceStudy() const {
    return QStringLiteral("Estudio");
}
QString AppLocalizationsEs::yourFeedback() const {
    return QStringLiteral("Tus comentarios");
}

// Joins lead-in, feature and close, with the separating spaces held in the fixed literals. With
// feature "Marcadores", the result is "Crea una cuenta para acceder a Marcadores y otras funciones
// premium." An empty feature leaves two spaces between "a" and "y".
QString AppLocalizationsEs::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("Crea una cuenta para acceder a ") + feature +
           QStringLiteral(" y otras funciones premium.");
}

}  // namespace zoda
