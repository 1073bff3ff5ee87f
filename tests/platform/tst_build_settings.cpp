/*
 * Tests named settings lookup. A value comes from the build unless an environment variable of the
 * same name is set, secret settings are flagged and masked in printable form, and unknown names
 * give an empty value.
 */
#include <QtTest>

#include "settings/build_settings.h"
#include "tests/support/test_environment.h"

// Settings come from the build and yield to an environment variable of the same name.
class BuildSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void compiledValueIsUsed() {
        // Clears any inherited variable so that only the compiled value can answer.
        qunsetenv("ZODA_SEARCH_URL");
        QCOMPARE(zoda::settings::value("ZODA_SEARCH_URL").isEmpty(), false);
    }
    void environmentOverrides() {
        qputenv("ZODA_SEARCH_URL", "http://127.0.0.1:1234");
        QCOMPARE(zoda::settings::value("ZODA_SEARCH_URL"), QStringLiteral("http://127.0.0.1:1234"));
        // Restores the unset state so the other tests see the compiled value.
        qunsetenv("ZODA_SEARCH_URL");
    }
    void secretsAreMaskedForLogs() {
        qputenv("ZODA_GROQ_API_KEY", "gsk_secret");
        QVERIFY(zoda::settings::isSecret("ZODA_GROQ_API_KEY"));
        // The printable form must not contain any part of the raw value.
        QVERIFY(!zoda::settings::printable("ZODA_GROQ_API_KEY").contains(QStringLiteral("secret")));
        QVERIFY(!zoda::settings::isSecret("ZODA_SEARCH_URL"));
    }
    void unknownNameIsEmpty() { QVERIFY(zoda::settings::value("ZODA_NO_SUCH_SETTING").isEmpty()); }
};

ZODA_TEST_MAIN(BuildSettingsTest)
#include "tst_build_settings.moc"
