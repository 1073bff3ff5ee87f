/*
 * Exercises ExtensionParserService end to end: each test writes package bytes into a temporary
 * folder, installs them through parseExtensionFile, and checks the returned model, the files
 * unpacked under the extensions folder, and the exact error text when a package is refused. The
 * same archive is wrapped as CRX2, CRX3 or a bare ZIP to show the format is found from the bytes
 * and the file name. Other slots cover path containment, unpacked-size and entry-count limits,
 * which manifest picks the root, reload, delete and message-table lookup. All slots share one
 * parser and one package folder, and init() wipes the extensions folder before every row so ids
 * and file lists never carry over.
 */
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "app/models/chrome_extension_model.h"
#include "app/platform/paths.h"
#include "app/services/extension_parser_service.h"
#include "app/utils/string_hash.h"
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using test::PackageEntry;
using Files = QMap<QString, QByteArray>;

namespace {

// Compact output keeps the manifest bytes free of indentation and line breaks, exactly as they are
// packed into the archive.
QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The description is a placeholder whose key "appDesc" differs in case from the table key
// "appdesc", and "missing.js" and the 16 and 48 icons have no file in fullArchive, so the tests
// can check how case-folded lookups and absent files are handled.
QJsonObject manifestOf(const QString& name) {
    return QJsonObject{
        {"manifest_version", 3},
        {"name", name},
        {"version", "2.1"},
        {"description", "__MSG_appDesc__"},
        {"content_scripts", QJsonArray{QJsonObject{{"matches", QJsonArray{"*://*/*"}},
                                                   {"js", QJsonArray{"content.js", "missing.js"}},
                                                   {"css", QJsonArray{"styles/look.css"}}}}},
        {"action", QJsonObject{{"default_popup", "popup.html"}}},
        {"icons",
         QJsonObject{{"16", "icons/16.png"}, {"128", "icons/128.png"}, {"48", "icons/48.png"}}},
    };
}

// A complete package: content script, style, popup, icons and an English message table.
QByteArray fullArchive(const QString& name = QStringLiteral("__MSG_appName__")) {
    // The default name is a message placeholder, so both the id and the displayed name depend on
    // how it is resolved.
    return test::zipArchive({
        {"manifest.json", json(manifestOf(name))},
        {"content.js", "document.body.dataset.zoda = 'ran';"},
        {"styles/look.css", "body { color: rgb(1, 2, 3); }"},
        {"popup.html", "<html><body>popup</body></html>"},
        {"icons/128.png", "png"},
        {"_locales/en/messages.json",
         R"({"appName": {"message": "Page Painter"}, "appdesc": {"message": "Paints pages"}})"},
    });
}

// Every file under root that is not inside the extensions folder.
QStringList filesOutsideExtensions(const QString& root) {
    // The walk takes hidden and system files in every sub-folder, so nothing written outside the
    // extensions folder can be missed.
    QStringList found;
    const QString extensions = ExtensionParserService::_extensionsDir();
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Appending the slash keeps a sibling folder whose name merely begins with the same text
        // counted as outside.
        if (!file.startsWith(extensions + u'/')) found << file;
    }
    return found;
}

QString folderOf(const QString& id) {
    // The expected install folder for an id; tests compare localPath against it and create or
    // probe folders by id through it.
    return ExtensionParserService::_extensionsDir() + u'/' + id;
}

}  // namespace

// parser_ and packages_ live for the whole run, so every slot installs into the same extensions
// folder and the same source-package folder.
class TstExtensionParser : public QObject {
    Q_OBJECT

    ExtensionParserService parser_;
    // Holds the source package files, apart from the extensions folder; QTemporaryDir deletes it
    // with the object.
    QTemporaryDir packages_;

    // The file name is passed through unchanged because the parser may use its extension, so rows
    // vary it.
    ExtensionParseResult install(const QByteArray& bytes, const QString& fileName) {
        return test::await(
            parser_.parseExtensionFile(test::writeFile(packages_.filePath(fileName), bytes)));
    }

private slots:
    // Qt calls init() before every test function and every data row; without this wipe,
    // listInstalledExtensionIds and the kept-file checks would see earlier installs.
    void init() { QDir(ExtensionParserService::_extensionsDir()).removeRecursively(); }

    // One archive in five wrappings and names; the two rows without a usable file type prove the
    // format is detected from the content.
    void installsEachPackageForm_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        const QByteArray archive = fullArchive();
        QTest::newRow("crx2") << test::crx2(archive) << "painter.crx";
        QTest::newRow("crx3") << test::crx3(archive) << "painter.crx";
        QTest::newRow("zip") << archive << "painter.zip";
        QTest::newRow("crx3 in capitals") << test::crx3(archive) << "PAINTER.CRX";
        QTest::newRow("crx without a file type") << test::crx2(archive) << "painter";
        QTest::newRow("zip without a file type") << archive << "painter.bin";
    }
    void installsEachPackageForm() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        const ExtensionParseResult result = install(bytes, fileName);
        // On failure the parser's own error is printed, or an empty string when none is set.
        QVERIFY2(result.success, qPrintable(result.error.value_or(QString())));
        const ChromeExtensionModel& model = *result.extension;
        // The id comes from the placeholder as written, the name from the message table.
        QCOMPARE(model.id,
                 QStringLiteral("msgappname") + stringHashHex(QStringLiteral("msgappname")));
        QCOMPARE(model.name, QStringLiteral("Page Painter"));
        // "__MSG_appDesc__" finds the table key "appdesc", so keys are matched without regard to
        // case.
        QCOMPARE(model.description, QStringLiteral("Paints pages"));
        QCOMPARE(model.version, QStringLiteral("2.1"));
        QCOMPARE(model.manifestVersion, 3);
        QCOMPARE(model.localPath, folderOf(model.id));
        QCOMPARE(model.action->defaultPopup, QStringLiteral("popup.html"));
        // Of the three listed icons only the 128 entry has a file in the archive.
        QCOMPARE(model.bestIconPath(), QStringLiteral("icons/128.png"));
        // "missing.js" is listed by the manifest but absent, and is left out rather than failing
        // the install.
        QCOMPARE(model.jsContents.keys(), QStringList{"content.js"});
        QCOMPARE(model.jsContents.value("content.js"),
                 QStringLiteral("document.body.dataset.zoda = 'ran';"));
        QCOMPARE(model.cssContents.value("styles/look.css"),
                 QStringLiteral("body { color: rgb(1, 2, 3); }"));
        // Non-script files such as the popup and the message table are unpacked to disk, not only
        // read into the model.
        QVERIFY(QFileInfo::exists(model.getResourcePath("popup.html")));
        QVERIFY(QFileInfo::exists(model.getResourcePath("_locales/en/messages.json")));

        // A reload rebuilds the model from the installed folder alone and must match the install
        // in name and scripts.
        const ExtensionParseResult reloaded = test::await(parser_.reloadExtension(model.id));
        QVERIFY(reloaded.success);
        QCOMPARE(reloaded.extension->name, model.name);
        QCOMPARE(reloaded.extension->jsContents, model.jsContents);
        // Exactly one id is listed only because init() cleared every earlier install.
        QCOMPARE(test::await(parser_.listInstalledExtensionIds()), QStringList{model.id});
    }

    // The error column is a prefix, matched with startsWith, so messages may carry more detail
    // after it.
    void refusesMalformedPackages_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("error");
        const QByteArray archive = fullArchive();
        // Overwriting the four-byte magic leaves a CRX3 header in front of the archive that no
        // longer reads as CRX.
        QByteArray badMagic = test::crx3(archive);
        badMagic.replace(0, 4, "Xx24");
        // The .crx name alone sends the bytes to the CRX reader, which rejects them as an unknown
        // version instead of trying ZIP.
        QTest::newRow("plain zip named .crx") << archive << "a.crx"
                                              << "Unknown CRX version";
        // Only versions 2 and 3 are accepted.
        QTest::newRow("version 4") << QByteArray("Cr24" + test::le32(4) + archive) << "a.crx"
                                   << "Unknown CRX version";
        // Magic plus three bytes is too short to hold a four-byte version, and is reported the
        // same way as an unknown one.
        QTest::newRow("7 bytes") << QByteArray("Cr24\x02\0\0", 7) << "a.crx"
                                 << "Unknown CRX version";
        // Twelve bytes hold magic, version and only one of the two CRX2 length fields.
        QTest::newRow("crx2 of 12 bytes")
            << QByteArray("Cr24" + test::le32(2) + test::le32(0)) << "a.crx"
            << "Invalid CRX2 file";
        // Eight bytes end before the CRX3 header-length field.
        QTest::newRow("crx3 of 8 bytes") << QByteArray("Cr24" + test::le32(3)) << "a.crx"
                                         << "Invalid CRX3 file";
        // Each length is 0xFFFFFFF0, so either alone runs far past the file, and their sum,
        // 0x1FFFFFFE0, does not fit in 32 bits.
        QTest::newRow("crx2 lengths past the end")
            << QByteArray("Cr24" + test::le32(2) + test::le32(0xFFFFFFF0u) +
                          test::le32(0xFFFFFFF0u) + archive)
            << "a.crx"
            << "Invalid CRX file structure";
        // The header length is one byte more than what follows it, the smallest value that must be
        // refused.
        QTest::newRow("crx3 header past the end")
            << QByteArray("Cr24" + test::le32(3) + test::le32(archive.size() + 1) + archive)
            << "a.crx"
            << "Invalid CRX file structure";
        // With an unknown file type the bytes fall through to ZIP parsing, which fails on the
        // leftover CRX header.
        QTest::newRow("bad magic, no file type")
            << badMagic << "a.pkg"
            << "Failed to parse ZIP: Could not decode the archive: Not a zip archive";
        // Cutting the archive in half drops the directory at its end.
        QTest::newRow("truncated archive")
            << archive.left(archive.size() / 2) << "a.zip"
            << "Failed to parse ZIP: Could not decode the archive: Not a zip archive";
        // Only the prefix is pinned here; what follows for empty input is left open.
        QTest::newRow("empty file") << QByteArray() << "a.zip"
                                    << "Failed to parse ZIP: ";
        // Only the end-of-directory record: a valid archive of no files.
        QTest::newRow("archive without entries")
            << QByteArray("PK\x05\x06" + QByteArray(18, '\0')) << "a.zip"
            << "No manifest.json found in extension";
        // A package with files but no manifest anywhere is refused.
        QTest::newRow("no manifest") << test::zipArchive({{"content.js", "1"}}) << "a.zip"
                                     << "No manifest.json found in extension";
        // The message continues with the JSON parser's own detail, which is not pinned.
        QTest::newRow("manifest not JSON")
            << test::zipArchive({{"manifest.json", "{name:"}}) << "a.zip"
            << "Failed to parse ZIP: FormatException: manifest.json: ";
        // Valid JSON that is a list rather than an object is refused.
        QTest::newRow("manifest a list")
            << test::zipArchive({{"manifest.json", "[1]"}}) << "a.zip"
            << "Failed to parse ZIP: manifest.json is not a JSON object";
        // An absent name and a null name give the same validation error.
        QTest::newRow("no name") << test::zipArchive(
                                        {{"manifest.json", R"({"manifest_version": 3})"}})
                                 << "a.zip"
                                 << "Invalid manifest: missing name";
        QTest::newRow("null name")
            << test::zipArchive({{"manifest.json", R"({"name": null, "manifest_version": 3})"}})
            << "a.zip"
            << "Invalid manifest: missing name";
        // Installing needs manifest_version; reloadFailures shows a reload does not.
        QTest::newRow("no manifest_version")
            << test::zipArchive({{"manifest.json", R"({"name": "A"})"}}) << "a.zip"
            << "Invalid manifest: missing manifest_version";
        // A field of the wrong type fails as a parse error naming the field, before the manifest
        // checks run.
        QTest::newRow("name a number")
            << test::zipArchive({{"manifest.json", R"({"name": 5, "manifest_version": 3})"}})
            << "a.zip"
            << "Failed to parse ZIP: \"name\" is not a text";
        QTest::newRow("matches not a list")
            << test::zipArchive(
                   {{"manifest.json",
                     R"({"name": "A", "manifest_version": 3, "content_scripts": [{"matches": "x"}]})"}})
            << "a.zip"
            << "Failed to parse ZIP: \"matches\" is not a list of text";
        // The text "3" is not taken as the integer 3.
        QTest::newRow("manifest_version text")
            << test::zipArchive({{"manifest.json", R"({"name": "A", "manifest_version": "3"})"}})
            << "a.zip"
            << "Failed to parse ZIP: \"manifest_version\" is not an integer";
        // A script that is not valid UTF-8 fails the whole install, not just that script.
        QTest::newRow("script not UTF-8")
            << test::zipArchive(
                   {{"manifest.json",
                     R"({"name": "A", "manifest_version": 3, "content_scripts": [{"js": ["a.js"]}]})"},
                    {"a.js", "\xff\xfe"}})
            << "a.zip"
            << "Failed to parse ZIP: FileSystemException: Failed to decode data using encoding "
               "'utf-8'";
    }
    // A refused package yields no model at all, and the assertion prints the actual error when the
    // prefix does not match.
    void refusesMalformedPackages() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QFETCH(QString, error);
        const ExtensionParseResult result = install(bytes, fileName);
        QVERIFY(!result.success);
        QVERIFY(!result.extension);
        QVERIFY2(result.error->startsWith(error), qPrintable(*result.error));
    }

    // A manifest path that begins with "/" names a file from the extension's root, as Chrome
    // reads it; one that leaves the folder after that is still refused.
    void rootedPathsAreReadFromTheRoot_data() {
        // "read" says whether the script at that path should end up in jsContents.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("read");
        QTest::newRow("rooted") << "/js/a.js" << true;
        QTest::newRow("relative") << "js/a.js" << true;
        QTest::newRow("rooted, climbs out") << "/../secret.js" << false;
        QTest::newRow("rooted, climbs out below") << "/js/../../secret.js" << false;
        // A double slash is refused rather than collapsed to a single rooted path.
        QTest::newRow("two slashes") << "//js/a.js" << false;
        // A lone slash names the root folder itself, not a file.
        QTest::newRow("only a slash") << "/" << false;
    }
    void rootedPathsAreReadFromTheRoot() {
        QFETCH(QString, path);
        QFETCH(bool, read);
        // Beside the extension's folder, where a climbing path would land.
        test::writeFile(ExtensionParserService::_extensionsDir() + "/secret.js", "stolen()");
        // The style and icon also use rooted paths, so every row checks that "/css/look.css" and
        // "/img/i.png" resolve from the root too.
        const QJsonObject manifest{
            {"name", "Rooted"},
            {"manifest_version", 2},
            {"content_scripts", QJsonArray{QJsonObject{{"matches", QJsonArray{"<all_urls>"}},
                                                       {"js", QJsonArray{path}},
                                                       {"css", QJsonArray{"/css/look.css"}}}}},
            {"icons", QJsonObject{{"16", "/img/i.png"}}}};
        // Inside the archive the files are stored without the leading slash.
        const ExtensionParseResult result =
            install(test::zipArchive({{"manifest.json", json(manifest)},
                                      {"js/a.js", "a()"},
                                      {"css/look.css", "p {}"},
                                      {"img/i.png", "png"}}),
                    "rooted.zip");
        // A refused script path is skipped, so the install still succeeds on every row.
        QVERIFY2(result.success, qPrintable(result.error.value_or(QString())));
        const ChromeExtensionModel& model = *result.extension;
        // Keys keep the path as the manifest writes it, e.g. "/js/a.js" rather than "js/a.js".
        QCOMPARE(model.jsContents.keys(), read ? QStringList{path} : QStringList{});
        if (read) QCOMPARE(model.jsContents.value(path), QStringLiteral("a()"));
        QCOMPARE(model.cssContents.value("/css/look.css"), QStringLiteral("p {}"));
        // The rooted icon path must resolve to the canonical location of the real file inside the
        // install folder.
        QCOMPARE(model.resolveInside(*model.bestIconPath()),
                 QFileInfo(model.localPath + "/img/i.png").canonicalFilePath());
        // A reload applies the same path rules, so refused scripts stay out after it too.
        QCOMPARE(test::await(parser_.reloadExtension(model.id)).extension->jsContents,
                 model.jsContents);
    }

    // The file does not exist, so the failure comes before any format detection, under its own
    // prefix.
    void unreadableFileFails() {
        const ExtensionParseResult result =
            test::await(parser_.parseExtensionFile(packages_.filePath("none.crx")));
        QVERIFY(result.error->startsWith("Failed to parse extension: "));
    }

    // Nothing a package names can land or be read outside its own folder.
    void hostileEntriesStayInside_data() {
        // "refused" is the entry name expected in the skip message on stderr.
        QTest::addColumn<QList<PackageEntry>>("entries");
        QTest::addColumn<QString>("refused");
        // The script list climbs three levels out, and the style names a system path.
        const QByteArray manifest = R"({"name": "Hostile", "manifest_version": 3,
            "content_scripts": [{"matches": ["<all_urls>"], "js": ["ok.js", "../../../secret.js"],
                                 "css": ["/etc/hostname"]}]})";
        // A legitimate script shows that the rest of the package still installs.
        const PackageEntry ok{"ok.js", "1;"};
        QTest::newRow("dot-dot") << QList<PackageEntry>{{"manifest.json", manifest},
                                                        {"../../escape.js", "x"},
                                                        ok}
                                 << "../../escape.js";
        QTest::newRow("dot-dot inside a folder")
            << QList<PackageEntry>{{"manifest.json", manifest}, {"a/../../escape.js", "x"}, ok}
            << "a/../../escape.js";
        // Backslashes count as separators, so this climbs just as "../.." does.
        QTest::newRow("backslash dot-dot")
            << QList<PackageEntry>{{"manifest.json", manifest}, {"..\\..\\escape.js", "x"}, ok}
            << "..\\..\\escape.js";
        QTest::newRow("absolute") << QList<PackageEntry>{{"manifest.json", manifest},
                                                         {"/tmp/escape.js", "x"},
                                                         ok}
                                  << "/tmp/escape.js";
        // A drive-letter path is treated as absolute.
        QTest::newRow("drive") << QList<PackageEntry>{{"manifest.json", manifest},
                                                      {"C:/escape.js", "x"},
                                                      ok}
                               << "C:/escape.js";
        // The third field marks the entry as a symlink; it points two levels up and a later entry
        // tries to write through it.
        QTest::newRow("symlink, then a file through it")
            << QList<PackageEntry>{{"manifest.json", manifest},
                                   {"link", "../..", true},
                                   {"link/escape.js", "x"},
                                   ok}
            << "link";
    }
    void hostileEntriesStayInside() {
        QFETCH(QList<PackageEntry>, entries);
        QFETCH(QString, refused);
        // Every file under HOME outside the extensions folder is listed before and after the
        // install; any stray write changes the list.
        const QString home = qEnvironmentVariable("HOME");
        // A file beside the extensions folder that the manifest's "js" climbs to.
        test::writeFile(paths::documentsDirectory() + "/secret.js", "stolen()");
        const QStringList before = filesOutsideExtensions(home);
        // Only the install's stderr is captured; it is restored before the assertions, which read
        // the captured text.
        test::StderrCapture capture;
        const ExtensionParseResult result = install(test::zipArchive(entries), "hostile.zip");
        capture.restore();
        QVERIFY2(result.success, qPrintable(result.error.value_or(QString())));
        QCOMPARE(filesOutsideExtensions(home), before);
        // Skip lines have the form "[ExtensionParser] Skipping: <entry> - <reason>"; only the part
        // up to the dash is checked.
        QVERIFY2(capture.contains("[ExtensionParser] Skipping: " + refused + " - "),
                 qPrintable(capture.text()));
        // The rest installed; the climbing script path and the absolute style path were not read.
        QCOMPARE(result.extension->jsContents.keys(), QStringList{"ok.js"});
        // Read from the extension root, "/etc/hostname" names a file the package does not hold, so
        // no style is loaded.
        QVERIFY(result.extension->cssContents.isEmpty());
        // The link entry is not recreated as a symlink in the install folder.
        QVERIFY(!QFileInfo(result.extension->localPath + "/link").isSymLink());
    }

    // Four entries of 256 << 20 = 268,435,456 bytes each make 1 GiB, four times the limit named in
    // the error.
    void bombsAreRefusedBeforeTheDiskFills_data() {
        QTest::addColumn<QList<PackageEntry>>("entries");
        QTest::addColumn<QString>("error");
        const QByteArray manifest = R"({"name": "Bomb", "manifest_version": 3})";
        QList<PackageEntry> gigabyte{{"manifest.json", manifest}};
        for (int i = 0; i < 4; ++i)
            gigabyte << PackageEntry{QStringLiteral("zeros%1.bin").arg(i), {}, false, 256 << 20};
        QTest::newRow("1 GB unpacked")
            << gigabyte << "Extension package refused: it would unpack to more than 256 MB";
        // The manifest plus kMaxEntries files makes kMaxEntries + 1 entries, so the manifest
        // counts toward the limit.
        QList<PackageEntry> many{{"manifest.json", manifest}};
        for (int i = 0; i < ExtensionParserService::kMaxEntries; ++i)
            many << PackageEntry{QStringLiteral("f%1").arg(i), "x"};
        QTest::newRow("10001 entries")
            << many << "Extension package refused: it holds more than 10000 files";
    }
    // A small package with the same name is installed first, so the refused one maps to the same
    // id and folder.
    void bombsAreRefusedBeforeTheDiskFills() {
        QFETCH(QList<PackageEntry>, entries);
        QFETCH(QString, error);
        // An earlier install of the same id stays as it was.
        QVERIFY(install(test::zipArchive(
                            {{"manifest.json", R"({"name": "Bomb", "manifest_version": 3})"},
                             {"kept.txt", "kept"}}),
                        "bomb.zip")
                    .success);
        // The id depends only on the manifest name, so both installs target this folder.
        const QString id = ChromeExtensionModel::generateExtensionId("Bomb");
        const ExtensionParseResult result = install(test::zipArchive(entries), "bomb.zip");
        // The full message is compared here, not a prefix.
        QCOMPARE(result.error, error);
        QVERIFY(QFileInfo::exists(folderOf(id) + "/kept.txt"));
        // No file from the refused package reached the folder, so the limits are checked before
        // anything is written or the old install removed.
        QCOMPARE(QDir(folderOf(id)).entryList(QDir::Files),
                 (QStringList{"kept.txt", "manifest.json"}));
    }

    // The sub-folder holding the only manifest becomes the extension's root.
    void manifestInASubFolderRootsTheExtension() {
        // Paths in a nested manifest are read relative to its own folder, so "c.js" means
        // "ext/c.js".
        const QByteArray manifest = R"({"name": "Nested", "manifest_version": 2,
            "content_scripts": [{"matches": ["<all_urls>"], "js": ["c.js"]}]})";
        test::StderrCapture capture;
        const ExtensionParseResult result =
            install(test::zipArchive({{"README.txt", "outside"},
                                      {"ext/manifest.json", manifest},
                                      {"ext/c.js", "nested()"}}),
                    "nested.zip");
        capture.restore();
        QVERIFY(result.success);
        QCOMPARE(result.extension->jsContents.value("c.js"), QStringLiteral("nested()"));
        QVERIFY(QFileInfo::exists(result.extension->localPath + "/manifest.json"));
        // Files outside the manifest's folder are skipped and logged, not copied.
        QVERIFY(!QFileInfo::exists(result.extension->localPath + "/README.txt"));
        QVERIFY(capture.contains(
            "[ExtensionParser] Skipping: README.txt - outside the folder of manifest.json"));
        // A reload finds the manifest at the root of the install folder.
        QVERIFY(test::await(parser_.reloadExtension(result.extension->id)).success);
    }

    // The archive lists the nested manifest first, yet the top-level one is chosen and the nested
    // one is kept as an ordinary file.
    void rootManifestWinsWhateverTheOrder() {
        const ExtensionParseResult result = install(
            test::zipArchive({{"sub/manifest.json", R"({"name": "Sub", "manifest_version": 3})"},
                              {"manifest.json", R"({"name": "Root", "manifest_version": 3})"}}),
            "two.zip");
        QCOMPARE(result.extension->name, QStringLiteral("Root"));
        QVERIFY(QFileInfo::exists(result.extension->localPath + "/sub/manifest.json"));
    }

    // Both installs share an id, so the second must clear files the first left.
    void reinstallReplacesEveryFile() {
        const QByteArray manifest = R"({"name": "Again", "manifest_version": 3})";
        const auto first =
            install(test::zipArchive({{"manifest.json", manifest}, {"old.js", "1"}}), "a.zip");
        const auto second = install(
            test::zipArchive({{"manifest.json", manifest}, {"new.js", "2"}, {"empty.txt", ""}}),
            "a.zip");
        QCOMPARE(first.extension->id, second.extension->id);
        QVERIFY(!QFileInfo::exists(second.extension->localPath + "/old.js"));
        QVERIFY(QFileInfo::exists(second.extension->localPath + "/new.js"));
        // A zero-byte file is not written.
        QVERIFY(!QFileInfo::exists(second.extension->localPath + "/empty.txt"));
    }

    // Reload and delete are driven through hand-made folders, with no package installed.
    void reloadFailures() {
        // No folder for the id at all.
        QCOMPARE(test::await(parser_.reloadExtension("nothing")).error,
                 QStringLiteral("Extension not found"));
        // A folder with no manifest gives a different error.
        QDir().mkpath(folderOf("bare"));
        QCOMPARE(test::await(parser_.reloadExtension("bare")).error,
                 QStringLiteral("Manifest not found"));
        // A manifest that is a JSON list fails under the reload prefix.
        test::writeFile(folderOf("bare") + "/manifest.json", "[]");
        QVERIFY(
            test::await(parser_.reloadExtension("bare")).error->startsWith("Failed to reload: "));
        // A reload does not need "manifest_version".
        test::writeFile(folderOf("bare") + "/manifest.json", R"({"name": "Bare"})");
        // Without manifest_version a reload takes 2.
        QCOMPARE(test::await(parser_.reloadExtension("bare")).extension->manifestVersion, 2);
        QVERIFY(test::await(parser_.deleteExtension("bare")));
        QVERIFY(!QFileInfo::exists(folderOf("bare")));
        // Deleting an id that is already gone still reports success.
        QVERIFY(test::await(parser_.deleteExtension("bare")));
        // An id that climbs out of the extensions folder is refused, and the folder above it
        // survives.
        QVERIFY(!test::await(parser_.deleteExtension("../..")));
        QVERIFY(QFileInfo::exists(paths::documentsDirectory()));
    }

    // Each row gives a folder layout, the text to resolve and the expected result.
    void resolvesMessages_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Table keys are lower-case or mixed, so the rows probe case-insensitive matching.
        const QByteArray table = R"({"appname": {"message": "Lower"}, "Other": {"message": "O"}})";
        QTest::newRow("no placeholder") << Files{} << "Plain"
                                        << "Plain";
        // With no _locales folder a placeholder becomes "Extension": "__MSG_x__ tool" gives
        // "Extension tool".
        QTest::newRow("no _locales") << Files{} << "__MSG_x__ tool"
                                     << "Extension tool";
        QTest::newRow("mixed case key, lower-case table")
            << Files{{"_locales/en/messages.json", table}} << "__MSG_AppName__"
            << "Lower";
        // An unknown key leaves the placeholder as written.
        QTest::newRow("key missing stays")
            << Files{{"_locales/en/messages.json", table}} << "__MSG_none__"
            << "__MSG_none__";
        // The broken "en" table is passed over for "en_GB"; text around the placeholder stays, so
        // "__MSG_Other__!" gives "O!".
        QTest::newRow("en_GB when en is broken")
            << Files{{"_locales/en/messages.json", "{"}, {"_locales/en_GB/messages.json", table}}
            << "__MSG_Other__!"
            << "O!";
        // With no English table at all, any other locale is used.
        QTest::newRow("any other locale")
            << Files{{"_locales/fr/messages.json", R"({"k": {"message": "Bonjour"}})"}}
            << "__MSG_k__"
            << "Bonjour";
    }
    // Message files are written straight into a fresh folder and the resolver is called on it,
    // with no install step.
    void resolvesMessages() {
        QFETCH(Files, files);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (auto it = files.begin(); it != files.end(); ++it) {
            // Parent folders such as "_locales/en" must exist before the file can be written.
            QDir().mkpath(QFileInfo(folder.filePath(it.key())).path());
            test::writeFile(folder.filePath(it.key()), it.value());
        }
        QCOMPARE(test::await(parser_._resolveI18nMessage(text, folder.path())), expected);
    }
};

ZODA_TEST_MAIN(TstExtensionParser)
#include "tst_extension_parser.moc"
