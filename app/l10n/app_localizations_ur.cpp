/*
 * Urdu text table in right-to-left Arabic script: the constructor gives the base AppLocalizations
 * its language code, and each accessor returns one fixed string built at compile time by
 * QStringLiteral. Nothing here holds state or needs a call order. Only premiumFeatureDescription
 * takes input, and its word order differs from the left-to-right tables. The file must stay saved
 * as UTF-8 so the literals decode to the right UTF-16 text, and the characters in it are stored in
 * logical reading order.
 */
#include "app_localizations_ur.h"

namespace zoda {

// Passes the ISO 639-1 code for Urdu to the base class. LocalizationsScope::setLocale later reads
// textDirection() from the table it selects to set the widget layout direction.
AppLocalizationsUr::AppLocalizationsUr() : AppLocalizations(QStringLiteral("ur")) {}

QString AppLocalizationsUr::about() const {
    return QStringLiteral("ایپ کے بارے میں");
}
QString AppLocalizationsUr::alreadyHaveAccount() const {
    return QStringLiteral("کیا پہلے سے اکاؤنٹ ہے؟");
}
QString AppLocalizationsUr::appearance() const {
    return QStringLiteral("ظاہری شکل");
}
QString AppLocalizationsUr::bookmarks() const {
    return QStringLiteral("بُک مارکس");
}
QString AppLocalizationsUr::continueWithoutAccount() const {
    return QStringLiteral("اکاؤنٹ کے بغیر جاری رکھیں");
}
QString AppLocalizationsUr::createAccount() const {
    return QStringLiteral("اکاؤنٹ بنائیں");
}
QString AppLocalizationsUr::creatingAccount() const {
    return QStringLiteral("آپ کا اکاؤنٹ بنایا جا رہا ہے...");
}
QString AppLocalizationsUr::darkMode() const {
    return QStringLiteral("ڈارک موڈ");
}
QString AppLocalizationsUr::dontHaveAccount() const {
    return QStringLiteral("اکاؤنٹ نہیں ہے؟");
}
QString AppLocalizationsUr::downloads() const {
    return QStringLiteral("ڈاؤن لوڈز");
}
QString AppLocalizationsUr::earlyAccessVersion() const {
    // Arabic script has no letter case, so unlike tables whose version text is written in
    // capitals, this one has no uppercase form.
    return QStringLiteral("ارلی ایکسیس ورژن");
}
QString AppLocalizationsUr::emailAddress() const {
    return QStringLiteral("ای میل ایڈریس");
}
QString AppLocalizationsUr::error() const {
    return QStringLiteral("خرابی");
}
QString AppLocalizationsUr::explorer() const {
    return QStringLiteral("دریافت کریں");
}
QString AppLocalizationsUr::extensionStore() const {
    return QStringLiteral("ایکسٹینشن اسٹور");
}
QString AppLocalizationsUr::feedbackHint() const {
    return QStringLiteral("ہمیں اپنی رائے بتائیں...");
}
QString AppLocalizationsUr::feedbackInputHint() const {
    return QStringLiteral("ہمیں اپنی رائے بتائیں، خرابیوں کی اطلاع دیں یا بہتری کی تجاویز دیں...");
}
QString AppLocalizationsUr::feedbackInvaluable() const {
    // Sentences in this table end with the Urdu full stop ۔ rather than an ASCII period;
    // thankYouEarlyAdopter and premiumFeatureDescription do the same.
    return QStringLiteral("آپ کی رائے ہمیں بہتر بنانے میں انمول ہے۔");
}
QString AppLocalizationsUr::feedbackSent() const {
    return QStringLiteral("آپ کی رائے کا شکریہ!");
}
QString AppLocalizationsUr::fossilPages() const {
    return QStringLiteral("فوسل صفحات");
}
QString AppLocalizationsUr::fullName() const {
    return QStringLiteral("پورا نام");
}
// Returns the same text as workspaceGeneralLabel. Each accessor can still be changed alone.
QString AppLocalizationsUr::general() const {
    return QStringLiteral("عمومی");
}
QString AppLocalizationsUr::goodAfternoon() const {
    return QStringLiteral("دوپہر بخیر");
}
QString AppLocalizationsUr::goodEvening() const {
    return QStringLiteral("شام بخیر");
}
QString AppLocalizationsUr::goodMorning() const {
    return QStringLiteral("صبح بخیر");
}
// The Latin-script browser name sits inside right-to-left text. The Unicode bidirectional
// algorithm lays that run out left to right within the line, and no direction marks are embedded
// in the literal.
QString AppLocalizationsUr::helpUsImprove() const {
    return QStringLiteral("ZODA براؤزر کو بہتر بنانے میں ہماری مدد کریں");
}
QString AppLocalizationsUr::history() const {
    return QStringLiteral("سرگزشت");
}
QString AppLocalizationsUr::howWouldYouRate() const {
    return QStringLiteral("آپ اپنے تجربے کو کیسا درجہ دیں گے؟");
}
QString AppLocalizationsUr::joinCommunity() const {
    return QStringLiteral("ZODA براؤزر کمیونٹی میں شامل ہوں");
}
QString AppLocalizationsUr::language() const {
    return QStringLiteral("زبان");
}
QString AppLocalizationsUr::letsExplore() const {
    return QStringLiteral("آئیے دریافت کریں!");
}
QString AppLocalizationsUr::lightMode() const {
    return QStringLiteral("لائٹ موڈ");
}
QString AppLocalizationsUr::maybeLater() const {
    return QStringLiteral("شاید بعد میں");
}
QString AppLocalizationsUr::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsUr::password() const {
    return QStringLiteral("پاس ورڈ");
}
// The minimum of 6 is an ASCII digit fixed in the sentence, so changing the required length means
// editing this literal.
QString AppLocalizationsUr::passwordTooShort() const {
    return QStringLiteral("پاس ورڈ کم از کم 6 حروف کا ہونا چاہیے");
}
QString AppLocalizationsUr::pleaseEnterEmail() const {
    return QStringLiteral("براہ کرم اپنا ای میل درج کریں");
}
QString AppLocalizationsUr::pleaseEnterName() const {
    return QStringLiteral("براہ کرم اپنا نام درج کریں");
}
QString AppLocalizationsUr::pleaseEnterPassword() const {
    return QStringLiteral("براہ کرم اپنا پاس ورڈ درج کریں");
}
QString AppLocalizationsUr::pleaseEnterValidEmail() const {
    return QStringLiteral("براہ کرم درست ای میل درج کریں");
}
QString AppLocalizationsUr::pleaseWait() const {
    return QStringLiteral("براہ کرم انتظار کریں");
}
QString AppLocalizationsUr::premiumFeature() const {
    return QStringLiteral("پریمیم فیچر");
}
QString AppLocalizationsUr::privacyAndSecurity() const {
    return QStringLiteral("رازداری اور سیکیورٹی");
}
QString AppLocalizationsUr::privacyMode() const {
    return QStringLiteral("پرائیویسی موڈ");
}
// The trailing underscore is needed because private is a C++ keyword and cannot be used as a
// method name.
QString AppLocalizationsUr::private_() const {
    return QStringLiteral("نجی");
}
QString AppLocalizationsUr::quickAccess() const {
    return QStringLiteral("فوری رسائی");
}
// URL is left in Latin letters inside the Urdu text, and the bidirectional algorithm places it as
// described for helpUsImprove.
QString AppLocalizationsUr::searchOrEnterUrl() const {
    return QStringLiteral("تلاش کریں یا URL درج کریں");
}
QString AppLocalizationsUr::selectLanguage() const {
    return QStringLiteral("زبان منتخب کریں");
}
// The wording differs from submitFeedback in this table, which is why the two accessors are kept
// separate.
QString AppLocalizationsUr::sendFeedback() const {
    return QStringLiteral("رائے بھیجیں");
}
QString AppLocalizationsUr::settings() const {
    return QStringLiteral("سیٹنگز");
}
// The arrow points left because the text runs right to left, so it still leads from the settings
// screen to its feedback section.
QString AppLocalizationsUr::settingsArrowFeedback() const {
    return QStringLiteral("سیٹنگز ← رائے");
}
QString AppLocalizationsUr::shareYourThoughts() const {
    return QStringLiteral("اپنے خیالات شیئر کریں:");
}
QString AppLocalizationsUr::signIn() const {
    return QStringLiteral("سائن ان کریں");
}
QString AppLocalizationsUr::signingIn() const {
    return QStringLiteral("آپ کو سائن ان کیا جا رہا ہے...");
}
QString AppLocalizationsUr::signInToContinue() const {
    return QStringLiteral("اپنا سفر جاری رکھنے کے لیے سائن ان کریں");
}
QString AppLocalizationsUr::signOut() const {
    return QStringLiteral("سائن آؤٹ کریں");
}
QString AppLocalizationsUr::signUp() const {
    return QStringLiteral("سائن اپ کریں");
}
QString AppLocalizationsUr::speedDial() const {
    return QStringLiteral("اسپیڈ ڈائل");
}
QString AppLocalizationsUr::submitFeedback() const {
    return QStringLiteral("رائے جمع کرائیں");
}
QString AppLocalizationsUr::thankYouEarlyAdopter() const {
    // A single literal on its own line, with the browser's Latin-script name embedded
    // mid-sentence.
    return QStringLiteral(
        "ابتدائی صارف بننے کا شکریہ! آپ ZODA براؤزر کا پہلا ورژن استعمال کر رہے ہیں۔");
}
QString AppLocalizationsUr::theme() const {
    return QStringLiteral("تھیم");
}
QString AppLocalizationsUr::unlockPremiumFeatures() const {
    return QStringLiteral("پریمیم فیچرز ان لاک کریں");
}
QString AppLocalizationsUr::welcomeBack() const {
    return QStringLiteral("واپسی پر خوش آمدید");
}
QString AppLocalizationsUr::welcomeToZODA() const {
    return QStringLiteral("ZODA براؤزر میں خوش آمدید!");
}
QString AppLocalizationsUr::weValueYourInput() const {
    return QStringLiteral("ہم آپ کی رائے کی قدر کرتے ہیں");
}
QString AppLocalizationsUr::workspaceCoding() const {
    return QStringLiteral("کوڈنگ");
}
QString AppLocalizationsUr::workspaceEntertainment() const {
    return QStringLiteral("تفریح");
}
QString AppLocalizationsUr::workspaceGeneralLabel() const {
    return QStringLiteral("عمومی");
}
QString AppLocalizationsUr::workspaces() const {
    return QStringLiteral("ورک اسپیسز");
}
QString AppLocalizationsUr::workspaceStudy() const {
    return QStringLiteral("مطالعہ");
}
QString AppLocalizationsUr::yourFeedback() const {
    return QStringLiteral("آپ کی رائے");
}

// The feature name comes first because the Urdu sentence puts the object before the verb, so only
// one fixed piece follows it. For feature "Sync" the result is "Sync اور دیگر پریمیم فیچرز تک
// رسائی کے لیے اکاؤنٹ بنائیں۔". An empty feature makes the result begin with a space.
QString AppLocalizationsUr::premiumFeatureDescription(const QString& feature) const {
    return feature + QStringLiteral(" اور دیگر پریمیم فیچرز تک رسائی کے لیے اکاؤنٹ بنائیں۔");
}

}  // namespace zoda
