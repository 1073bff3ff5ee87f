/*
 * Supplies the Japanese interface texts. Each const method of AppLocalizationsJa returns one fixed
 * QString from a literal, and the constructor passes the code "ja" to the base. The class holds no
 * member state, so call order does not matter. premiumFeatureDescription is the only text with
 * input, and it places the feature name in the middle of the sentence. The kana, kanji and
 * full-width punctuation in the literals depend on the compiler reading this file as UTF-8.
 */
#include "app_localizations_ja.h"

namespace zoda {

// The base receives "ja". Each method is declared one by one in app_localizations_ja.h, so adding
// or renaming a text means editing both files together.
AppLocalizationsJa::AppLocalizationsJa() : AppLocalizations(QStringLiteral("ja")) {}

QString AppLocalizationsJa::about() const {
    // QStringLiteral gives compile-time string data here and in every method below, so no
    // conversion happens per call.
    return QStringLiteral("このアプリについて");
}
QString AppLocalizationsJa::alreadyHaveAccount() const {
    // Questions and exclamations use the full-width ？ and ！, and shareYourThoughts ends with the
    // full-width colon ：. This differs from the ASCII marks used in the Hindi texts.
    return QStringLiteral("すでにアカウントをお持ちですか？");
}
QString AppLocalizationsJa::appearance() const {
    return QStringLiteral("外観");
}
QString AppLocalizationsJa::bookmarks() const {
    return QStringLiteral("ブックマーク");
}
QString AppLocalizationsJa::continueWithoutAccount() const {
    return QStringLiteral("アカウントなしで続ける");
}
QString AppLocalizationsJa::createAccount() const {
    return QStringLiteral("アカウントを作成");
}
QString AppLocalizationsJa::creatingAccount() const {
    // The ellipsis is three ASCII full stops, kept the same across the in-progress texts such as
    // signingIn.
    return QStringLiteral("アカウントを作成しています...");
}
QString AppLocalizationsJa::darkMode() const {
    return QStringLiteral("ダークモード");
}
QString AppLocalizationsJa::dontHaveAccount() const {
    return QStringLiteral("アカウントをお持ちでないですか？");
}
QString AppLocalizationsJa::downloads() const {
    return QStringLiteral("ダウンロード");
}
QString AppLocalizationsJa::earlyAccessVersion() const {
    return QStringLiteral("アーリーアクセス版");
}
QString AppLocalizationsJa::emailAddress() const {
    return QStringLiteral("メールアドレス");
}
QString AppLocalizationsJa::error() const {
    return QStringLiteral("エラー");
}
QString AppLocalizationsJa::explorer() const {
    return QStringLiteral("探索");
}
QString AppLocalizationsJa::extensionStore() const {
    return QStringLiteral("拡張機能ストア");
}
QString AppLocalizationsJa::feedbackHint() const {
    return QStringLiteral("ご意見をお聞かせください...");
}
QString AppLocalizationsJa::feedbackInputHint() const {
    return QStringLiteral("ご意見、不具合の報告、改善のご提案をお聞かせください...");
}
QString AppLocalizationsJa::feedbackInvaluable() const {
    return QStringLiteral("皆さまのフィードバックは、改善のための貴重な手がかりです。");
}
QString AppLocalizationsJa::feedbackSent() const {
    return QStringLiteral("フィードバックをありがとうございます！");
}
QString AppLocalizationsJa::fossilPages() const {
    return QStringLiteral("化石ページ");
}
QString AppLocalizationsJa::fullName() const {
    return QStringLiteral("氏名");
}
QString AppLocalizationsJa::general() const {
    // general and workspaceGeneralLabel return the same word, but stay separate keys so either can
    // be reworded alone.
    return QStringLiteral("一般");
}
QString AppLocalizationsJa::goodAfternoon() const {
    return QStringLiteral("こんにちは");
}
QString AppLocalizationsJa::goodEvening() const {
    return QStringLiteral("こんばんは");
}
QString AppLocalizationsJa::goodMorning() const {
    return QStringLiteral("おはようございます");
}
QString AppLocalizationsJa::helpUsImprove() const {
    return QStringLiteral("ZODA ブラウザの改善にご協力ください");
}
QString AppLocalizationsJa::history() const {
    return QStringLiteral("履歴");
}
QString AppLocalizationsJa::howWouldYouRate() const {
    return QStringLiteral("使い心地はいかがですか？");
}
QString AppLocalizationsJa::joinCommunity() const {
    return QStringLiteral("ZODA ブラウザのコミュニティに参加しよう");
}
QString AppLocalizationsJa::language() const {
    return QStringLiteral("言語");
}
QString AppLocalizationsJa::letsExplore() const {
    return QStringLiteral("さあ、探索しよう！");
}
QString AppLocalizationsJa::lightMode() const {
    return QStringLiteral("ライトモード");
}
QString AppLocalizationsJa::maybeLater() const {
    return QStringLiteral("あとで");
}
QString AppLocalizationsJa::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsJa::password() const {
    return QStringLiteral("パスワード");
}
QString AppLocalizationsJa::passwordTooShort() const {
    // The minimum of 6 is part of the literal, not a parameter, so a rule change means editing
    // this text in each language.
    return QStringLiteral("パスワードは6文字以上にしてください");
}
QString AppLocalizationsJa::pleaseEnterEmail() const {
    return QStringLiteral("メールアドレスを入力してください");
}
QString AppLocalizationsJa::pleaseEnterName() const {
    return QStringLiteral("お名前を入力してください");
}
QString AppLocalizationsJa::pleaseEnterPassword() const {
    return QStringLiteral("パスワードを入力してください");
}
QString AppLocalizationsJa::pleaseEnterValidEmail() const {
    return QStringLiteral("有効なメールアドレスを入力してください");
}
QString AppLocalizationsJa::pleaseWait() const {
    return QStringLiteral("お待ちください");
}
QString AppLocalizationsJa::premiumFeature() const {
    return QStringLiteral("プレミアム機能");
}
QString AppLocalizationsJa::privacyAndSecurity() const {
    return QStringLiteral("プライバシーとセキュリティ");
}
QString AppLocalizationsJa::privacyMode() const {
    return QStringLiteral("プライバシーモード");
}
QString AppLocalizationsJa::private_() const {
    return QStringLiteral("プライベート");
}
QString AppLocalizationsJa::quickAccess() const {
    return QStringLiteral("クイックアクセス");
}
QString AppLocalizationsJa::searchOrEnterUrl() const {
    // The spaces around URL are part of the string and set the Latin word apart from the Japanese
    // text.
    return QStringLiteral("検索または URL を入力");
}
QString AppLocalizationsJa::selectLanguage() const {
    return QStringLiteral("言語を選択");
}
QString AppLocalizationsJa::sendFeedback() const {
    // sendFeedback and submitFeedback return identical text in this language. They remain distinct
    // keys, so screens that use either one keep working if one is reworded.
    return QStringLiteral("フィードバックを送信");
}
QString AppLocalizationsJa::settings() const {
    return QStringLiteral("設定");
}
QString AppLocalizationsJa::settingsArrowFeedback() const {
    return QStringLiteral("設定 → フィードバック");
}
QString AppLocalizationsJa::shareYourThoughts() const {
    return QStringLiteral("ご感想をお寄せください：");
}
QString AppLocalizationsJa::signIn() const {
    return QStringLiteral("サインイン");
}
QString AppLocalizationsJa::signingIn() const {
    return QStringLiteral("サインインしています...");
}
QString AppLocalizationsJa::signInToContinue() const {
    return QStringLiteral("サインインして旅を続けましょう");
}
QString AppLocalizationsJa::signOut() const {
    return QStringLiteral("サインアウト");
}
QString AppLocalizationsJa::signUp() const {
    return QStringLiteral("新規登録");
}
QString AppLocalizationsJa::speedDial() const {
    return QStringLiteral("スピードダイヤル");
}
QString AppLocalizationsJa::submitFeedback() const {
    return QStringLiteral("フィードバックを送信");
}
QString AppLocalizationsJa::thankYouEarlyAdopter() const {
    // The compiler joins the adjacent literals into one. The trailing space after the Latin
    // product name in the first piece is the only separator before ブラウザ.
    return QStringLiteral(
        "早期ユーザーになっていただきありがとうございます！お使いいただいているのは ZODA "
        "ブラウザの最初のバージョンです。");
}
QString AppLocalizationsJa::theme() const {
    return QStringLiteral("テーマ");
}
QString AppLocalizationsJa::unlockPremiumFeatures() const {
    return QStringLiteral("プレミアム機能をアンロック");
}
QString AppLocalizationsJa::welcomeBack() const {
    return QStringLiteral("おかえりなさい");
}
QString AppLocalizationsJa::welcomeToZODA() const {
    return QStringLiteral("ZODA ブラウザへようこそ！");
}
QString AppLocalizationsJa::weValueYourInput() const {
    return QStringLiteral("皆さまのご意見を大切にしています");
}
QString AppLocalizationsJa::workspaceCoding() const {
    return QStringLiteral("コーディング");
}
QString AppLocalizationsJa::workspaceEntertainment() const {
    return QStringLiteral("エンターテインメント");
}
QString AppLocalizationsJa::workspaceGeneralLabel() const {
    return QStringLiteral("一般");
}
QString AppLocalizationsJa::workspaces() const {
    return QStringLiteral("ワークスペース");
}
QString AppLocalizationsJa::workspaceStudy() const {
    return QStringLiteral("学習");
}
QString AppLocalizationsJa::yourFeedback() const {
    return QStringLiteral("あなたのフィードバック");
}

// Japanese order puts the feature between a prefix and a suffix, and the suffix begins with a
// space. For feature "履歴" the result is "アカウントを作成して、履歴 などのプレミアム機能にアクセスしましょう。". An empty feature
// leaves "、" followed directly by that space.
QString AppLocalizationsJa::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("アカウントを作成して、") + feature +
           QStringLiteral(" などのプレミアム機能にアクセスしましょう。");
}

}  // namespace zoda
