/*
 * Tests ApiService's catalogue calls, getExtensions and getScript, against a local HTTP server
 * whose origin is stored in ZODA_CATALOGUE_URL before any service is made. Routes are cleared
 * before each test; each test then installs canned replies, builds a fresh ApiService and awaits
 * its tasks. Failures surface as ApiException, and failureOf turns them into the message text that
 * is compared. The cases cover the conversion of record fields, how bodies are decoded by charset,
 * the messages for status codes and malformed JSON, a closed port, and the ten-second timeout on
 * replies that never come.
 */
#include <QtTest>

#include "app/services/api_service.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_environment.h"

// Lets HttpResponse be a column type in QTest data tables, as failures_data uses it.
Q_DECLARE_METATYPE(zoda::test::HttpResponse)

using namespace zoda;
using test::HttpResponse;

namespace {

// The type defaults to application/json; bodiesAreReadByTheirCharset passes other types to test
// decoding.
HttpResponse jsonReply(const QByteArray& body, const QByteArray& type = "application/json") {
    return HttpResponse::text(body, type);
}

// Returns the ApiException message, or "(no failure)" when the task completes, so a missing
// failure shows up as a text mismatch in QCOMPARE; exceptions of other types are not caught here.
QString failureOf(QCoro::Task<QList<ExtensionModel>> task) {
    try {
        test::await(std::move(task));
    } catch (const ApiException& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// Same as above, for the task type that getScript returns.
QString failureOf(QCoro::Task<ExtensionModel> task) {
    try {
        test::await(std::move(task));
    } catch (const ApiException& error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

}  // namespace

class TstCatalogue : public QObject {
    Q_OBJECT

    test::LocalHttpServer server_;

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        // Set only once the server listens, so the origin includes the port it was given;
        // noNetwork changes this value and puts it back.
        qputenv("ZODA_CATALOGUE_URL", server_.origin().toUtf8());
    }
    // Each test starts with no routes, so a reply left by an earlier test cannot answer.
    void init() { server_.clearRoutes(); }

    void listsInTheServicesOrder() {
        // The first record gives id and downloads as strings and is_enabled as 1. The second gives
        // id as a number, downloads as "many" and is_enabled as the text "1". The checks show that
        // numeric strings convert, "many" becomes 0, and the text "1" does not count as enabled.
        server_.route("/api/get_extensions.php", jsonReply(R"json({"success": true, "extensions": [
                          {"id": "42", "name": "Dark", "category": "appearance", "downloads": "1200",
                           "is_enabled": 1, "created_at": "2024-01-02T03:04:05"},
                          {"id": 7, "name": "Caf\u00e9", "script": "s()", "downloads": "many", "is_enabled": "1"}]})json"));
        ApiService api;
        const QList<ExtensionModel> list = test::await(api.getExtensions());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).id, 42);
        QCOMPARE(list.at(0).downloads, 1200);
        QVERIFY(list.at(0).isEnabled);
        // The category "appearance" maps to this icon.
        QCOMPARE(list.at(0).categoryIcon(), QStringLiteral("\U0001F3A8"));
        QCOMPARE(list.at(1).name, QStringLiteral("Café"));
        // With only "script" present, jsCode takes its value.
        QCOMPARE(list.at(1).jsCode, QStringLiteral("s()"));
        QCOMPARE(list.at(1).downloads, 0);
        QVERIFY(!list.at(1).isEnabled);
        // Checks the exact request target of the list call, with no query string.
        QCOMPARE(server_.requests().last().target, QByteArray("/api/get_extensions.php"));
    }

    void fetchesOneScript() {
        // The route includes the query, so only a request for id 42 matches; when js_code and
        // script are both set, js_code wins.
        server_.route(
            "/api/get_script.php?id=42",
            jsonReply(
                R"json({"success": true, "extension": {"id": 42, "name": "A", "js_code": "a()", "script": "b()"}})json"));
        ApiService api;
        const ExtensionModel model = test::await(api.getScript(42));
        QCOMPARE(model.jsCode, QStringLiteral("a()"));
    }

    void bodiesAreReadByTheirCharset_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        // The same record, with é encoded once as its UTF-8 bytes and once as its Latin-1 byte.
        const QByteArray utf8 =
            "{\"success\": true, \"extensions\": [{\"id\": 1, \"name\": \"Caf\xc3\xa9\"}]}";
        const QByteArray latin1 =
            "{\"success\": true, \"extensions\": [{\"id\": 1, \"name\": \"Caf\xe9\"}]}";
        QTest::newRow("json is UTF-8") << QByteArray("application/json") << utf8 << "Café";
        QTest::newRow("named charset") << QByteArray("text/plain; charset=utf-8") << utf8 << "Café";
        // A text/plain body with no charset is decoded as Latin-1, so each of the two UTF-8 bytes
        // of é becomes a character of its own.
        QTest::newRow("other type is Latin-1") << QByteArray("text/plain") << utf8 << "CafÃ©";
        QTest::newRow("latin-1 named")
            << QByteArray("application/json; charset=iso-8859-1") << latin1 << "Café";
        // An unrecognised charset name falls back to Latin-1, so the Latin-1 body still reads
        // correctly.
        QTest::newRow("unknown charset is Latin-1")
            << QByteArray("application/json; charset=x-none") << latin1 << "Café";
    }
    void bodiesAreReadByTheirCharset() {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        server_.route("/api/get_extensions.php", jsonReply(body, type));
        ApiService api;
        QCOMPARE(test::await(api.getExtensions()).at(0).name, name);
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<HttpResponse>("reply");
        QTest::addColumn<QString>("listMessage");
        QTest::addColumn<QString>("scriptMessage");
        // The two expected messages differ by call: a 404 is a plain server error for the list but
        // "Extension not found" for a script.
        QTest::newRow("404") << QByteArray() << HttpResponse::withStatus(404) << "Server error: 404"
                             << "Extension not found";
        QTest::newRow("500") << QByteArray() << HttpResponse::withStatus(500) << "Server error: 500"
                             << "Server error: 500";
        QTest::newRow("not JSON") << QByteArray() << jsonReply("<html>")
                                  << "Invalid response format"
                                  << "Invalid response format";
        QTest::newRow("not UTF-8")
            << QByteArray() << jsonReply("{\"a\": \"\xff\"}") << "Invalid response format"
            << "Invalid response format";
        // With success false, or later with success as text or with null containers, the list
        // reports "Invalid response format" while a script reports "Extension not found".
        QTest::newRow("success false")
            << QByteArray() << jsonReply(R"({"success": false})") << "Invalid response format"
            << "Extension not found";
        QTest::newRow("id not a number")
            << QByteArray()
            << jsonReply(
                   R"({"success": true, "extensions": [{"id": "abc"}], "extension": {"id": "abc"}})")
            << "Invalid response format"
            << "Invalid response format";
        // Containers that are present but of the wrong type give a message that names the key,
        // prefixed by the call that failed.
        QTest::newRow("wrong type")
            << QByteArray() << jsonReply(R"({"success": true, "extensions": {}, "extension": []})")
            << "Failed to fetch extensions: \"extensions\" is not a list"
            << "Failed to fetch script: \"extension\" is not an object";
        QTest::newRow("record not an object")
            << QByteArray()
            << jsonReply(R"({"success": true, "extensions": [{"id": 1}, 2], "extension": "x"})")
            << "Failed to fetch extensions: an extension record is not an object"
            << "Failed to fetch script: \"extension\" is not an object";
        // A number where name expects text gives a type-mismatch message that names the key.
        QTest::newRow("name a number")
            << QByteArray()
            << jsonReply(
                   R"({"success": true, "extensions": [{"id": 1, "name": 5}], "extension": {"id": 1, "name": 5}})")
            << "Failed to fetch extensions: type 'qlonglong' is not a subtype of type 'String?' "
               "(key \"name\")"
            << "Failed to fetch script: type 'qlonglong' is not a subtype of type 'String?' (key "
               "\"name\")";
        QTest::newRow("success is text")
            << QByteArray()
            << jsonReply(R"({"success": "true", "extensions": [], "extension": {"id": 1}})")
            << "Invalid response format"
            << "Extension not found";
        QTest::newRow("list and record null")
            << QByteArray()
            << jsonReply(R"({"success": true, "extensions": null, "extension": null})")
            << "Invalid response format"
            << "Extension not found";
    }
    void failures() {
        QFETCH(HttpResponse, reply);
        QFETCH(QString, listMessage);
        QFETCH(QString, scriptMessage);
        server_.route("/api/get_extensions.php", reply);
        // Both endpoints get the same reply, so each row checks how both calls handle it.
        server_.route("/api/get_script.php", reply);
        ApiService api;
        QCOMPARE(failureOf(api.getExtensions()), listMessage);
        QCOMPARE(failureOf(api.getScript(3)), scriptMessage);
    }

    void noNetwork() {
        // A server that listened and then closed leaves a port where nothing answers, so the
        // connection is refused.
        test::LocalHttpServer closed;
        QVERIFY(closed.listen());
        const QByteArray origin = closed.origin().toUtf8();
        closed.close();
        qputenv("ZODA_CATALOGUE_URL", origin);
        ApiService api;
        QCOMPARE(failureOf(api.getExtensions()), QStringLiteral("No internet connection"));
        QCOMPARE(failureOf(api.getScript(1)), QStringLiteral("No internet connection"));
        // Restores the shared server's origin for the tests that follow.
        qputenv("ZODA_CATALOGUE_URL", server_.origin().toUtf8());
    }

    // The service takes its full 10 seconds here, for both requests at once.
    void timesOutAfterTenSeconds() {
        // held() leaves the request unanswered until release is called.
        server_.route("/api/get_extensions.php", HttpResponse::held());
        server_.route("/api/get_script.php", HttpResponse::held());
        ApiService api;
        QElapsedTimer elapsed;
        elapsed.start();
        // QCoro tasks start running when they are created, so both requests are in flight before
        // the first await.
        QCoro::Task<QList<ExtensionModel>> list = api.getExtensions();
        QCoro::Task<ExtensionModel> script = api.getScript(5);
        const QString listMessage = failureOf(std::move(list));
        const QString scriptMessage = failureOf(std::move(script));
        QCOMPARE(listMessage,
                 QStringLiteral(
                     "Failed to fetch extensions: TimeoutException: no answer within 10 seconds"));
        QCOMPARE(scriptMessage,
                 QStringLiteral(
                     "Failed to fetch script: TimeoutException: no answer within 10 seconds"));
        // Not before its time: the timer is precise.
        QVERIFY(elapsed.elapsed() >= ApiService::kTimeoutMs - 50);
        // Answers the held requests so that nothing is left pending on the shared server.
        server_.release(HttpResponse::withStatus(200));
    }
};

// Supplies main and compiles the moc output for the class defined in this file.
ZODA_TEST_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
