/*
 * Russian text table: the constructor gives the base AppLocalizations its language code, and each
 * accessor returns one fixed Cyrillic string built at compile time by QStringLiteral. None of them
 * reads state or depends on call order. Only premiumFeatureDescription takes input, inserting a
 * caller-supplied feature name into a sentence. The file must stay saved as UTF-8, or the Cyrillic
 * literals will not decode to the right UTF-16 text.
 */
#include "app_localizations_ru.h"

namespace zoda {

// Passes the ISO 639-1 code for Russian to the base class. Every string is supplied by the
// accessors, so nothing else needs setting up.
AppLocalizationsRu::AppLocalizationsRu() : AppLocalizations(QStringLiteral("ru")) {}

// The returned QString shares static data made at compile time, so calling an accessor repeatedly
// costs no allocation.
QString AppLocalizationsRu::about() const {
    return QStringLiteral("О программе");
}
QString AppLocalizationsRu::alreadyHaveAccount() const {
    return QStringLiteral("Уже есть аккаунт?");
}
QString AppLocalizationsRu::appearance() const {
    return QStringLiteral("Внешний вид");
}
QString AppLocalizationsRu::bookmarks() const {
    return QStringLiteral("Закладки");
}
QString AppLocalizationsRu::continueWithoutAccount() const {
    return QStringLiteral("Продолжить без аккаунта");
}
QString AppLocalizationsRu::createAccount() const {
    return QStringLiteral("Создать аккаунт");
}
QString AppLocalizationsRu::creatingAccount() const {
    // The letter ё is written out explicitly here and in several other strings. A search for the
    // same word spelled with е will not find these literals.
    return QStringLiteral("Создаём ваш аккаунт...");
}
QString AppLocalizationsRu::darkMode() const {
    return QStringLiteral("Тёмный режим");
}
QString AppLocalizationsRu::dontHaveAccount() const {
    return QStringLiteral("Нет аккаунта?");
}
QString AppLocalizationsRu::downloads() const {
    return QStringLiteral("Загрузки");
}
QString AppLocalizationsRu::earlyAccessVersion() const {
    // The capitals are part of the literal itself, so the text shows in uppercase regardless of
    // any styling.
    return QStringLiteral("ВЕРСИЯ РАННЕГО ДОСТУПА");
}
QString AppLocalizationsRu::emailAddress() const {
    return QStringLiteral("Адрес электронной почты");
}
QString AppLocalizationsRu::error() const {
    return QStringLiteral("Ошибка");
}
QString AppLocalizationsRu::explorer() const {
    return QStringLiteral("Обзор");
}
QString AppLocalizationsRu::extensionStore() const {
    return QStringLiteral("Магазин расширений");
}
QString AppLocalizationsRu::feedbackHint() const {
    return QStringLiteral("Расскажите, что вы думаете...");
}
// This is the longer form of feedbackHint, which also asks for error reports and suggestions. The
// two are independent, so either can change without affecting the other.
QString AppLocalizationsRu::feedbackInputHint() const {
    return QStringLiteral("Поделитесь мнением, сообщите об ошибках или предложите улучшения...");
}
QString AppLocalizationsRu::feedbackInvaluable() const {
    return QStringLiteral("Ваши отзывы очень помогают нам становиться лучше.");
}
QString AppLocalizationsRu::feedbackSent() const {
    return QStringLiteral("Спасибо за ваш отзыв!");
}
QString AppLocalizationsRu::fossilPages() const {
    return QStringLiteral("Окаменелые страницы");
}
QString AppLocalizationsRu::fullName() const {
    return QStringLiteral("Полное имя");
}
// Returns the same text as workspaceGeneralLabel, but each accessor can be reworded on its own if
// the settings section and the workspace label need different words.
QString AppLocalizationsRu::general() const {
    return QStringLiteral("Общие");
}
QString AppLocalizationsRu::goodAfternoon() const {
    return QStringLiteral("Добрый день");
}
QString AppLocalizationsRu::goodEvening() const {
    return QStringLiteral("Добрый вечер");
}
QString AppLocalizationsRu::goodMorning() const {
    return QStringLiteral("Доброе утро");
}
QString AppLocalizationsRu::helpUsImprove() const {
    return QStringLiteral("Помогите нам улучшить браузер ZODA");
}
QString AppLocalizationsRu::history() const {
    return QStringLiteral("История");
}
QString AppLocalizationsRu::howWouldYouRate() const {
    return QStringLiteral("Как бы вы оценили свои впечатления?");
}
QString AppLocalizationsRu::joinCommunity() const {
    return QStringLiteral("Присоединяйтесь к сообществу браузера ZODA");
}
QString AppLocalizationsRu::language() const {
    return QStringLiteral("Язык");
}
QString AppLocalizationsRu::letsExplore() const {
    return QStringLiteral("Начнём исследовать!");
}
QString AppLocalizationsRu::lightMode() const {
    return QStringLiteral("Светлый режим");
}
QString AppLocalizationsRu::maybeLater() const {
    return QStringLiteral("Может быть, позже");
}
QString AppLocalizationsRu::newPrivacyTab() const {
    return QStringLiteral("New Privacy Tab");
}
QString AppLocalizationsRu::password() const {
    return QStringLiteral("Пароль");
}
// The 6 is written into the sentence, and the noun ending after it agrees with that number. With
// 1, for example, the noun would take the form символа, so changing the minimum may require
// rewording, not just swapping the digit.
QString AppLocalizationsRu::passwordTooShort() const {
    return QStringLiteral("Пароль должен содержать не менее 6 символов");
}
QString AppLocalizationsRu::pleaseEnterEmail() const {
    return QStringLiteral("Пожалуйста, введите адрес электронной почты");
}
QString AppLocalizationsRu::pleaseEnterName() const {
    return QStringLiteral("Пожалуйста, введите ваше имя");
}
QString AppLocalizationsRu::pleaseEnterPassword() const {
    return QStringLiteral("Пожалуйста, введите пароль");
}
QString AppLocalizationsRu::pleaseEnterValidEmail() const {
    return QStringLiteral("Пожалуйста, введите корректный адрес электронной почты");
}
QString AppLocalizationsRu::pleaseWait() const {
    return QStringLiteral("Пожалуйста, подождите");
}
QString AppLocalizationsRu::premiumFeature() const {
    return QStringLiteral("Премиум-функция");
}
QString AppLocalizationsRu::privacyAndSecurity() const {
    return QStringLiteral("Конфиденциальность и безопасность");
}
QString AppLocalizationsRu::privacyMode() const {
    return QStringLiteral("Режим конфиденциальности");
}
// The trailing underscore is needed because private is a C++ keyword and cannot be used as a
// method name.
QString AppLocalizationsRu::private_() const {
    return QStringLiteral("ПРИВАТНО");
}
QString AppLocalizationsRu::quickAccess() const {
    return QStringLiteral("Быстрый доступ");
}
QString AppLocalizationsRu::searchOrEnterUrl() const {
    return QStringLiteral("Поиск или ввод URL");
}
QString AppLocalizationsRu::selectLanguage() const {
    return QStringLiteral("Выберите язык");
}
// Returns the same text as submitFeedback in this table. The accessors remain distinct because
// other tables give them different wording.
QString AppLocalizationsRu::sendFeedback() const {
    return QStringLiteral("Отправить отзыв");
}
QString AppLocalizationsRu::settings() const {
    return QStringLiteral("Настройки");
}
// The arrow is stored in the text itself and points from the settings screen to its feedback
// section, left to right.
QString AppLocalizationsRu::settingsArrowFeedback() const {
    return QStringLiteral("Настройки → Отзывы");
}
QString AppLocalizationsRu::shareYourThoughts() const {
    return QStringLiteral("Поделитесь своим мнением:");
}
QString AppLocalizationsRu::signIn() const {
    return QStringLiteral("Войти");
}
// The three ASCII dots at the end mark a progress message, matching the form used for
// creatingAccount.
QString AppLocalizationsRu::signingIn() const {
    return QStringLiteral("Выполняется вход...");
}
QString AppLocalizationsRu::signInToContinue() const {
    return QStringLiteral("Войдите, чтобы продолжить путешествие");
}
QString AppLocalizationsRu::signOut() const {
    return QStringLiteral("Выйти");
}
QString AppLocalizationsRu::signUp() const {
    return QStringLiteral("Зарегистрироваться");
}
QString AppLocalizationsRu::speedDial() const {
    return QStringLiteral("Экспресс-панель");
}
QString AppLocalizationsRu::submitFeedback() const {
    return QStringLiteral("Отправить отзыв");
}
// A single literal, wrapped onto its own line only for length. No concatenation happens at run
// time.
QString AppLocalizationsRu::thankYouEarlyAdopter() const {
    return QStringLiteral(
        "Спасибо, что вы с нами с самого начала! Вы используете первую версию браузера ZODA.");
}
QString AppLocalizationsRu::theme() const {
    return QStringLiteral("Тема");
}
QString AppLocalizationsRu::unlockPremiumFeatures() const {
    return QStringLiteral("Откройте премиум-функции");
}
QString AppLocalizationsRu::welcomeBack() const {
    return QStringLiteral("С возвращением");
}
QString AppLocalizationsRu::welcomeToZODA() const {
    return QStringLiteral("Добро пожаловать в браузер ZODA!");
}
QString AppLocalizationsRu::weValueYourInput() const {
    return QStringLiteral("Нам важно ваше мнение");
}
QString AppLocalizationsRu::workspaceCoding() const {
    return QStringLiteral("Программирование");
}
QString AppLocalizationsRu::workspaceEntertainment() const {
    return QStringLiteral("Развлечения");
}
QString AppLocalizationsRu::workspaceGeneralLabel() const {
    return QStringLiteral("Общие");
}
QString AppLocalizationsRu::workspaces() const {
    return QStringLiteral("Рабочие пространства");
}
QString AppLocalizationsRu::workspaceStudy() const {
    return QStringLiteral("Учёба");
}
QString AppLocalizationsRu::yourFeedback() const {
    return QStringLiteral("Ваш отзыв");
}

// The feature name follows the preposition к, which calls for the dative case, but the argument is
// inserted exactly as passed, so its grammatical form is up to the caller. For feature "Sync" the
// result is "Создайте аккаунт, чтобы получить доступ к Sync и другим премиум-функциям." An empty
// argument leaves two spaces between к and и.
QString AppLocalizationsRu::premiumFeatureDescription(const QString& feature) const {
    return QStringLiteral("Создайте аккаунт, чтобы получить доступ к ") + feature +
           QStringLiteral(" и другим премиум-функциям.");
}

}  // namespace zoda
