/*
 * Checks the text tables of the eleven supported languages and the scope that puts one of them in
 * force for a widget tree. kKeys pairs each getter's name with a member pointer, so that tests can
 * loop over every text, look one up by name through getter and text, and compare texts in pairs
 * within one language or against English. lookupAppLocalizations takes a code string or a QLocale,
 * returns a table whose localeName is the bare language code, and throws std::invalid_argument
 * otherwise; failureOf turns that throw into its message. The widget tests attach a
 * LocalizationsScope to a root, set its locale and read the table back through
 * AppLocalizations::of from descendants.
 */
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>
#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/l10n/localizations_scope.h"
#include "tests/support/test_environment.h"

using zoda::AppLocalizations;
using zoda::LocalizationsScope;
using zoda::lookupAppLocalizations;

namespace {

using Getter = QString (AppLocalizations::*)() const;

// One row of kKeys, linking a text's name to its getter.
struct Key {
    // The name used in data rows and in failure messages. It matches the getter's name except for
    // "private", whose getter is private_ because private is a C++ keyword.
    const char* name;
    // A pointer to a const getter that takes no argument. It is called as (table.*get)() or
    // through a pointer as (ptr->*get)().
    Getter get;
};

// Every text getter of the table; premiumFeatureDescription takes a value and is checked apart.
const Key kKeys[] = {
    {"about", &AppLocalizations::about},
    {"alreadyHaveAccount", &AppLocalizations::alreadyHaveAccount},
    {"appearance", &AppLocalizations::appearance},
    {"bookmarks", &AppLocalizations::bookmarks},
    {"continueWithoutAccount", &AppLocalizations::continueWithoutAccount},
    {"createAccount", &AppLocalizations::createAccount},
    {"creatingAccount", &AppLocalizations::creatingAccount},
    {"darkMode", &AppLocalizations::darkMode},
    {"dontHaveAccount", &AppLocalizations::dontHaveAccount},
    {"downloads", &AppLocalizations::downloads},
    {"earlyAccessVersion", &AppLocalizations::earlyAccessVersion},
    {"emailAddress", &AppLocalizations::emailAddress},
    {"error", &AppLocalizations::error},
    {"explorer", &AppLocalizations::explorer},
    {"extensionStore", &AppLocalizations::extensionStore},
    {"feedbackHint", &AppLocalizations::feedbackHint},
    {"feedbackInputHint", &AppLocalizations::feedbackInputHint},
    {"feedbackInvaluable", &AppLocalizations::feedbackInvaluable},
    {"feedbackSent", &AppLocalizations::feedbackSent},
    {"fossilPages", &AppLocalizations::fossilPages},
    {"fullName", &AppLocalizations::fullName},
    {"general", &AppLocalizations::general},
    {"goodAfternoon", &AppLocalizations::goodAfternoon},
    {"goodEvening", &AppLocalizations::goodEvening},
    {"goodMorning", &AppLocalizations::goodMorning},
    {"helpUsImprove", &AppLocalizations::helpUsImprove},
    {"history", &AppLocalizations::history},
    {"howWouldYouRate", &AppLocalizations::howWouldYouRate},
    {"joinCommunity", &AppLocalizations::joinCommunity},
    {"language", &AppLocalizations::language},
    {"letsExplore", &AppLocalizations::letsExplore},
    {"lightMode", &AppLocalizations::lightMode},
    {"maybeLater", &AppLocalizations::maybeLater},
    {"newPrivacyTab", &AppLocalizations::newPrivacyTab},
    {"password", &AppLocalizations::password},
    {"passwordTooShort", &AppLocalizations::passwordTooShort},
    {"pleaseEnterEmail", &AppLocalizations::pleaseEnterEmail},
    {"pleaseEnterName", &AppLocalizations::pleaseEnterName},
    {"pleaseEnterPassword", &AppLocalizations::pleaseEnterPassword},
    {"pleaseEnterValidEmail", &AppLocalizations::pleaseEnterValidEmail},
    {"pleaseWait", &AppLocalizations::pleaseWait},
    {"premiumFeature", &AppLocalizations::premiumFeature},
    {"privacyAndSecurity", &AppLocalizations::privacyAndSecurity},
    {"privacyMode", &AppLocalizations::privacyMode},
    {"private", &AppLocalizations::private_},
    {"quickAccess", &AppLocalizations::quickAccess},
    {"searchOrEnterUrl", &AppLocalizations::searchOrEnterUrl},
    {"selectLanguage", &AppLocalizations::selectLanguage},
    {"sendFeedback", &AppLocalizations::sendFeedback},
    {"settings", &AppLocalizations::settings},
    {"settingsArrowFeedback", &AppLocalizations::settingsArrowFeedback},
    {"shareYourThoughts", &AppLocalizations::shareYourThoughts},
    {"signIn", &AppLocalizations::signIn},
    {"signingIn", &AppLocalizations::signingIn},
    {"signInToContinue", &AppLocalizations::signInToContinue},
    {"signOut", &AppLocalizations::signOut},
    {"signUp", &AppLocalizations::signUp},
    {"speedDial", &AppLocalizations::speedDial},
    {"submitFeedback", &AppLocalizations::submitFeedback},
    {"thankYouEarlyAdopter", &AppLocalizations::thankYouEarlyAdopter},
    {"theme", &AppLocalizations::theme},
    {"unlockPremiumFeatures", &AppLocalizations::unlockPremiumFeatures},
    {"welcomeBack", &AppLocalizations::welcomeBack},
    {"welcomeToZODA", &AppLocalizations::welcomeToZODA},
    {"weValueYourInput", &AppLocalizations::weValueYourInput},
    {"workspaceCoding", &AppLocalizations::workspaceCoding},
    {"workspaceEntertainment", &AppLocalizations::workspaceEntertainment},
    {"workspaceGeneralLabel", &AppLocalizations::workspaceGeneralLabel},
    {"workspaces", &AppLocalizations::workspaces},
    {"workspaceStudy", &AppLocalizations::workspaceStudy},
    {"yourFeedback", &AppLocalizations::yourFeedback},
};

// Searches kKeys in order for the name. An unknown name stops the whole run through qFatal, so a
// misspelt key in a data row cannot pass silently. The return after qFatal only satisfies the
// compiler.
Getter getter(const QString& name) {
    for (const Key& key : kKeys)
        if (name == QLatin1String(key.name)) return key.get;
    qFatal("no such key: %s", qPrintable(name));
    return nullptr;
}

// Looks up the getter by name and calls it on the table. For example, text(table, "settings")
// gives table.settings().
QString text(const AppLocalizations& table, const QString& key) {
    return (table.*getter(key))();
}

// The list is built once as a function-local static. Its order is alphabetical by code, and
// supportedLanguageCodes must return exactly this order. It is also the row order of
// addRowPerLanguage.
const QStringList& allCodes() {
    static const QStringList codes{QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"),
                                   QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("hi"),
                                   QStringLiteral("ja"), QStringLiteral("pt"), QStringLiteral("ru"),
                                   QStringLiteral("ur"), QStringLiteral("zh")};
    return codes;
}

// Adds a single "code" column and one row per language, each row named by its code.
void addRowPerLanguage() {
    QTest::addColumn<QString>("code");
    for (const QString& code : allCodes()) QTest::newRow(qPrintable(code)) << code;
}

// The exact message expected from a failed lookup. shown is the locale as the delegate prints it,
// which can differ from the name passed in: the data rows below expect "iw_IL" to appear as
// "he_IL" and "in" as "id".
QString unsupportedText(const QString& shown) {
    return QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") +
           shown +
           QStringLiteral(
               "\". Please report this problem together with the configuration of the "
               "localizations generator that produced these texts.");
}

// Works for both QString and QLocale arguments. It returns the what() text of a
// std::invalid_argument, or "(no failure)" when the lookup succeeds, so that a comparison with the
// expected message fails readably. Any other exception type propagates.
template <typename Locale>
QString failureOf(const Locale& locale) {
    try {
        lookupAppLocalizations(locale);
    } catch (const std::invalid_argument& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

// Counts one kind of event on the widget it watches.
class EventCounter : public QObject {
public:
    // The counter is parented to the watched object, so it is deleted along with it. The filter is
    // installed at once, and count starts at 0.
    EventCounter(QObject* watched, QEvent::Type type) : QObject(watched), type_(type) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    // Only counts events and returns false, so each event still reaches the widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    // The one event type being counted.
    QEvent::Type type_;
};

}  // namespace

class LocalizationsTest : public QObject {
    Q_OBJECT
private slots:
    // Each language supplies every text itself, with no stray blanks around it.
    void everyKeyHasText_data() { addRowPerLanguage(); }
    // Besides the per-key checks, this test pins the length of kKeys at 71, so adding or dropping
    // an entry also means changing that number.
    void everyKeyHasText() {
        QFETCH(QString, code);
        const auto table = lookupAppLocalizations(code);
        // The table's name must be exactly the code it was asked for, with no country part.
        QCOMPARE(table->localeName(), code);
        QCOMPARE(std::size(kKeys), size_t(71));
        for (const Key& key : kKeys) {
            const QString value = (table.get()->*key.get)();
            QVERIFY2(!value.isEmpty(), key.name);
            // Equality with the trimmed form means the text has no leading or trailing whitespace.
            QVERIFY2(value == value.trimmed(), key.name);
        }
        // A marker unlikely to occur in any sentence is passed, so finding exactly one copy of it
        // shows the placeholder is filled once.
        const QString feature = QStringLiteral("⟦feature⟧");
        QCOMPARE(table->premiumFeatureDescription(feature).count(feature), 1);
    }

    // The texts the product fixes for every language, character for character.
    void givenTexts_data() {
        // Five texts per language, with all eleven languages covered.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("privacyMode");
        QTest::addColumn<QString>("newPrivacyTab");
        QTest::addColumn<QString>("earlyAccessVersion");
        // Every language except zh keeps the English "New Privacy Tab" unchanged, which matches
        // translatedAwayFromEnglish below.
        const QString npt = QStringLiteral("New Privacy Tab");
        QTest::newRow("en") << "en"
                            << "Settings"
                            << "Language"
                            << "ZODA Privacy" << npt << "EARLY ACCESS VERSION";
        QTest::newRow("zh") << "zh"
                            << "设置"
                            << "语言"
                            << "猛禽模式"
                            << "新建隐私标签"
                            << "抢先体验版";
        QTest::newRow("ja") << "ja"
                            << "設定"
                            << "言語"
                            << "プライバシーモード" << npt << "アーリーアクセス版";
        QTest::newRow("de") << "de"
                            << "Einstellungen"
                            << "Sprache"
                            << "Datenschutzmodus" << npt << "EARLY-ACCESS-VERSION";
        QTest::newRow("es") << "es"
                            << "Configuración"
                            << "Idioma"
                            << "Modo privado" << npt << "VERSIÓN DE ACCESO ANTICIPADO";
        QTest::newRow("ar") << "ar"
                            << "الإعدادات"
                            << "اللغة"
                            << "وضع الخصوصية" << npt << "إصدار الوصول المبكر";
        QTest::newRow("hi") << "hi"
                            << "सेटिंग्स"
                            << "भाषा"
                            << "प्राइवेसी मोड" << npt << "अर्ली एक्सेस वर्जन";
        QTest::newRow("pt") << "pt"
                            << "Configurações"
                            << "Idioma"
                            << "Modo privado" << npt << "VERSÃO DE ACESSO ANTECIPADO";
        QTest::newRow("fr") << "fr"
                            << "Paramètres"
                            << "Langue"
                            << "Mode de confidentialité" << npt << "VERSION D'ACCÈS ANTICIPÉ";
        QTest::newRow("ru") << "ru"
                            << "Настройки"
                            << "Язык"
                            << "Режим конфиденциальности" << npt << "ВЕРСИЯ РАННЕГО ДОСТУПА";
        QTest::newRow("ur") << "ur"
                            << "سیٹنگز"
                            << "زبان"
                            << "پرائیویسی موڈ" << npt << "ارلی ایکسیس ورژن";
    }
    void givenTexts() {
        QFETCH(QString, code);
        QFETCH(QString, settings);
        QFETCH(QString, language);
        QFETCH(QString, privacyMode);
        QFETCH(QString, newPrivacyTab);
        QFETCH(QString, earlyAccessVersion);
        // Reads each of the five texts through its own getter and compares it character for
        // character.
        const auto table = lookupAppLocalizations(code);
        QCOMPARE(table->settings(), settings);
        QCOMPARE(table->language(), language);
        QCOMPARE(table->privacyMode(), privacyMode);
        QCOMPARE(table->newPrivacyTab(), newPrivacyTab);
        QCOMPARE(table->earlyAccessVersion(), earlyAccessVersion);
    }

    // Single texts the product fixes in one language.
    void givenSingleTexts_data() {
        // key is a getter name, resolved through getter(). The es and pt rows show that
        // sendFeedback and submitFeedback share one text in those languages, and the en rows show
        // the same for general and workspaceGeneralLabel, which agrees with coincidingTexts.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de welcome") << "de"
                                    << "welcomeToZODA"
                                    << "Willkommen beim ZODA Browser!";
        QTest::newRow("zh welcome") << "zh"
                                    << "welcomeToZODA"
                                    << "欢迎使用 ZODA 浏览器！";
        QTest::newRow("es send") << "es"
                                 << "sendFeedback"
                                 << "Enviar comentarios";
        QTest::newRow("es submit") << "es"
                                   << "submitFeedback"
                                   << "Enviar comentarios";
        QTest::newRow("pt send") << "pt"
                                 << "sendFeedback"
                                 << "Enviar feedback";
        QTest::newRow("pt submit") << "pt"
                                   << "submitFeedback"
                                   << "Enviar feedback";
        QTest::newRow("es entertainment") << "es"
                                          << "workspaceEntertainment"
                                          << "Entretenimiento";
        QTest::newRow("pt entertainment") << "pt"
                                          << "workspaceEntertainment"
                                          << "Entretenimiento";
        QTest::newRow("de downloads") << "de"
                                      << "downloads"
                                      << "Downloads";
        QTest::newRow("en downloads") << "en"
                                      << "downloads"
                                      << "Downloads";
        QTest::newRow("en general") << "en"
                                    << "general"
                                    << "General";
        QTest::newRow("en workspace general") << "en"
                                              << "workspaceGeneralLabel"
                                              << "General";
        QTest::newRow("en private") << "en"
                                    << "private"
                                    << "PRIVATE";
        QTest::newRow("en arrow") << "en"
                                  << "settingsArrowFeedback"
                                  << "Settings → Feedback";
        QTest::newRow("en early adopter") << "en"
                                          << "thankYouEarlyAdopter"
                                          << "Thank you for being an early adopter! You're using "
                                             "the first version of ZODA Browser.";
    }
    void givenSingleTexts() {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The key is resolved by name, and an unknown key aborts the run through qFatal.
        QCOMPARE(text(*lookupAppLocalizations(code), key), expected);
    }

    // The locked-feature sentence puts the feature's name where each language wants it.
    void premiumFeatureDescription_data() {
        // before and after are the parts of the sentence around the feature's name. The hi and ur
        // rows have an empty before, so the name opens the sentence, and zh has no spaces around
        // the name.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("en") << "en"
                            << "Create an account to access "
                            << " and other premium features.";
        QTest::newRow("zh") << "zh"
                            << "创建账户以访问"
                            << "和其他高级功能。";
        QTest::newRow("ja") << "ja"
                            << "アカウントを作成して、"
                            << " などのプレミアム機能にアクセスしましょう。";
        QTest::newRow("de") << "de"
                            << "Erstellen Sie ein Konto, um auf "
                            << " und weitere Premium-Funktionen zuzugreifen.";
        QTest::newRow("es") << "es"
                            << "Crea una cuenta para acceder a "
                            << " y otras funciones premium.";
        QTest::newRow("ar") << "ar"
                            << "أنشئ حسابًا للوصول إلى "
                            << " والميزات المميزة الأخرى.";
        QTest::newRow("hi") << "hi"
                            << ""
                            << " और अन्य प्रीमियम सुविधाओं तक पहुँचने के लिए एक खाता बनाएँ।";
        QTest::newRow("pt") << "pt"
                            << "Crie uma conta para acessar "
                            << " e outros recursos premium.";
        QTest::newRow("fr") << "fr"
                            << "Créez un compte pour accéder à "
                            << " et à d'autres fonctionnalités premium.";
        QTest::newRow("ru") << "ru"
                            << "Создайте аккаунт, чтобы получить доступ к "
                            << " и другим премиум-функциям.";
        QTest::newRow("ur") << "ur"
                            << ""
                            << " اور دیگر پریمیم فیچرز تک رسائی کے لیے اکاؤنٹ بنائیں۔";
    }
    void premiumFeatureDescription() {
        QFETCH(QString, code);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const auto table = lookupAppLocalizations(code);
        // Two real feature names from the same table are used, and each result must be before +
        // name + after. For example, en with "Fossil Pages" gives "Create an account to access
        // Fossil Pages and other premium features."
        for (const QString& feature : {table->fossilPages(), table->extensionStore()})
            QCOMPARE(table->premiumFeatureDescription(feature), before + feature + after);
    }
    // This also pins the English fossilPages text itself, because the whole sentence is compared.
    void englishPremiumSentenceNamesFossilPages() {
        const auto en = lookupAppLocalizations(QStringLiteral("en"));
        QCOMPARE(
            en->premiumFeatureDescription(en->fossilPages()),
            QStringLiteral("Create an account to access Fossil Pages and other premium features."));
    }

    // The welcome, feedback and community texts carry the brand in every language; the
    // privacy mode's name carries it only in English.
    void brandName_data() { addRowPerLanguage(); }
    // The keys go through text(), so each one must be listed in kKeys. The brand check on
    // privacyMode compares two booleans: the brand may appear there only when the code is "en",
    // and it must appear there in that case.
    void brandName() {
        QFETCH(QString, code);
        const auto table = lookupAppLocalizations(code);
        for (const char* key :
             {"welcomeToZODA", "helpUsImprove", "joinCommunity", "thankYouEarlyAdopter"})
            QVERIFY2(text(*table, QLatin1String(key)).contains(u"ZODA"), key);
        QCOMPARE(table->privacyMode().contains(u"ZODA"), code == u"en");
    }

    // Within a language only these texts coincide; any other pair would be a copy slip.
    void coincidingTexts_data() {
        // Pairs are written as "first=second" in kKeys order, because the loop below yields the
        // pairs i<j in array order. For example, createAccount comes before signUp, and the ar row
        // lists account, general and feedback in the order they are found.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("pairs");
        const QString general = QStringLiteral("general=workspaceGeneralLabel");
        const QString feedback = QStringLiteral("sendFeedback=submitFeedback");
        const QString account = QStringLiteral("createAccount=signUp");
        QTest::newRow("ar") << "ar" << QStringList{account, general, feedback};
        QTest::newRow("de") << "de" << QStringList{general};
        QTest::newRow("en") << "en" << QStringList{general};
        QTest::newRow("es") << "es" << QStringList{general, feedback};
        QTest::newRow("fr") << "fr" << QStringList{general};
        QTest::newRow("hi") << "hi" << QStringList{general};
        QTest::newRow("ja") << "ja" << QStringList{general, feedback};
        QTest::newRow("pt") << "pt" << QStringList{general, feedback};
        QTest::newRow("ru") << "ru" << QStringList{general, feedback};
        QTest::newRow("ur") << "ur" << QStringList{general};
        QTest::newRow("zh") << "zh" << QStringList{general};
    }
    // Compares every pair once, 71 × 70 / 2 = 2485 comparisons. Equal pairs are collected in array
    // order, so the found list must match the data row exactly, order included.
    void coincidingTexts() {
        QFETCH(QString, code);
        QFETCH(QStringList, pairs);
        const auto table = lookupAppLocalizations(code);
        QStringList found;
        for (size_t i = 0; i < std::size(kKeys); ++i)
            for (size_t j = i + 1; j < std::size(kKeys); ++j)
                if ((table.get()->*kKeys[i].get)() == (table.get()->*kKeys[j].get)())
                    found << QLatin1String(kKeys[i].name) + u'=' + QLatin1String(kKeys[j].name);
        QCOMPARE(found, pairs);
    }

    // No language is an English copy in disguise: only these texts may equal the English ones.
    void translatedAwayFromEnglish_data() {
        // Covers every language except en. Each keeps newPrivacyTab as in English, except zh. de
        // also shares downloads, and es shares error, general and workspaceGeneralLabel.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("sameAsEnglish");
        const QString tab = QStringLiteral("newPrivacyTab");
        for (const QString& code : allCodes()) {
            if (code == u"en") continue;
            QStringList same;
            if (code != u"zh") same << tab;
            if (code == u"de") same << QStringLiteral("downloads");
            // Spanish writes these words as English does.
            if (code == u"es")
                same << QStringLiteral("error") << QStringLiteral("general")
                     << QStringLiteral("workspaceGeneralLabel");
            // The row name is the language code.
            QTest::newRow(qPrintable(code)) << code << same;
        }
    }
    void translatedAwayFromEnglish() {
        QFETCH(QString, code);
        QFETCH(QStringList, sameAsEnglish);
        const auto en = lookupAppLocalizations(QStringLiteral("en"));
        const auto table = lookupAppLocalizations(code);
        QStringList found;
        for (const Key& key : kKeys)
            if ((table.get()->*key.get)() == (en.get()->*key.get)())
                found << QLatin1String(key.name);
        // Both lists are sorted before they are compared, so the order within a data row does not
        // matter.
        found.sort();
        sameAsEnglish.sort();
        QCOMPARE(found, sameAsEnglish);
        // Even with a one-letter feature name, the premium sentence must differ from the English
        // one.
        const QString feature = QStringLiteral("X");
        QCOMPARE(
            table->premiumFeatureDescription(feature) == en->premiumFeatureDescription(feature),
            false);
    }

    // The welcome dialog's path starts with the settings screen's own name and points, in the
    // reading direction, to the feedback entry.
    void settingsPathUsesSettingsName_data() { addRowPerLanguage(); }
    void settingsPathUsesSettingsName() {
        QFETCH(QString, code);
        const auto table = lookupAppLocalizations(code);
        // The arrow follows the table's text direction: " ← " for right-to-left tables and " → "
        // otherwise. The path must begin with the settings text and that arrow, as in en "Settings
        // → Feedback".
        const QString arrow = table->textDirection() == Qt::RightToLeft ? QStringLiteral(" ← ")
                                                                        : QStringLiteral(" → ");
        QVERIFY(table->settingsArrowFeedback().startsWith(table->settings() + arrow));
    }

    void lookupIgnoresCountryAndScript_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // asQLocale is false for "DE_at", so for that row only the string form is checked.
        QTest::addColumn<bool>("asQLocale");
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt" << true;
        QTest::newRow("pt-PT") << "pt-PT"
                               << "pt" << true;
        QTest::newRow("zh_Hant_TW") << "zh_Hant_TW"
                                    << "zh" << true;
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN"
                                    << "zh" << true;
        QTest::newRow("de_AT") << "de_AT"
                               << "de" << true;
        QTest::newRow("en_GB") << "en_GB"
                               << "en" << true;
        QTest::newRow("ar_SA") << "ar_SA"
                               << "ar" << true;
        QTest::newRow("ur_PK") << "ur_PK"
                               << "ur" << true;
        QTest::newRow("hi_IN") << "hi_IN"
                               << "hi" << true;
        QTest::newRow("ja_JP") << "ja_JP"
                               << "ja" << true;
        QTest::newRow("ru_UA") << "ru_UA"
                               << "ru" << true;
        QTest::newRow("fr_CA") << "fr_CA"
                               << "fr" << true;
        QTest::newRow("es_MX") << "es_MX"
                               << "es" << true;
        QTest::newRow("upper-case language") << "DE_at"
                                             << "de" << false;
    }
    // Checks both lookup and isSupported for the string form, and for the rows marked asQLocale,
    // the same again through QLocale(name).
    void lookupIgnoresCountryAndScript() {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(bool, asQLocale);
        QCOMPARE(lookupAppLocalizations(name)->localeName(), code);
        QVERIFY(AppLocalizations::delegate().isSupported(name));
        if (asQLocale) {
            QCOMPARE(lookupAppLocalizations(QLocale(name))->localeName(), code);
            QVERIFY(AppLocalizations::delegate().isSupported(QLocale(name)));
        }
    }
    void lookupOfTraditionalChineseLocale() {
        // A Taiwan locale in traditional script still gets the zh table, whose settings text is
        // the one in the zh row of givenTexts.
        const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan);
        QCOMPARE(lookupAppLocalizations(taiwan)->settings(), QStringLiteral("设置"));
    }

    void unsupportedLocaleFails_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // shown is the name as it must appear in the message. Deprecated codes appear rewritten,
        // other names appear as given, and an empty name gives an empty shown.
        QTest::newRow("finnish") << "fi"
                                 << "fi";
        QTest::newRow("with country") << "xx_YY"
                                      << "xx_YY";
        QTest::newRow("deprecated code shown rewritten") << "iw_IL"
                                                         << "he_IL";
        QTest::newRow("indonesian old code") << "in"
                                             << "id";
        QTest::newRow("empty") << ""
                               << "";
    }
    void unsupportedLocaleFails() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The message must match exactly, and isSupported must agree by returning false.
        QCOMPARE(failureOf(name), unsupportedText(shown));
        QVERIFY(!AppLocalizations::delegate().isSupported(name));
    }
    void unsupportedQLocaleFails() {
        QCOMPARE(failureOf(QLocale(QStringLiteral("fi"))), unsupportedText(QStringLiteral("fi")));
        // The language decides support: sv is not supported, whatever the country.
        QCOMPARE(failureOf(QLocale(QStringLiteral("sv_FI"))),
                 unsupportedText(QStringLiteral("sv_FI")));
        // The C locale is English-like to Qt, but it is not English.
        QCOMPARE(failureOf(QLocale::c()), unsupportedText(QStringLiteral("C")));
        // The C locale is rejected by isSupported as well, not only by lookup. So is "iw" given as
        // a QLocale, just as "iw_IL" fails as a string above.
        QVERIFY(!AppLocalizations::delegate().isSupported(QLocale::c()));
        QVERIFY(!AppLocalizations::delegate().isSupported(QLocale(QStringLiteral("iw"))));
    }

    void onlyArabicAndUrduAreRightToLeft_data() { addRowPerLanguage(); }
    void onlyArabicAndUrduAreRightToLeft() {
        QFETCH(QString, code);
        // Only ar and ur are expected to read right to left.
        const bool rtl = code == u"ar" || code == u"ur";
        QCOMPARE(lookupAppLocalizations(code)->textDirection(),
                 rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void supportedLocalesInLookupOrder() {
        // The supported codes must come out in the same order as allCodes.
        QCOMPARE(AppLocalizations::supportedLanguageCodes(), allCodes());
        const QList<QLocale> locales = AppLocalizations::supportedLocales();
        // There are 11 locales, and each one's normalized code must line up with allCodes position
        // by position and be accepted by the delegate.
        QCOMPARE(locales.size(), 11);
        for (qsizetype i = 0; i < locales.size(); ++i) {
            QCOMPARE(AppLocalizations::normalizedLanguageCode(locales[i]), allCodes()[i]);
            QVERIFY(AppLocalizations::delegate().isSupported(locales[i]));
        }
    }

    void delegateLoadsAtOnceAndNeverReloads() {
        const zoda::AppLocalizationsDelegate& delegate = AppLocalizations::delegate();
        // delegate() returns the same object on every call.
        QCOMPARE(&delegate, &AppLocalizations::delegate());
        // load accepts both a QLocale and a string, and de_AT gets the de table.
        QCOMPARE(delegate.load(QLocale(QStringLiteral("de_AT")))->settings(),
                 QStringLiteral("Einstellungen"));
        QCOMPARE(delegate.load(QStringLiteral("ja"))->localeName(), QStringLiteral("ja"));
        // load throws for an unsupported language, just as lookupAppLocalizations does.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, delegate.load(QStringLiteral("fi")));
        const zoda::AppLocalizationsDelegate other;
        // shouldReload is false against another instance and against itself.
        QVERIFY(!delegate.shouldReload(other));
        QVERIFY(!delegate.shouldReload(delegate));
    }

    // Screens find no texts where the frame has not put any in force.
    void noTextsWithoutScope() {
        QWidget root;
        QWidget child(&root);
        // Without a scope, of() finds nothing, and a null widget also gives nullptr.
        QCOMPARE(AppLocalizations::of(&child), nullptr);
        QCOMPARE(AppLocalizations::of(nullptr), nullptr);
        LocalizationsScope::attachTo(&root);
        // An attached scope whose locale was never set still provides no table.
        QCOMPARE(AppLocalizations::of(&child), nullptr);
    }

    void scopeServesEveryWidgetInside() {
        QWidget root;
        QWidget child(&root);
        QWidget grandchild(&child);
        LocalizationsScope* scope = LocalizationsScope::attachTo(&root);
        // Attaching to the same root a second time returns the scope that is already there.
        QCOMPARE(LocalizationsScope::attachTo(&root), scope);
        scope->setLocale(QLocale(QStringLiteral("de_AT")));
        // The table set on the root is found from a grandchild two levels down. It is the same
        // pointer the scope holds, and the widget's own QLocale becomes German.
        QVERIFY(AppLocalizations::of(&grandchild));
        QCOMPARE(AppLocalizations::of(&grandchild)->settings(), QStringLiteral("Einstellungen"));
        QCOMPARE(AppLocalizations::of(&root), scope->localizations());
        QCOMPARE(grandchild.locale().language(), QLocale::German);
    }

    // A change of language reaches every widget at once, flips the layout for Arabic, and
    // keeps the table a screen still holds alive.
    void switchingLanguageRetranslatesEveryWidget() {
        QWidget root;
        QWidget child(&root);
        QWidget grandchild(&child);
        LocalizationsScope* scope = LocalizationsScope::attachTo(&root);
        scope->setLocale(QLocale(QStringLiteral("en")));
        // This pointer is kept across the switch to Arabic. It must stay valid and still read
        // "Settings" afterwards.
        const AppLocalizations* english = AppLocalizations::of(&grandchild);
        QVERIFY(english);
        QCOMPARE(grandchild.layoutDirection(), Qt::LeftToRight);

        // At least one LocaleChange must reach the grandchild. The exact number is not fixed here.
        EventCounter localeChanges(&grandchild, QEvent::LocaleChange);
        QSignalSpy changed(scope, &LocalizationsScope::localizationsChanged);
        scope->setLocale(QLocale(QStringLiteral("ar")));
        // One setLocale to a new language emits localizationsChanged exactly once.
        QCOMPARE(changed.count(), 1);
        QVERIFY(localeChanges.count >= 1);
        QCOMPARE(AppLocalizations::of(&grandchild)->settings(), QStringLiteral("الإعدادات"));
        // The Arabic table keeps the English "New Privacy Tab", as givenTexts requires.
        QCOMPARE(AppLocalizations::of(&grandchild)->newPrivacyTab(),
                 QStringLiteral("New Privacy Tab"));
        // The right-to-left language flips the layout of widgets deep in the tree.
        QCOMPARE(grandchild.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(english->settings(), QStringLiteral("Settings"));

        scope->setLocale(QLocale(QStringLiteral("en_US")));
        // Switching back to en_US returns the very same English table, and the layout goes back to
        // left to right.
        QCOMPARE(AppLocalizations::of(&grandchild), english);
        QCOMPARE(grandchild.layoutDirection(), Qt::LeftToRight);
    }

    // Widgets answering the locale change already read the new language.
    void newTextsAreInForceWhenWidgetsHearOfTheChange() {
        QWidget root;
        QWidget child(&root);
        LocalizationsScope* scope = LocalizationsScope::attachTo(&root);
        scope->setLocale(QLocale(QStringLiteral("en")));

        // Reads the table while the LocaleChange event is being handled. Seeing the Urdu text
        // proves the scope had already installed the new table before the event reached the child.
        class Listener : public QObject {
        public:
            QWidget* widget = nullptr;
            QString seen;

        protected:
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::LocaleChange && AppLocalizations::of(widget))
                    seen = AppLocalizations::of(widget)->settings();
                // Returns false so the child still gets the event.
                return false;
            }
        } listener;
        listener.widget = &child;
        child.installEventFilter(&listener);
        scope->setLocale(QLocale(QStringLiteral("ur")));
        QCOMPARE(listener.seen, QStringLiteral("سیٹنگز"));
    }

    void sameLanguageKeepsItsTable() {
        QWidget root;
        LocalizationsScope* scope = LocalizationsScope::attachTo(&root);
        scope->setLocale(QLocale(QStringLiteral("de")));
        const AppLocalizations* german = scope->localizations();
        QSignalSpy changed(scope, &LocalizationsScope::localizationsChanged);
        // de_AT is the same language as de, so the table pointer stays the same and no signal
        // fires. The widget's locale still takes the new country.
        scope->setLocale(QLocale(QStringLiteral("de_AT")));
        QCOMPARE(scope->localizations(), german);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(root.locale().territory(), QLocale::Austria);
    }

    void unsupportedLocaleLeavesNoTexts() {
        QWidget root;
        QWidget child(&root);
        LocalizationsScope* scope = LocalizationsScope::attachTo(&root);
        scope->setLocale(QLocale(QStringLiteral("ja")));
        QSignalSpy changed(scope, &LocalizationsScope::localizationsChanged);
        // Going from ja to an unsupported language emits the signal once, leaves no table in
        // force, and lets no exception escape setLocale.
        scope->setLocale(QLocale(QStringLiteral("fi")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(AppLocalizations::of(&child), nullptr);
    }

    void nearestScopeWins() {
        QWidget root;
        QWidget outerChild(&root);
        QWidget inner(&root);
        QWidget innerChild(&inner);
        LocalizationsScope::attachTo(&root)->setLocale(QLocale(QStringLiteral("fr")));
        // The inner scope wins for its own descendants, while outerChild, a sibling of inner,
        // still sees the root's fr table.
        LocalizationsScope::attachTo(&inner)->setLocale(QLocale(QStringLiteral("ru")));
        QCOMPARE(AppLocalizations::of(&outerChild)->localeName(), QStringLiteral("fr"));
        QCOMPARE(AppLocalizations::of(&innerChild)->localeName(), QStringLiteral("ru"));
    }
};

ZODA_TEST_MAIN(LocalizationsTest)
#include "tst_localizations.moc"
