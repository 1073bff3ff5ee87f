/*
 * Portuguese text table: the constructor gives the base AppLocalizations its language code, and
 * each accessor returns one fixed interface string, with no member state and no required call
 * order. Only premiumFeatureDescription takes input, placing a caller-supplied feature name inside
 * a sentence. LocalizationsScope hands tables out as const AppLocalizations pointers, so callers
 * reach these texts only through the base type. The literals contain accented letters, so the file
 * has to stay saved as UTF-8 for QStringLiteral to turn them into the right UTF-16 text at compile
 * time.
 */
#include "app_localizations_pt.h"

namespace zoda {

// Passes the ISO 639-1 code for Portuguese to the base class. The body is empty because every text
// lives in the accessors below.
AppLocalizationsPt::AppLocalizationsPt() : AppLocalizations(QStringLiteral("pt")) {}

// Each accessor returns a QStringLiteral, so the text is built into the binary as UTF-16. The
// returned QString shares that static data instead of allocating or converting on every call.
QString AppLocalizationsPt::about() const {
    return QStringLiteral("Sobre");
}
QString AppLocalizationsPt::alreadyHaveAccount() const {
    return QStringLiteral("Já tem uma conta?");
}
QString AppLocalizationsPt::appearance() const {
    return QStringLiteral("Aparência");
}
QString AppLocalizationsPt::bookmarks() const {
    return QStringLiteral("Favoritos");
}
QString AppLocalizationsPt::continueWithoutAccount() const {
    return QStringLiteral("Continuar sem conta");
}
QString AppLocalizationsPt::createAccount() const {
    return QStringLiteral("Criar conta");
}
// The three ASCII dots at the end mark an in-progress state. The other tables use the same form,
// so keep it if the wording changes.
QString AppLocalizationsPt::creatingAccount() const {
    return QStringLiteral("Criando sua conta...");
}
QString AppLocalizationsPt::darkMode() const {
    return QStringLiteral("Modo escuro");
}
QString AppLocalizationsPt::dontHaveAccount() const {
    return QStringLiteral("Não tem uma conta?");
}
QString AppLocalizationsPt::downloads() const {
    return QStringLiteral("Transferências");
}
// The capitals are part of the literal itself, so the text shows in uppercase wherever it appears,
// whatever font or style is applied.
QString AppLocalizationsPt::earlyAccessVersion() const {
    return QStringLiteral("VERSÃO DE ACESSO ANTECIPADO");
}
QString AppLocalizationsPt::emailAddress() const {
    return QStringLiteral("Endereço de e-mail");
}
QString AppLocalizationsPt::error() const {
    return QStringLiteral("Erro");
}
QString AppLocalizationsPt::explorer() const {
    return QStringLiteral("Explorar");
}
QString AppLocalizationsPt::extensionStore() const {
    return QStringLiteral("Loja de extensões");
}
QString AppLocalizationsPt::feedbackHint() const {
    return QStringLiteral("Diga-nos o que você acha...");
}
// This is a longer variant of feedbackHint that also invites bug reports and suggestions. The two
// are separate accessors, so either can be reworded without touching the other.
QString AppLocalizationsPt::feedbackInputHint() const {
    return QStringLiteral("Diga-nos o que você acha, relate erros ou sugira melhorias...");
}
QString AppLocalizationsPt::feedbackInvaluable() const {
    return QStringLiteral("Seu feedback é inestimável para nos ajudar a melhorar.");
}
QString AppLocalizationsPt::feedbackSent() const {
    return QStringLiteral("Obrigado pelo seu feedback!");
}
QString AppLocalizationsPt::fossilPages() const {
    return QStringLiteral("Páginas fósseis");
}
QString AppLocalizationsPt::fullName() const {
    return QStringLiteral("Nome completo");
}
// Returns the same text as workspaceGeneralLabel, but the two accessors are independent. A
// translation can therefore give the settings section and the workspace label different words.
QString AppLocalizationsPt::general() const {
    return QStringLiteral("Geral");
}
QString AppLocalizationsPt::goodAfternoon() const {
    return QStringLiteral("Boa tarde");
}
QString AppLocalizationsPt::goodEvening() const {
    return QStringLiteral("Boa noite");
}
QString AppLocalizationsPt::goodMorning() const {
    return QStringLiteral("Bom dia");
}
QString AppLocalizationsPt::helpUsImprove() const {
    return QStringLiteral("Ajude-nos a melhorar o navegador ZODA");
}
QString AppLocalizationsPt::history() const {
    return QStringLiteral("Histórico");
}
QString AppLocalizationsPt::howWouldYouRate() const {
    return QStringLiteral("Como você avaliaria sua experiência?");
}
QString AppLocalizationsPt::joinCommunity() const {
    return QStringLiteral("Junte-se à comunidade do navegador ZODA");
}
QString AppLocalizationsPt::language() const {
    return QStringLiteral("Idioma");
}
QString AppLocalizationsPt::letsExplore() const {
    return QStringLiteral("Vamos explorar!");
}
QString AppLocalizationsPt::lightMode() const {
    return QStringLiteral("Modo claro");
}
QString AppLocalizationsPt::maybeLater() const {
    return QStringLiteral("Talvez mais tarde");
}
QString AppLocalizationsPt::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsPt::password() const {
    return QStringLiteral("Senha");
}
// The minimum of 6 is written into the sentence, not filled in from a parameter. Changing the
// required length therefore means editing this literal in every language table.
QString AppLocalizationsPt::passwordTooShort() const {
    return QStringLiteral("A senha deve ter pelo menos 6 caracteres");
}
QString AppLocalizationsPt::pleaseEnterEmail() const {
    return QStringLiteral("Por favor, insira seu e-mail");
}
QString AppLocalizationsPt::pleaseEnterName() const {
    return QStringLiteral("Por favor, insira seu nome");
}
QString AppLocalizationsPt::pleaseEnterPassword() const {
    return QStringLiteral("Por favor, insira sua senha");
}
QString AppLocalizationsPt::pleaseEnterValidEmail() const {
    return QStringLiteral("Por favor, insira um e-mail válido");
}
QString AppLocalizationsPt::pleaseWait() const {
    return QStringLiteral("Por favor, aguarde");
}
QString AppLocalizationsPt::premiumFeature() const {
    return QStringLiteral("Recurso premium");
}
QString AppLocalizationsPt::privacyAndSecurity() const {
    return QStringLiteral("Privacidade e segurança");
}
QString AppLocalizationsPt::privacyMode() const {
    return QStringLiteral("Modo privado");
}
// The trailing underscore is needed because private is a C++ keyword and cannot be used as a
// method name.
QString AppLocalizationsPt::private_() const {
    return QStringLiteral("PRIVADO");
}
QString AppLocalizationsPt::quickAccess() const {
    return QStringLiteral("Acesso rápido");
}
QString AppLocalizationsPt::searchOrEnterUrl() const {
    return QStringLiteral("Pesquise ou digite um URL");
}
QString AppLocalizationsPt::selectLanguage() const {
    return QStringLiteral("Selecionar idioma");
}
// Returns the same text as submitFeedback here. The two stay separate because other tables word
// them differently.
QString AppLocalizationsPt::sendFeedback() const {
    return QStringLiteral("Enviar feedback");
}
QString AppLocalizationsPt::settings() const {
    return QStringLiteral("Configurações");
}
// The arrow is part of the text and reads left to right, from the settings screen to its feedback
// section.
QString AppLocalizationsPt::settingsArrowFeedback() const {
    return QStringLiteral("Configurações → Feedback");
}
QString AppLocalizationsPt::shareYourThoughts() const {
    return QStringLiteral("Compartilhe sua opinião:");
}
QString AppLocalizationsPt::signIn() const {
    return QStringLiteral("Entrar");
}
QString AppLocalizationsPt::signingIn() const {
    return QStringLiteral("Entrando...");
}
QString AppLocalizationsPt::signInToContinue() const {
    return QStringLiteral("Entre para continuar sua jornada");
}
QString AppLocalizationsPt::signOut() const {
    return QStringLiteral("Sair");
}
QString AppLocalizationsPt::signUp() const {
    return QStringLiteral("Cadastrar-se");
}
QString AppLocalizationsPt::speedDial() const {
    return QStringLiteral("Discagem rápida");
}
QString AppLocalizationsPt::submitFeedback() const {
    return QStringLiteral("Enviar feedback");
}
// The two adjacent string literals inside one QStringLiteral are joined at compile time into a
// single sentence. The space at the end of the first piece is what keeps the words apart where
// they meet.
QString AppLocalizationsPt::thankYouEarlyAdopter() const {
    return QStringLiteral(
        "Obrigado por ser um dos primeiros usuários! Você está usando a primeira versão do "
        "navegador ZODA.");
}
QString AppLocalizationsPt::theme() const {
    return QStringLiteral("Tema");
}
QString AppLocalizationsPt::unlockPremiumFeatures() const {
    return QStringLiteral("Desbloqueie recursos premium");
}
QString AppLocalizationsPt::welcomeBack() const {
    return QStringLiteral("Bem-vindo de volta");
}
QString AppLocalizationsPt::welcomeToZODA() const {
    return QStringLiteral("Bem-vindo ao navegador ZODA!");
}
QString AppLocalizationsPt::weValueYourInput() const {
    return QStringLiteral("Valorizamos sua opinião");
}
QString AppLocalizationsPt::workspaceCoding() const {
    return QStringLiteral("Programação");
}
QString AppLocalizationsPt::workspaceEntertainment() const {
    return QStringLiteral("Entretenimiento");
}
QString AppLocalizationsPt::workspaceGeneralLabel() const {
    return QStringLiteral("Geral");
}
QString AppLocalizationsPt::workspaces() const {
    return QStringLiteral("Espaços de trabalho");
}
QString AppLocalizationsPt::workspaceStudy() const {
    return QStringLiteral("Estudos");
}
QString AppLocalizationsPt::yourFeedback() const {
    return QStringLiteral("Seu feedback");
}

// Builds the sentence as a fixed prefix, the argument unchanged, then a fixed suffix. For feature
// "Sync" the result is "Crie uma conta para acessar Sync e outros recursos premium." An empty
// feature leaves two spaces between "acessar" and "e", and the name is neither trimmed nor
// escaped. Unlike the fixed accessors, this one allocates a new string on each call.
QString AppLocalizationsPt::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("Crie uma conta para acessar ") + feature +
           QStringLiteral(" e outros recursos premium.");
}

}  // namespace zoda
