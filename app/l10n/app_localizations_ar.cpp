/*
 * Supplies the Arabic interface texts for the application frame. Every text method returns one
 * fixed literal, except premiumFeatureDescription, which places a feature name given by the caller
 * between two fixed parts. The constructor passes the code "ar" to AppLocalizations, and that is
 * the only state this class sets up. None of the methods read or change any state, so they can be
 * called in any order, any number of times, from any place that holds the table.
 */
#include "app_localizations_ar.h"

namespace zoda {

// Hands the language code "ar" to the AppLocalizations base. The text methods below never read it,
// so a wrong code here would not change any returned string.
AppLocalizationsAr::AppLocalizationsAr() : AppLocalizations(QStringLiteral("ar")) {}

QString AppLocalizationsAr::about() const {
    // QStringLiteral builds the string data at compile time, so each call returns a QString over
    // static data instead of converting UTF-8 text at run time. The same holds for every literal
    // in this file.
    return QStringLiteral("حول");
}
QString AppLocalizationsAr::alreadyHaveAccount() const {
    return QStringLiteral("لديك حساب بالفعل؟");
}
QString AppLocalizationsAr::appearance() const {
    return QStringLiteral("المظهر");
}
QString AppLocalizationsAr::bookmarks() const {
    return QStringLiteral("الإشارات المرجعية");
}
QString AppLocalizationsAr::continueWithoutAccount() const {
    return QStringLiteral("المتابعة بدون حساب");
}
QString AppLocalizationsAr::createAccount() const {
    return QStringLiteral("إنشاء حساب");
}
QString AppLocalizationsAr::creatingAccount() const {
    // The three trailing dots are plain periods, not a single ellipsis character, as in signingIn.
    // A layout that measures or trims these texts sees three characters.
    return QStringLiteral("جارٍ إنشاء حسابك...");
}
QString AppLocalizationsAr::darkMode() const {
    return QStringLiteral("الوضع الداكن");
}
QString AppLocalizationsAr::dontHaveAccount() const {
    return QStringLiteral("ليس لديك حساب؟");
}
QString AppLocalizationsAr::downloads() const {
    return QStringLiteral("التنزيلات");
}
QString AppLocalizationsAr::earlyAccessVersion() const {
    return QStringLiteral("إصدار الوصول المبكر");
}
QString AppLocalizationsAr::emailAddress() const {
    return QStringLiteral("البريد الإلكتروني");
}
QString AppLocalizationsAr::error() const {
    return QStringLiteral("خطأ");
}
QString AppLocalizationsAr::explorer() const {
    return QStringLiteral("استكشاف");
}
QString AppLocalizationsAr::extensionStore() const {
    return QStringLiteral("متجر الإضافات");
}
QString AppLocalizationsAr::feedbackHint() const {
    return QStringLiteral("أخبرنا برأيك...");
}
QString AppLocalizationsAr::feedbackInputHint() const {
    // Covers more than feedbackHint by adding bug reports and suggestions. The two are separate
    // literals, so editing one leaves the other unchanged.
    return QStringLiteral("أخبرنا برأيك، أو أبلغ عن الأخطاء، أو اقترح تحسينات...");
}
QString AppLocalizationsAr::feedbackInvaluable() const {
    return QStringLiteral("ملاحظاتك لا تقدّر بثمن في مساعدتنا على التحسّن.");
}
QString AppLocalizationsAr::feedbackSent() const {
    return QStringLiteral("شكرًا لك على ملاحظاتك!");
}
QString AppLocalizationsAr::fossilPages() const {
    return QStringLiteral("الصفحات المتحجرة");
}
QString AppLocalizationsAr::fullName() const {
    return QStringLiteral("الاسم الكامل");
}
QString AppLocalizationsAr::general() const {
    return QStringLiteral("عام");
}
QString AppLocalizationsAr::goodAfternoon() const {
    return QStringLiteral("نهارك سعيد");
}
QString AppLocalizationsAr::goodEvening() const {
    return QStringLiteral("مساء الخير");
}
QString AppLocalizationsAr::goodMorning() const {
    return QStringLiteral("صباح الخير");
}
QString AppLocalizationsAr::helpUsImprove() const {
    return QStringLiteral("ساعدنا في تحسين متصفح ZODA");
}
QString AppLocalizationsAr::history() const {
    return QStringLiteral("السجل");
}
QString AppLocalizationsAr::howWouldYouRate() const {
    return QStringLiteral("كيف تقيّم تجربتك؟");
}
QString AppLocalizationsAr::joinCommunity() const {
    return QStringLiteral("انضم إلى مجتمع متصفح ZODA");
}
QString AppLocalizationsAr::language() const {
    return QStringLiteral("اللغة");
}
QString AppLocalizationsAr::letsExplore() const {
    return QStringLiteral("هيا نستكشف!");
}
QString AppLocalizationsAr::lightMode() const {
    return QStringLiteral("الوضع الفاتح");
}
QString AppLocalizationsAr::maybeLater() const {
    return QStringLiteral("ربما لاحقًا");
}
QString AppLocalizationsAr::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsAr::password() const {
    return QStringLiteral("كلمة المرور");
}
QString AppLocalizationsAr::passwordTooShort() const {
    // The minimum of 6 characters is written into the sentence itself. If the length rule changes,
    // this text has to be edited by hand in every locale.
    return QStringLiteral("يجب أن تتكون كلمة المرور من 6 أحرف على الأقل");
}
QString AppLocalizationsAr::pleaseEnterEmail() const {
    return QStringLiteral("يرجى إدخال بريدك الإلكتروني");
}
QString AppLocalizationsAr::pleaseEnterName() const {
    return QStringLiteral("يرجى إدخال اسمك");
}
QString AppLocalizationsAr::pleaseEnterPassword() const {
    return QStringLiteral("يرجى إدخال كلمة المرور");
}
QString AppLocalizationsAr::pleaseEnterValidEmail() const {
    return QStringLiteral("يرجى إدخال بريد إلكتروني صالح");
}
QString AppLocalizationsAr::pleaseWait() const {
    return QStringLiteral("يرجى الانتظار");
}
QString AppLocalizationsAr::premiumFeature() const {
    return QStringLiteral("ميزة مميزة");
}
QString AppLocalizationsAr::privacyAndSecurity() const {
    return QStringLiteral("الخصوصية والأمان");
}
QString AppLocalizationsAr::privacyMode() const {
    return QStringLiteral("وضع الخصوصية");
}
// The trailing underscore is needed because private is a C++ keyword and cannot be used as a
// method name.
QString AppLocalizationsAr::private_() const {
    return QStringLiteral("خاص");
}
QString AppLocalizationsAr::quickAccess() const {
    return QStringLiteral("الوصول السريع");
}
QString AppLocalizationsAr::searchOrEnterUrl() const {
    return QStringLiteral("ابحث أو أدخل عنوان URL");
}
QString AppLocalizationsAr::selectLanguage() const {
    return QStringLiteral("اختر اللغة");
}
QString AppLocalizationsAr::sendFeedback() const {
    return QStringLiteral("إرسال الملاحظات");
}
QString AppLocalizationsAr::settings() const {
    return QStringLiteral("الإعدادات");
}
QString AppLocalizationsAr::settingsArrowFeedback() const {
    // Uses a leftward arrow so the path reads right to left, like the Arabic words around it. The
    // other locales use a rightward arrow.
    return QStringLiteral("الإعدادات ← الملاحظات");
}
QString AppLocalizationsAr::shareYourThoughts() const {
    return QStringLiteral("شاركنا أفكارك:");
}
QString AppLocalizationsAr::signIn() const {
    return QStringLiteral("تسجيل الدخول");
}
QString AppLocalizationsAr::signingIn() const {
    return QStringLiteral("جارٍ تسجيل دخولك...");
}
QString AppLocalizationsAr::signInToContinue() const {
    return QStringLiteral("سجّل الدخول لمتابعة رحلتك");
}
QString AppLocalizationsAr::signOut() const {
    return QStringLiteral("تسجيل الخروج");
}
QString AppLocalizationsAr::signUp() const {
    // Same wording as createAccount. Each method returns its own literal, so changing one does not
    // change the other.
    return QStringLiteral("إنشاء حساب");
}
QString AppLocalizationsAr::speedDial() const {
    return QStringLiteral("الاتصال السريع");
}
QString AppLocalizationsAr::submitFeedback() const {
    // Same wording as sendFeedback here, but it is kept as a separate literal so each can be
    // reworded on its own.
    return QStringLiteral("إرسال الملاحظات");
}
QString AppLocalizationsAr::thankYouEarlyAdopter() const {
    return QStringLiteral(
        "شكرًا لكونك من أوائل المستخدمين! أنت تستخدم الإصدار الأول من متصفح ZODA.");
}
QString AppLocalizationsAr::theme() const {
    return QStringLiteral("السمة");
}
QString AppLocalizationsAr::unlockPremiumFeatures() const {
    return QStringLiteral("افتح الميزات المميزة");
}
QString AppLocalizationsAr::welcomeBack() const {
    return QStringLiteral("مرحبًا بعودتك");
}
QString AppLocalizationsAr::welcomeToZODA() const {
    return QStringLiteral("مرحبًا بك في متصفح ZODA!");
}
QString AppLocalizationsAr::weValueYourInput() const {
    return QStringLiteral("نحن نقدّر رأيك");
}
QString AppLocalizationsAr::workspaceCoding() const {
    return QStringLiteral("البرمجة");
}
QString AppLocalizationsAr::workspaceEntertainment() const {
    return QStringLiteral("الترفيه");
}
QString AppLocalizationsAr::workspaceGeneralLabel() const {
    // Same word as general(). It is a distinct method, so a workspace label can diverge from the
    // settings heading without touching callers.
    return QStringLiteral("عام");
}
QString AppLocalizationsAr::workspaces() const {
    return QStringLiteral("مساحات العمل");
}
QString AppLocalizationsAr::workspaceStudy() const {
    return QStringLiteral("الدراسة");
}
QString AppLocalizationsAr::yourFeedback() const {
    return QStringLiteral("ملاحظاتك");
}

// Builds the sentence in logical order: fixed lead-in, then the caller's feature, then the fixed
// close. The space at the end of the first literal and at the start of the last keeps the feature
// apart from the words around it. For feature "X", the result is the lead-in, a space, "X", a
// space and the close. An empty feature leaves two spaces side by side. Only character order is
// set here; the text layout decides how the mixed right-to-left and left-to-right runs appear.
QString AppLocalizationsAr::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("أنشئ حسابًا للوصول إلى ") + feature +
           QStringLiteral(" والميزات المميزة الأخرى.");
}

}  // namespace zoda
