/*
 * Checks how extension records are built from a browser-extension manifest. It covers the text
 * hash behind generated ids, how a name becomes an id prefix, the defaults and precedence rules
 * fromManifest applies, the JsonTypeError thrown for wrongly typed fields, and the JSON, copy and
 * text forms of a loaded model. Each data-driven slot reads its rows from the matching *_data
 * table.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "app/models/chrome_extension_model.h"
#include "app/models/json_type_error.h"
#include "app/utils/string_hash.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

// Malformed text gives an empty object rather than an error, because QJsonDocument::fromJson
// returns a null document whose object() is empty.
QJsonObject parse(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

}  // namespace

class TstChromeExtensionModel : public QObject {
    Q_OBJECT

private slots:
    void hashCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("hash");
        // The empty string hashes to 1, not 0, and emptyNameGivesIdOne below relies on that value.
        QTest::newRow("empty") << "" << 1u;
        // Worked by hand from the one-at-a-time steps, then masked to 30 bits.
        QTest::newRow("a") << "a" << (0xCA2E9442u & 0x3FFFFFFFu);
    }
    void hashCode() {
        QFETCH(QString, text);
        QFETCH(quint32, hash);
        QCOMPARE(stringHashCode(text), hash);
    }

    void ids_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        // Lowercasing and dropping the blank and the "!" turn "My Tool!" into "mytool".
        QTest::newRow("case, blanks and punctuation") << "My Tool!"
                                                      << "mytool";
        // The readable prefix stops at 16 characters even though all 30 letters survive filtering.
        QTest::newRow("thirty letters") << "abcdefghijklmnopqrstuvwxyzabcd"
                                        << "abcdefghijklmnop";
        QTest::newRow("nothing left") << "¡¿ ?"
                                      << "";
    }
    void ids() {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        // s repeats the id's filter: lowercase, then keep only ASCII letters and digits. It is not
        // cut to 16, so the hash part covers every kept character while the prefix is truncated.
        QString s;
        for (QChar c : name.toLower())
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += c;
        QCOMPARE(ChromeExtensionModel::generateExtensionId(name), prefix + stringHashHex(s));
        // Upper case and a trailing blank and dot are removed by the filter, so they cannot change
        // the id.
        QCOMPARE(ChromeExtensionModel::generateExtensionId(name.toUpper() + " ."),
                 ChromeExtensionModel::generateExtensionId(name));
    }

    void emptyNameGivesIdOne() {
        // "***" keeps no characters, so the prefix is empty and the id is only the hash text of
        // the empty string, which the hashCode table puts at 1.
        QCOMPARE(ChromeExtensionModel::generateExtensionId("***"), QStringLiteral("1"));
    }

    void manifestDefaultsAndChoices() {
        const auto model = ChromeExtensionModel::fromManifest(
            parse(R"({"name": "A", "browser_action": {"default_popup": "b.html"},
                      "page_action": {"default_popup": "p.html"}, "options_ui": {"page": "o.html"},
                      "icons": {"16": "a.png", "128": "c.png", "48": "b.png"},
                      "background": {"scripts": []}})"),
            "/x", "id");
        // A manifest with no version gets "1.0.0", and a missing manifest_version counts as 2.
        QCOMPARE(model.version, QStringLiteral("1.0.0"));
        QCOMPARE(model.manifestVersion, 2);
        QVERIFY(model.contentScripts.isEmpty());
        // Without an "action" key, browser_action is chosen over page_action.
        QCOMPARE(model.action->defaultPopup, QStringLiteral("b.html"));
        QCOMPARE(model.optionsPage, QStringLiteral("o.html"));
        // The icon with the largest numeric size key wins, whatever order the keys appear in.
        QCOMPARE(model.bestIconPath(), QStringLiteral("c.png"));
        // An empty scripts list does not count as a background.
        QVERIFY(!model.hasBackground());
        QVERIFY(model.isEnabled);

        const auto withAction = ChromeExtensionModel::fromManifest(
            parse(
                R"({"action": {"default_popup": "a.html", "default_icon": {"16": "s.png", "32": "l.png"}},
                      "browser_action": {"default_popup": "b.html"}, "icons": {"large": "w.png"},
                      "background": {"service_worker": "sw.js"}})"),
            "/x", "id");
        // A manifest with no name gets the placeholder name.
        QCOMPARE(withAction.name, QStringLiteral("Unknown Extension"));
        // "action" takes precedence over browser_action, and its default_icon map gives the
        // largest size, "32".
        QCOMPARE(withAction.action->defaultPopup, QStringLiteral("a.html"));
        QCOMPARE(withAction.action->defaultIcon, QStringLiteral("l.png"));
        // A size key that is not a number leaves no best icon at all.
        QCOMPARE(withAction.bestIconPath(), std::nullopt);
        // A service_worker entry alone is enough for hasBackground.
        QVERIFY(withAction.hasBackground());
    }

    void wrongTypesFail_data() {
        QTest::addColumn<QByteArray>("manifest");
        QTest::newRow("permissions") << QByteArray(R"({"permissions": [1]})");
        QTest::newRow("content script entry") << QByteArray(R"({"content_scripts": ["x"]})");
        // A number where a boolean is expected is rejected, not converted.
        QTest::newRow("all_frames") << QByteArray(R"({"content_scripts": [{"all_frames": 1}]})");
        QTest::newRow("icons") << QByteArray(R"({"icons": []})");
        QTest::newRow("version") << QByteArray(R"({"version": 1})");
        // A fractional manifest_version is rejected rather than truncated to 2.
        QTest::newRow("manifest_version fraction") << QByteArray(R"({"manifest_version": 2.5})");
    }
    void wrongTypesFail() {
        QFETCH(QByteArray, manifest);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 ChromeExtensionModel::fromManifest(parse(manifest), "/x", "id"));
    }

    void serialisesInOrderAndCopiesKeepTexts() {
        auto model = ChromeExtensionModel::fromManifest(
            parse(
                R"({"name": "A", "content_scripts": [{"matches": ["<all_urls>"], "js": ["a.js"]}]})"),
            "/x", "id");
        // jsContents maps a script path from the manifest to that script's text.
        model.jsContents.insert("a.js", "1");
        const QJsonObject json = model.toJson();
        QCOMPARE(json.value("is_enabled").toBool(), true);
        // A content script with no run_at is written with "document_idle".
        QCOMPARE(
            json.value("content_scripts").toArray().at(0).toObject().value("run_at").toString(),
            QStringLiteral("document_idle"));
        // With no background in the manifest, toJson leaves the key out entirely.
        QVERIFY(!json.contains("background"));
        // copyWith(false) changes the enabled flag but carries over the loaded script texts and
        // the install time.
        const auto copy = model.copyWith(false);
        QVERIFY(!copy.isEnabled);
        QCOMPARE(copy.jsContents, model.jsContents);
        QCOMPARE(copy.installedAt, model.installedAt);
        // The text form is the model's id, then its name, then "v" and the version. The version
        // here is the "1.0.0" default.
        QCOMPARE(copy.toString(), QStringLiteral("ChromeExtension(id: A v1.0.0)"));
    }
};

ZODA_TEST_MAIN(TstChromeExtensionModel)
#include "tst_chrome_extension_model.moc"
