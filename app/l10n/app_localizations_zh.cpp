/*
 * Simplified Chinese text table: the constructor gives the base AppLocalizations its language
 * code, and each accessor returns one fixed string built at compile time by QStringLiteral, with
 * no state and no call order. Only premiumFeatureDescription takes input, joining a feature name
 * into a sentence without spaces. Punctuation inside the sentences uses full-width forms, while
 * progress texts keep three ASCII dots. The file must stay saved as UTF-8 for the literals to
 * decode correctly.
 */
#include "app_localizations_zh.h"

namespace zoda {

// Passes only the language code zh, with no region or script, to the base class.
AppLocalizationsZh::AppLocalizationsZh() : AppLocalizations(QStringLiteral("zh")) {}

QString AppLocalizationsZh::about() const {
    return QStringLiteral("关于");
}
// The question mark is the full-width form, as are the exclamation marks and the colon in this
// table.
QString AppLocalizationsZh::alreadyHaveAccount() const {
    return QStringLiteral("已有账户？");
}
QString AppLocalizationsZh::appearance() const {
    return QStringLiteral("外观");
}
QString AppLocalizationsZh::bookmarks() const {
    return QStringLiteral("书签");
}
QString AppLocalizationsZh::continueWithoutAccount() const {
    return QStringLiteral("不使用账户继续");
}
QString AppLocalizationsZh::createAccount() const {
    return QStringLiteral("创建账户");
}
QString AppLocalizationsZh::creatingAccount() const {
    return QStringLiteral("正在创建您的账户...");
}
QString AppLocalizationsZh::darkMode() const {
    return QStringLiteral("深色模式");
}
QString AppLocalizationsZh::dontHaveAccount() const {
    return QStringLiteral("还没有账户？");
}
QString AppLocalizationsZh::downloads() const {
    return QStringLiteral("下载");
}
// Chinese has no letter case, so unlike tables whose version text is written in capitals, this
// text has no uppercase form.
QString AppLocalizationsZh::earlyAccessVersion() const {
    return QStringLiteral("抢先体验版");
}
QString AppLocalizationsZh::emailAddress() const {
    return QStringLiteral("电子邮件地址");
}
QString AppLocalizationsZh::error() const {
    return QStringLiteral("错误");
}
QString AppLocalizationsZh::explorer() const {
    return QStringLiteral("探索");
}
QString AppLocalizationsZh::extensionStore() const {
    return QStringLiteral("扩展商店");
}
QString AppLocalizationsZh::feedbackHint() const {
    return QStringLiteral("告诉我们您的想法...");
}
QString AppLocalizationsZh::feedbackInputHint() const {
    return QStringLiteral("告诉我们您的想法、报告问题或提出改进建议...");
}
QString AppLocalizationsZh::feedbackInvaluable() const {
    return QStringLiteral("您的反馈对我们的改进至关重要。");
}
QString AppLocalizationsZh::feedbackSent() const {
    return QStringLiteral("感谢您的反馈！");
}
QString AppLocalizationsZh::fossilPages() const {
    return QStringLiteral("化石页面");
}
QString AppLocalizationsZh::fullName() const {
    return QStringLiteral("姓名");
}
// Returns the same text as workspaceGeneralLabel. The two accessors remain separate so either can
// be reworded alone.
QString AppLocalizationsZh::general() const {
    return QStringLiteral("常规");
}
QString AppLocalizationsZh::goodAfternoon() const {
    return QStringLiteral("下午好");
}
QString AppLocalizationsZh::goodEvening() const {
    return QStringLiteral("晚上好");
}
QString AppLocalizationsZh::goodMorning() const {
    return QStringLiteral("早上好");
}
// The literal puts spaces around the browser's Latin-script name. premiumFeatureDescription, by
// contrast, inserts its argument with no spaces.
QString AppLocalizationsZh::helpUsImprove() const {
    return QStringLiteral("帮助我们改进 ZODA 浏览器");
}
QString AppLocalizationsZh::history() const {
    return QStringLiteral("历史记录");
}
QString AppLocalizationsZh::howWouldYouRate() const {
    return QStringLiteral("您如何评价您的使用体验？");
}
QString AppLocalizationsZh::joinCommunity() const {
    return QStringLiteral("加入 ZODA 浏览器社区");
}
QString AppLocalizationsZh::language() const {
    return QStringLiteral("语言");
}
QString AppLocalizationsZh::letsExplore() const {
    return QStringLiteral("开始探索吧！");
}
QString AppLocalizationsZh::lightMode() const {
    return QStringLiteral("浅色模式");
}
QString AppLocalizationsZh::maybeLater() const {
    return QStringLiteral("以后再说");
}
QString AppLocalizationsZh::newPrivacyTab() const {
    return QStringLiteral("新建隐私标签");
}
QString AppLocalizationsZh::password() const {
    return QStringLiteral("密码");
}
// Chinese nouns do not change with number, so only the 6, which has spaces on both sides, needs
// editing if the minimum length changes.
QString AppLocalizationsZh::passwordTooShort() const {
    return QStringLiteral("密码至少需要 6 个字符");
}
QString AppLocalizationsZh::pleaseEnterEmail() const {
    return QStringLiteral("请输入您的电子邮件");
}
QString AppLocalizationsZh::pleaseEnterName() const {
    return QStringLiteral("请输入您的姓名");
}
QString AppLocalizationsZh::pleaseEnterPassword() const {
    return QStringLiteral("请输入您的密码");
}
QString AppLocalizationsZh::pleaseEnterValidEmail() const {
    return QStringLiteral("请输入有效的电子邮件");
}
QString AppLocalizationsZh::pleaseWait() const {
    return QStringLiteral("请稍候");
}
QString AppLocalizationsZh::premiumFeature() const {
    return QStringLiteral("高级功能");
}
QString AppLocalizationsZh::privacyAndSecurity() const {
    return QStringLiteral("隐私与安全");
}
QString AppLocalizationsZh::privacyMode() const {
    return QStringLiteral("猛禽模式");
}
// The trailing underscore is needed because private is a C++ keyword and cannot be used as a
// method name.
QString AppLocalizationsZh::private_() const {
    return QStringLiteral("私密");
}
QString AppLocalizationsZh::quickAccess() const {
    return QStringLiteral("快速访问");
}
QString AppLocalizationsZh::searchOrEnterUrl() const {
    return QStringLiteral("搜索或输入网址");
}
QString AppLocalizationsZh::selectLanguage() const {
    return QStringLiteral("选择语言");
}
// The wording differs from submitFeedback in this table, so the two accessors are kept distinct.
QString AppLocalizationsZh::sendFeedback() const {
    return QStringLiteral("发送反馈");
}
QString AppLocalizationsZh::settings() const {
    return QStringLiteral("设置");
}
// The arrow is part of the text and leads left to right from the settings screen to its feedback
// section.
QString AppLocalizationsZh::settingsArrowFeedback() const {
    return QStringLiteral("设置 → 反馈");
}
QString AppLocalizationsZh::shareYourThoughts() const {
    return QStringLiteral("分享您的想法：");
}
QString AppLocalizationsZh::signIn() const {
    return QStringLiteral("登录");
}
QString AppLocalizationsZh::signingIn() const {
    return QStringLiteral("正在为您登录...");
}
QString AppLocalizationsZh::signInToContinue() const {
    return QStringLiteral("登录以继续您的旅程");
}
QString AppLocalizationsZh::signOut() const {
    return QStringLiteral("退出登录");
}
QString AppLocalizationsZh::signUp() const {
    return QStringLiteral("注册");
}
QString AppLocalizationsZh::speedDial() const {
    return QStringLiteral("快速拨号");
}
QString AppLocalizationsZh::submitFeedback() const {
    return QStringLiteral("提交反馈");
}
// A single literal that mixes full-width Chinese punctuation with the browser's Latin-script name.
QString AppLocalizationsZh::thankYouEarlyAdopter() const {
    return QStringLiteral("感谢您成为早期用户！您正在使用 ZODA 浏览器的第一个版本。");
}
QString AppLocalizationsZh::theme() const {
    return QStringLiteral("主题");
}
QString AppLocalizationsZh::unlockPremiumFeatures() const {
    return QStringLiteral("解锁高级功能");
}
QString AppLocalizationsZh::welcomeBack() const {
    return QStringLiteral("欢迎回来");
}
QString AppLocalizationsZh::welcomeToZODA() const {
    return QStringLiteral("欢迎使用 ZODA 浏览器！");
}
QString AppLocalizationsZh::weValueYourInput() const {
    return QStringLiteral("我们重视您的意见");
}
QString AppLocalizationsZh::workspaceCoding() const {
    return QStringLiteral("编程");
}
QString AppLocalizationsZh::workspaceEntertainment() const {
    return QStringLiteral("娱乐");
}
QString AppLocalizationsZh::workspaceGeneralLabel() const {
    return QStringLiteral("常规");
}
QString AppLocalizationsZh::workspaces() const {
    return QStringLiteral("工作区");
}
QString AppLocalizationsZh::workspaceStudy() const {
    return QStringLiteral("学习");
}
QString AppLocalizationsZh::yourFeedback() const {
    return QStringLiteral("您的反馈");
}

// Joins a prefix, the argument unchanged and a suffix, with no spaces, since Chinese does not
// separate words. For feature "同步" the result is "创建账户以访问同步和其他高级功能。". A Latin name such as "Sync"
// is also inserted with no space on either side.
QString AppLocalizationsZh::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("创建账户以访问") + feature + QStringLiteral("和其他高级功能。");
}

}  // namespace zoda
