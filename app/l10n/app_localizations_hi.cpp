/*
 * Supplies the Hindi interface texts. Each const method of AppLocalizationsHi returns one fixed
 * QString from a literal, and the constructor passes the code "hi" to the base. The class keeps no
 * state of its own, so calls can come in any order. premiumFeatureDescription is the one text that
 * takes input, and it puts the caller's feature name at the very start of the sentence. The
 * Devanagari literals depend on the compiler reading this file as UTF-8.
 */
#include "app_localizations_hi.h"

namespace zoda {

// Only the code "hi" reaches the base. The header declares its overrides by expanding
// ZODA_APP_LOCALIZATIONS_KEYS, so each virtual declared that way needs a definition in this file,
// or linking fails.
AppLocalizationsHi::AppLocalizationsHi() : AppLocalizations(QStringLiteral("hi")) {}

QString AppLocalizationsHi::about() const {
    // As in every method here, QStringLiteral supplies compile-time string data, so the call does
    // no run-time character conversion.
    return QStringLiteral("इसके बारे में");
}
QString AppLocalizationsHi::alreadyHaveAccount() const {
    // Questions and exclamations in this file use the ASCII ? and ! placed directly after the
    // word. There is no no-break space before them, unlike in the French texts.
    return QStringLiteral("क्या आपका पहले से खाता है?");
}
QString AppLocalizationsHi::appearance() const {
    return QStringLiteral("रूप-रंग");
}
QString AppLocalizationsHi::bookmarks() const {
    return QStringLiteral("बुकमार्क");
}
QString AppLocalizationsHi::continueWithoutAccount() const {
    return QStringLiteral("बिना खाते के जारी रखें");
}
QString AppLocalizationsHi::createAccount() const {
    return QStringLiteral("खाता बनाएँ");
}
QString AppLocalizationsHi::creatingAccount() const {
    // The three full stops mark an action in progress, matching signingIn.
    return QStringLiteral("आपका खाता बनाया जा रहा है...");
}
QString AppLocalizationsHi::darkMode() const {
    return QStringLiteral("डार्क मोड");
}
QString AppLocalizationsHi::dontHaveAccount() const {
    return QStringLiteral("क्या आपका खाता नहीं है?");
}
QString AppLocalizationsHi::downloads() const {
    return QStringLiteral("डाउनलोड");
}
QString AppLocalizationsHi::earlyAccessVersion() const {
    return QStringLiteral("अर्ली एक्सेस वर्जन");
}
QString AppLocalizationsHi::emailAddress() const {
    return QStringLiteral("ईमेल पता");
}
QString AppLocalizationsHi::error() const {
    return QStringLiteral("त्रुटि");
}
QString AppLocalizationsHi::explorer() const {
    return QStringLiteral("एक्सप्लोर करें");
}
QString AppLocalizationsHi::extensionStore() const {
    return QStringLiteral("एक्सटेंशन स्टोर");
}
QString AppLocalizationsHi::feedbackHint() const {
    return QStringLiteral("हमें बताएँ कि आप क्या सोचते हैं...");
}
QString AppLocalizationsHi::feedbackInputHint() const {
    return QStringLiteral("हमें अपनी राय बताएँ, बग की रिपोर्ट करें या सुधार सुझाएँ...");
}
QString AppLocalizationsHi::feedbackInvaluable() const {
    // The sentence ends with the Devanagari danda । rather than a Latin full stop, as
    // thankYouEarlyAdopter and premiumFeatureDescription do.
    return QStringLiteral("आपका फ़ीडबैक हमें बेहतर बनाने में अमूल्य है।");
}
QString AppLocalizationsHi::feedbackSent() const {
    return QStringLiteral("आपके फ़ीडबैक के लिए धन्यवाद!");
}
QString AppLocalizationsHi::fossilPages() const {
    return QStringLiteral("फ़ॉसिल पेज");
}
QString AppLocalizationsHi::fullName() const {
    return QStringLiteral("पूरा नाम");
}
QString AppLocalizationsHi::general() const {
    // general and workspaceGeneralLabel return the same word. As separate keys, they can diverge
    // later without any caller changing.
    return QStringLiteral("सामान्य");
}
QString AppLocalizationsHi::goodAfternoon() const {
    return QStringLiteral("शुभ दोपहर");
}
QString AppLocalizationsHi::goodEvening() const {
    return QStringLiteral("शुभ संध्या");
}
QString AppLocalizationsHi::goodMorning() const {
    return QStringLiteral("सुप्रभात");
}
QString AppLocalizationsHi::helpUsImprove() const {
    return QStringLiteral("ZODA ब्राउज़र को बेहतर बनाने में हमारी मदद करें");
}
QString AppLocalizationsHi::history() const {
    return QStringLiteral("इतिहास");
}
QString AppLocalizationsHi::howWouldYouRate() const {
    return QStringLiteral("आप अपने अनुभव को कैसे रेट करेंगे?");
}
QString AppLocalizationsHi::joinCommunity() const {
    return QStringLiteral("ZODA ब्राउज़र समुदाय से जुड़ें");
}
QString AppLocalizationsHi::language() const {
    return QStringLiteral("भाषा");
}
QString AppLocalizationsHi::letsExplore() const {
    return QStringLiteral("चलिए एक्सप्लोर करें!");
}
QString AppLocalizationsHi::lightMode() const {
    return QStringLiteral("लाइट मोड");
}
QString AppLocalizationsHi::maybeLater() const {
    return QStringLiteral("शायद बाद में");
}
QString AppLocalizationsHi::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsHi::password() const {
    return QStringLiteral("पासवर्ड");
}
QString AppLocalizationsHi::passwordTooShort() const {
    // The figure 6 is fixed inside the sentence. A different minimum length requires editing this
    // literal in every language.
    return QStringLiteral("पासवर्ड कम से कम 6 वर्णों का होना चाहिए");
}
QString AppLocalizationsHi::pleaseEnterEmail() const {
    return QStringLiteral("कृपया अपना ईमेल दर्ज करें");
}
QString AppLocalizationsHi::pleaseEnterName() const {
    return QStringLiteral("कृपया अपना नाम दर्ज करें");
}
QString AppLocalizationsHi::pleaseEnterPassword() const {
    return QStringLiteral("कृपया अपना पासवर्ड दर्ज करें");
}
QString AppLocalizationsHi::pleaseEnterValidEmail() const {
    return QStringLiteral("कृपया एक मान्य ईमेल दर्ज करें");
}
QString AppLocalizationsHi::pleaseWait() const {
    return QStringLiteral("कृपया प्रतीक्षा करें");
}
QString AppLocalizationsHi::premiumFeature() const {
    return QStringLiteral("प्रीमियम सुविधा");
}
QString AppLocalizationsHi::privacyAndSecurity() const {
    return QStringLiteral("गोपनीयता और सुरक्षा");
}
QString AppLocalizationsHi::privacyMode() const {
    return QStringLiteral("प्राइवेसी मोड");
}
QString AppLocalizationsHi::private_() const {
    return QStringLiteral("निजी");
}
QString AppLocalizationsHi::quickAccess() const {
    return QStringLiteral("त्वरित पहुँच");
}
QString AppLocalizationsHi::searchOrEnterUrl() const {
    return QStringLiteral("खोजें या URL दर्ज करें");
}
QString AppLocalizationsHi::selectLanguage() const {
    return QStringLiteral("भाषा चुनें");
}
QString AppLocalizationsHi::sendFeedback() const {
    return QStringLiteral("फ़ीडबैक भेजें");
}
QString AppLocalizationsHi::settings() const {
    return QStringLiteral("सेटिंग्स");
}
QString AppLocalizationsHi::settingsArrowFeedback() const {
    // The → is a literal character, decoded from UTF-8 source like the Devanagari text around it.
    return QStringLiteral("सेटिंग्स → फ़ीडबैक");
}
QString AppLocalizationsHi::shareYourThoughts() const {
    return QStringLiteral("अपने विचार साझा करें:");
}
QString AppLocalizationsHi::signIn() const {
    return QStringLiteral("साइन इन करें");
}
QString AppLocalizationsHi::signingIn() const {
    return QStringLiteral("आपको साइन इन किया जा रहा है...");
}
QString AppLocalizationsHi::signInToContinue() const {
    return QStringLiteral("अपनी यात्रा जारी रखने के लिए साइन इन करें");
}
QString AppLocalizationsHi::signOut() const {
    return QStringLiteral("साइन आउट करें");
}
QString AppLocalizationsHi::signUp() const {
    return QStringLiteral("साइन अप करें");
}
QString AppLocalizationsHi::speedDial() const {
    return QStringLiteral("स्पीड डायल");
}
QString AppLocalizationsHi::submitFeedback() const {
    return QStringLiteral("फ़ीडबैक सबमिट करें");
}
QString AppLocalizationsHi::thankYouEarlyAdopter() const {
    // Unlike the French and Japanese versions, this is a single literal with no split, so the
    // spaces between words all sit inside it.
    return QStringLiteral(
        "शुरुआती उपयोगकर्ता बनने के लिए धन्यवाद! आप ZODA ब्राउज़र का पहला संस्करण इस्तेमाल कर रहे हैं।");
}
QString AppLocalizationsHi::theme() const {
    return QStringLiteral("थीम");
}
QString AppLocalizationsHi::unlockPremiumFeatures() const {
    return QStringLiteral("प्रीमियम सुविधाएँ अनलॉक करें");
}
QString AppLocalizationsHi::welcomeBack() const {
    return QStringLiteral("फिर से स्वागत है");
}
QString AppLocalizationsHi::welcomeToZODA() const {
    return QStringLiteral("ZODA ब्राउज़र में आपका स्वागत है!");
}
QString AppLocalizationsHi::weValueYourInput() const {
    return QStringLiteral("हम आपकी राय को महत्व देते हैं");
}
QString AppLocalizationsHi::workspaceCoding() const {
    return QStringLiteral("कोडिंग");
}
QString AppLocalizationsHi::workspaceEntertainment() const {
    return QStringLiteral("मनोरंजन");
}
QString AppLocalizationsHi::workspaceGeneralLabel() const {
    return QStringLiteral("सामान्य");
}
QString AppLocalizationsHi::workspaces() const {
    return QStringLiteral("वर्कस्पेस");
}
QString AppLocalizationsHi::workspaceStudy() const {
    return QStringLiteral("पढ़ाई");
}
QString AppLocalizationsHi::yourFeedback() const {
    return QStringLiteral("आपका फ़ीडबैक");
}

// Hindi word order puts the feature first, so the result is just feature + suffix, with no prefix.
// For feature "X" the result is "X और अन्य प्रीमियम सुविधाओं तक पहुँचने के लिए एक खाता बनाएँ।". An
// empty feature yields the suffix alone, starting with a space. The feature is inserted unchanged.
QString AppLocalizationsHi::premiumFeatureDescription(const QString& feature) const {
    return feature + QStringLiteral(" और अन्य प्रीमियम सुविधाओं तक पहुँचने के लिए एक खाता बनाएँ।");
}

}  // namespace zoda
