/*
 * Tests LocaleProvider against the shared preferences store. initialize reads the stored language
 * and first-launch flag once, while setLocale and completeFirstLaunch write to the store and
 * notify only after a write succeeds. supportedLocales is checked as a fixed list of eleven
 * languages. init empties the store before each test function, store plants values, and the local
 * run drives a coroutine and returns any exception, so a test can check failures. BrokenStore
 * makes writes fail by putting a directory at the store's file path, and it undoes this when it is
 * destroyed.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <exception>

#include "app/l10n/app_localizations.h"
#include "app/platform/shared_preferences.h"
#include "app/providers/locale_provider.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using zoda::LocaleProvider;
using zoda::SharedPreferences;

namespace {

SharedPreferences* prefs() {
    // Blocks on the store's getInstance through QCoro::waitFor.
    return QCoro::waitFor(SharedPreferences::getInstance());
}

// Runs task to its end; what it threw, or nothing.
std::exception_ptr run(QCoro::Task<> task) {
    // Held through shared_ptr, so the wrapper coroutine keeps the state alive through its own
    // copy.
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    // The coroutine lambda has no captures and takes the task and state by value, so both live in
    // its frame and not in the temporary lambda.
    [](QCoro::Task<> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    }(std::move(task), state);
    // Returns once the wrapper has marked the task done.
    zoda::test::waitUntil([&] { return state->done; });
    // A null exception_ptr tests false, so QVERIFY(!run(...)) asserts that nothing was thrown.
    return state->error;
}

void store(const QString& key, const QVariant& value) {
    // An invalid QVariant writes nothing, so a data row can leave the key absent.
    if (!value.isValid()) return;
    switch (value.typeId()) {
        case QMetaType::Bool:
            QVERIFY(QCoro::waitFor(prefs()->setBool(key, value.toBool())));
            break;
        case QMetaType::Int:
            QVERIFY(QCoro::waitFor(prefs()->setInt(key, value.toInt())));
            break;
        // Anything other than bool or int is stored as text: the row with QVariant("true") stores
        // a string, while QVariant(5) goes to setInt.
        default:
            QVERIFY(QCoro::waitFor(prefs()->setString(key, value.toString())));
            break;
    }
}

QString codeOf(const QLocale& locale) {
    return zoda::AppLocalizations::normalizedLanguageCode(locale);
}

// Makes every write of the preferences store fail: a folder stands where the file goes.
class BrokenStore {
public:
    BrokenStore() : path_(prefs()->filePath()) {
        // The file is removed and a directory is created at the same path, so every later write to
        // the file fails.
        QFile::remove(path_);
        QDir().mkpath(path_);
    }
    ~BrokenStore() {
        // The directory is removed and the store rereads its path, so later checks see what
        // actually reached disk.
        QDir(path_).removeRecursively();
        QCoro::waitFor(prefs()->reload());
    }

private:
    QString path_;
};

}  // namespace

// The interface language and the first-launch flag, as the preferences store keeps them.
class LocaleProviderTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(QCoro::waitFor(prefs()->clear())); }

    void initializeReadsThePreferences_data() {
        QTest::addColumn<QVariant>("storedLocale");
        QTest::addColumn<QVariant>("storedFlag");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("firstLaunch");
        // With nothing stored, the language is English and it counts as a first launch.
        QTest::newRow("empty store") << QVariant() << QVariant() << "en" << true;
        QTest::newRow("japanese") << QVariant("ja") << QVariant() << "ja" << true;
        QTest::newRow("launch completed") << QVariant() << QVariant(true) << "en" << false;
        QTest::newRow("both") << QVariant("de") << QVariant(true) << "de" << false;
        // Only a stored bool true ends the first launch; false or a text leaves it pending.
        QTest::newRow("flag stored false") << QVariant() << QVariant(false) << "en" << true;
        QTest::newRow("flag not a bool") << QVariant() << QVariant("true") << "en" << true;
        // The country is dropped and the code is lower-cased, so pt_BR gives pt and AR gives ar.
        QTest::newRow("with a country") << QVariant("pt_BR") << QVariant() << "pt" << true;
        QTest::newRow("upper case") << QVariant("AR") << QVariant() << "ar" << true;
        // Not one of the offered languages, or not a text: English stays.
        QTest::newRow("unknown code") << QVariant("xx") << QVariant() << "en" << true;
        QTest::newRow("other language") << QVariant("it") << QVariant() << "en" << true;
        QTest::newRow("empty text") << QVariant("") << QVariant() << "en" << true;
        QTest::newRow("not a text") << QVariant(5) << QVariant() << "en" << true;
    }
    void initializeReadsThePreferences() {
        QFETCH(QVariant, storedLocale);
        QFETCH(QVariant, storedFlag);
        QFETCH(QString, code);
        QFETCH(bool, firstLaunch);
        store(LocaleProvider::localeKey, storedLocale);
        store(LocaleProvider::firstLaunchKey, storedFlag);

        LocaleProvider provider;
        QCOMPARE(provider.isInitialized(), false);
        // Before initialize, the provider already reports English and is not initialized.
        QCOMPARE(codeOf(provider.locale()), QStringLiteral("en"));
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        QVERIFY(!run(provider.initialize()));
        // One notification after the read, whatever was stored.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.isInitialized(), true);
        QCOMPARE(codeOf(provider.locale()), code);
        QCOMPARE(provider.isFirstLaunch(), firstLaunch);
        QCOMPARE(provider.currentLocaleInfo().languageCode(), code);
    }

    // Only the first call reads; later ones neither read again nor notify.
    void initializeRunsOnce() {
        LocaleProvider provider;
        QVERIFY(!run(provider.initialize()));
        // Stored only after the first read, so the second initialize must not pick it up.
        store(LocaleProvider::localeKey, QStringLiteral("fr"));
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        QVERIFY(!run(provider.initialize()));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(codeOf(provider.locale()), QStringLiteral("en"));
    }

    void setLocaleWithTheCurrentLocaleDoesNothing_data() {
        QTest::addColumn<QString>("stored");
        // An empty row stores nothing, so the provider runs on its English default.
        QTest::newRow("default english") << "";
        QTest::newRow("stored japanese") << "ja";
    }
    void setLocaleWithTheCurrentLocaleDoesNothing() {
        QFETCH(QString, stored);
        if (!stored.isEmpty()) store(LocaleProvider::localeKey, stored);
        LocaleProvider provider;
        QVERIFY(!run(provider.initialize()));
        // Snapshot of the store file's bytes, or empty if it cannot be opened.
        const QString before = QString::fromUtf8([] {
            QFile f(prefs()->filePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
        QSignalSpy changed(&provider, &LocaleProvider::changed);

        QVERIFY(!run(provider.setLocale(provider.locale())));
        QCOMPARE(changed.count(), 0);
        // Setting the current locale neither creates the key nor rewrites the file.
        QCOMPARE(prefs()->containsKey(LocaleProvider::localeKey), !stored.isEmpty());
        QFile f(prefs()->filePath());
        const QString after =
            f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        QCOMPARE(after, before);
    }

    // The language code alone is stored, after the deprecated codes are rewritten; the listeners
    // hear of it once the store has it.
    void setLocaleStoresTheLanguageCode_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");
        QTest::newRow("german") << "de"
                                << "de";
        // The region is not stored, only the language.
        QTest::newRow("german in austria") << "de_AT"
                                           << "de";
        QTest::newRow("brazilian portuguese") << "pt_BR"
                                              << "pt";
        QTest::newRow("arabic") << "ar"
                                << "ar";
        // The deprecated code is rewritten before it is stored.
        QTest::newRow("old hebrew code") << "iw"
                                         << "he";
    }
    void setLocaleStoresTheLanguageCode() {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        LocaleProvider provider;
        QVERIFY(!run(provider.initialize()));
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        // In one thread this handler runs during the emit, so the check proves the value was
        // written before listeners heard of it.
        connect(&provider, &LocaleProvider::changed, this, [&] {
            // Notified only after the store has the value.
            QCOMPARE(prefs()->getString(LocaleProvider::localeKey).value_or(QString()), stored);
        });
        QVERIFY(!run(provider.setLocale(QLocale(locale))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.locale(), QLocale(locale));

        // As the next start reads it.
        QCoro::waitFor(prefs()->reload());
        QCOMPARE(prefs()->getString(LocaleProvider::localeKey), std::optional<QString>(stored));
    }

    // A store that fails leaves the new value in memory, skips the notification and reaches
    // the caller.
    void failedStoresReachTheCaller() {
        LocaleProvider provider;
        QVERIFY(!run(provider.initialize()));
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        {
            BrokenStore broken;
            std::exception_ptr error = run(provider.setLocale(QLocale(QStringLiteral("fr"))));
            QVERIFY(error);
            // The failed write does not roll back the new locale in memory.
            QCOMPARE(codeOf(provider.locale()), QStringLiteral("fr"));

            error = run(provider.completeFirstLaunch());
            QVERIFY(error);
            QCOMPARE(provider.isFirstLaunch(), false);
            // Neither failed write sends a notification.
            QCOMPARE(changed.count(), 0);
        }
        // After the directory is gone and the store has reread its file, the flag was never
        // written.
        QVERIFY(!prefs()->containsKey(LocaleProvider::firstLaunchKey));
    }

    void completeFirstLaunchStoresTrueAndNotifies() {
        LocaleProvider provider;
        QVERIFY(!run(provider.initialize()));
        QVERIFY(provider.isFirstLaunch());
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        QVERIFY(!run(provider.completeFirstLaunch()));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider.isFirstLaunch(), false);
        QCOMPARE(prefs()->getBool(LocaleProvider::firstLaunchKey), std::optional<bool>(true));
        // Completing the first launch touches only its own key.
        QVERIFY(!prefs()->containsKey(LocaleProvider::localeKey));

        // The next start is no first launch.
        LocaleProvider next;
        QVERIFY(!run(next.initialize()));
        QCOMPARE(next.isFirstLaunch(), false);
    }

    void supportedLocalesAreTheElevenInOrder() {
        const auto& list = LocaleProvider::supportedLocales();
        QStringList codes;
        for (const auto& info : list) codes << info.languageCode();
        QCOMPARE(codes,
                 QStringList({"en", "zh", "ja", "de", "es", "ar", "hi", "pt", "fr", "ru", "ur"}));
        // The same object comes back on every call, not a fresh list.
        QCOMPARE(&LocaleProvider::supportedLocales(), &list);
        // Each one has its texts.
        for (const QString& code : codes) QVERIFY(zoda::lookupAppLocalizations(code));
    }

    void supportedLocalesNameEachLanguage_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("flag");
        QTest::newRow("english") << 0 << "English"
                                 << "English"
                                 << "🇺🇸";
        QTest::newRow("chinese") << 1 << "Chinese"
                                 << "中文"
                                 << "🇨🇳";
        QTest::newRow("arabic") << 5 << "Arabic"
                                << "العربية"
                                << "🇸🇦";
        QTest::newRow("hindi") << 6 << "Hindi"
                               << "हिन्दी"
                               << "🇮🇳";
        QTest::newRow("urdu") << 10 << "Urdu"
                              << "اردو"
                              << "🇵🇰";
    }
    void supportedLocalesNameEachLanguage() {
        QFETCH(int, index);
        QFETCH(QString, english);
        QFETCH(QString, native);
        QFETCH(QString, flag);
        // Indexes follow the order checked in supportedLocalesAreTheElevenInOrder.
        const auto& info = LocaleProvider::supportedLocales().at(index);
        QCOMPARE(info.englishName, english);
        QCOMPARE(info.nativeName, native);
        QCOMPARE(info.flag, flag);
    }

    void currentLocaleInfoFollowsTheLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("english");
        QTest::newRow("japanese") << "ja"
                                  << "Japanese";
        QTest::newRow("german in austria") << "de_AT"
                                           << "German";
        QTest::newRow("not offered") << "it"
                                     << "English";
    }
    void currentLocaleInfoFollowsTheLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, english);
        LocaleProvider provider;
        // setLocale works without initialize; a language that is not offered falls back to the
        // English entry.
        QVERIFY(!run(provider.setLocale(QLocale(locale))));
        QCOMPARE(provider.currentLocaleInfo().englishName, english);
    }
};

ZODA_TEST_MAIN(LocaleProviderTest)
#include "tst_locale_provider.moc"
