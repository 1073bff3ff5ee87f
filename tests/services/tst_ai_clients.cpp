/*
 * Tests the Groq, Pollinations and Bytez clients against a local HTTP server that environment
 * variables make all three use. Data-driven rows feed each client a status, content type and body,
 * or a held or refused connection, and compare the outcome, the text and the number of requests.
 * Other tests check the exact requests sent, Pollinations' 402 fallback and image URL, Bytez's
 * one-at-a-time queue and its retries, dropped connections, oversized replies, missing keys and
 * log contents. init resets the server, the keys and short time-outs before every test; a test
 * that needs other settings changes the variables before calling a client.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include "app/services/ai_http.h"
#include "app/services/ai_model_type.h"
#include "app/services/bytez_service.h"
#include "app/services/groq_service.h"
#include "app/services/pollinations_service.h"
#include "tests/support/await.h"
#include "tests/support/closing_server.h"
#include "tests/support/local_http_server.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpRequest;
using test::HttpResponse;

namespace {

// 56 bytes, "gsk_" followed by 52 'G's. Both keys are distinct strings, so they can be recognised
// in Authorization headers and searched for in logs.
const QByteArray kGroqKey = "gsk_" + QByteArray(52, 'G');
const QByteArray kBytezKey = QByteArray("0123456789abcdef0123456789abcdef");

// How a case's server answers.
enum class Answer { reply, hold, refuse };

// Builds a JSON response with the given status.
HttpResponse json(int status, const QByteArray& body) {
    return HttpResponse::text(body, "application/json", status);
}

// A body that is not a JSON object gives an empty object, so the lookups on it return empty
// values.
QJsonObject bodyOf(const HttpRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// A port that refuses connections: bound once, then closed.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

class AiClientsTest : public QObject {
    Q_OBJECT

private:
    // Made anew in init, so routes and request counts start empty in every test.
    std::unique_ptr<test::LocalHttpServer> server_;

    // One origin for all three clients: Groq and Pollinations both post to
    // /openai/v1/chat/completions on it, and Bytez posts to its /models/v2/... paths.
    void pointAt(const QString& origin) {
        qputenv("ZODA_GROQ_BASE_URL", origin.toUtf8());
        qputenv("ZODA_POLLINATIONS_TEXT_URL", origin.toUtf8());
        qputenv("ZODA_BYTEZ_BASE_URL", origin.toUtf8());
    }
    // For refuse, no route is set and all three clients are repointed at a closed port, so that
    // request never reaches server_.
    void serve(const QByteArray& path, Answer answer, const HttpResponse& response) {
        if (answer == Answer::refuse) {
            pointAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        } else {
            server_->route(path, answer == Answer::hold ? HttpResponse::held() : response);
        }
    }

    // One question to the named client; its failure text.
    static QString failureOf(const QString& service) {
        if (service == u"groq"_qs)
            return test::await(GroqService::instance().chat(u"q"_qs, QString(), 0.7, 10))
                .message.value_or(QString());
        if (service == u"pollinations"_qs)
            return test::await(PollinationsService::instance().generateText(
                                   PollinationsTextModel::openai, u"q"_qs))
                .error.value_or(QString());
        return test::await(BytezService::instance().textToText(AiModelType::qwen3, u"q"_qs))
            .error.value_or(QString());
    }

private slots:
    // Time-outs of 400 ms make the held rows fail quickly. A 20 ms Bytez retry wait keeps the
    // three-attempt rows short.
    void init() {
        server_ = std::make_unique<test::LocalHttpServer>();
        QVERIFY(server_->listen());
        pointAt(server_->origin());
        qputenv("ZODA_GROQ_API_KEY", kGroqKey);
        qputenv("ZODA_BYTEZ_API_KEY", kBytezKey);
        qputenv("ZODA_GROQ_TIMEOUT_MS", "400");
        qputenv("ZODA_POLLINATIONS_TIMEOUT_MS", "400");
        qputenv("ZODA_BYTEZ_TIMEOUT_MS", "400");
        qputenv("ZODA_BYTEZ_RETRY_WAIT_MS", "20");
    }
    void cleanup() { server_.reset(); }

    // --- Groq ---

    void groqOutcomes_data() {
        // The Answer value is carried as int and cast back with Answer(answer).
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        const auto reply = int(Answer::reply);
        // Success returns the content unchanged; Markdown such as "**there**" is not stripped.
        QTest::newRow("200 with a text")
            << reply << 200 << QByteArray("application/json")
            << QByteArray(
                   R"({"choices":[{"message":{"role":"assistant","content":"Hello **there**"}}]})")
            << true << "Hello **there**";
        // A missing choices array, an empty one and an empty content string all give the same
        // failure text.
        QTest::newRow("200 without choices")
            << reply << 200 << QByteArray("application/json") << QByteArray(R"({"id":"x"})")
            << false << "Empty response from Groq";
        QTest::newRow("200 empty choices")
            << reply << 200 << QByteArray("application/json") << QByteArray(R"({"choices":[]})")
            << false << "Empty response from Groq";
        QTest::newRow("200 empty content")
            << reply << 200 << QByteArray("application/json")
            << QByteArray(R"({"choices":[{"message":{"content":""}}]})") << false
            << "Empty response from Groq";
        // A 200 whose body is not JSON fails with "Error: " followed by a detail; the check
        // compares only that prefix.
        QTest::newRow("200 not JSON") << reply << 200 << QByteArray("text/html")
                                      << QByteArray("<html>oops</html>") << false << "Error: ";
        // 401 gives a fixed text and ignores the body's message.
        QTest::newRow("401") << reply << 401 << QByteArray("application/json")
                             << QByteArray(R"({"error":{"message":"bad key"}})") << false
                             << "Invalid Groq API key";
        // A status with no fixed text of its own uses the body's error.message, as 500 does below.
        QTest::newRow("402 general rule")
            << reply << 402 << QByteArray("application/json")
            << QByteArray(R"({"error":{"message":"Payment required"}})") << false
            << "Payment required";
        // Without a JSON message, the failure text is "Server error: " followed by the status.
        QTest::newRow("403 HTML") << reply << 403 << QByteArray("text/html")
                                  << QByteArray("<h1>Forbidden</h1>") << false
                                  << "Server error: 403";
        QTest::newRow("429") << reply << 429 << QByteArray("application/json") << QByteArray("{}")
                             << false << "Rate limit exceeded - try again later";
        QTest::newRow("500 with message")
            << reply << 500 << QByteArray("application/json")
            << QByteArray(R"({"error":{"message":"model overloaded"}})") << false
            << "model overloaded";
        QTest::newRow("500 HTML") << reply << 500 << QByteArray("text/html")
                                  << QByteArray("<h1>down</h1>") << false << "Server error: 500";
        // The held request runs into the 400 ms time-out set in init.
        QTest::newRow("time-out") << int(Answer::hold) << 0 << QByteArray() << QByteArray() << false
                                  << "Request timed out - try again";
        QTest::newRow("refused") << int(Answer::refuse) << 0 << QByteArray() << QByteArray()
                                 << false << "Network error - check your connection";
    }
    void groqOutcomes() {
        QFETCH(int, answer);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, text);
        serve("/openai/v1/chat/completions", Answer(answer),
              HttpResponse::text(body, contentType, status));
        // Arguments: the user message, an empty system prompt, a temperature of 0.7 and at most 10
        // tokens.
        const GroqResponse r =
            test::await(GroqService::instance().chat(u"hi"_qs, QString(), 0.7, 10));
        QCOMPARE(r.isSuccess, success);
        if (success) {
            QCOMPARE(r.content.value_or(QString()), text);
            QVERIFY(!r.message);
        } else {
            // Failures are compared by prefix, so a text with a trailing detail, such as "Error:
            // ", still matches.
            QVERIFY(r.message->startsWith(text));
            QVERIFY(!r.content);
        }
        // Never retried.
        if (Answer(answer) == Answer::reply)
            QCOMPARE(server_->requestCount("/openai/v1/chat/completions"), 1);
    }

    // What goes out: the key as a bearer token, the model, the messages and the numbers, in order.
    void groqRequests() {
        // The four calls below all get this reply; requests[0] to [3] are then checked in call
        // order.
        server_->route("/openai/v1/chat/completions",
                       json(200, R"({"choices":[{"message":{"content":"ok"}}]})"));
        test::await(GroqService::instance().chat(u"only"_qs, QString(), 0.5, 7));
        test::await(GroqService::instance().generateResponse(u"Q"_qs, u"PAGE"_qs));
        test::await(GroqService::instance().generateResponse(u"Q2"_qs, u""_qs));
        test::await(
            GroqService::instance().summarizePage(QString(), u"T"_qs, u"https://x.test/"_qs));
        const QList<HttpRequest> requests = server_->requests();
        QCOMPARE(requests.size(), 4);
        const HttpRequest& first = requests[0];
        QCOMPARE(first.method, QByteArray("POST"));
        // Header names are looked up in lower case.
        QCOMPARE(first.header("authorization"), "Bearer " + kGroqKey);
        QCOMPARE(first.header("content-type"), QByteArray("application/json"));
        // Compared on the raw bytes, so both the key order (model, messages, temperature,
        // max_tokens) and the numbers written as 0.5 and 7 are fixed.
        QVERIFY(first.body.startsWith(R"({"model":"llama-3.3-70b-versatile","messages":[)"));
        QVERIFY(first.body.endsWith(R"(,"temperature":0.5,"max_tokens":7})"));
        // An empty system prompt: the user's message alone.
        QCOMPARE(bodyOf(first)[u"messages"_qs].toArray().size(), 1);

        // generateResponse adds kChatSystemPrompt as a system message and appends the page text
        // after a "---" line and a "Page Context" heading. It sends max_tokens 2048.
        const QJsonArray chat = bodyOf(requests[1])[u"messages"_qs].toArray();
        QCOMPARE(chat.size(), 2);
        QCOMPARE(chat[0][u"role"_qs].toString(), u"system"_qs);
        QCOMPARE(chat[0][u"content"_qs].toString(), GroqService::kChatSystemPrompt);
        QCOMPARE(chat[1][u"content"_qs].toString(), u"Q\n\n---\n**Page Context:**\nPAGE"_qs);
        QCOMPARE(bodyOf(requests[1])[u"max_tokens"_qs].toInt(), 2048);
        // With empty page text, the question goes alone, with no context marker.
        QCOMPARE(bodyOf(requests[2])[u"messages"_qs].toArray()[1][u"content"_qs].toString(),
                 u"Q2"_qs);

        // summarizePage's arguments are content, title and URL. It sends temperature 0.3 and
        // max_tokens 1024. With empty content, "**Content:**\n" is followed directly by the
        // "\n\nProvide a summary" part, which gives three line breaks in a row.
        const QJsonObject summary = bodyOf(requests[3]);
        QCOMPARE(summary[u"temperature"_qs].toDouble(), 0.3);
        QCOMPARE(summary[u"max_tokens"_qs].toInt(), 1024);
        const QString prompt = summary[u"messages"_qs].toArray()[1][u"content"_qs].toString();
        QVERIFY(prompt.startsWith(
            u"Please summarize this webpage:\n\n**Title:** T\n**URL:** https://x.test/\n\n**Content:**\n\n\nProvide a summary"_qs));
        QVERIFY(summary[u"messages"_qs].toArray()[0][u"content"_qs].toString().startsWith(
            u"You are a helpful AI assistant for a web browser called ZODA Browser. \n"_qs));
    }

    // --- Pollinations ---

    void pollinationsOutcomes_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        const auto reply = int(Answer::reply);
        const QByteArray j("application/json");
        // The rows show the order in which the reply is read: choices[0].message.content, then a
        // bare JSON string, a plain-text body, or the "text" or "response" member.
        QTest::newRow("200 choices")
            << reply << 200 << j << QByteArray(R"({"choices":[{"message":{"content":"Hi ü"}}]})")
            << true << u"Hi ü"_qs;
        QTest::newRow("200 bare string")
            << reply << 200 << j << QByteArray(R"("just text")") << true << "just text";
        QTest::newRow("200 plain text") << reply << 200 << QByteArray("text/plain")
                                        << QByteArray("plain answer") << true << "plain answer";
        // An empty choices array is not a failure here: the raw body itself comes back as the
        // text.
        QTest::newRow("200 empty choices: raw body")
            << reply << 200 << j << QByteArray(R"({"choices":[]})") << true << R"({"choices":[]})";
        QTest::newRow("200 message without content, text")
            << reply << 200 << j << QByteArray(R"({"choices":[{"message":{}}],"text":"from text"})")
            << true << "from text";
        QTest::newRow("200 response member")
            << reply << 200 << j << QByteArray(R"({"response":"r"})") << true << "r";
        // A JSON object with none of the known members, a JSON array and an empty body each fail
        // with the same text.
        QTest::newRow("200 no member") << reply << 200 << j << QByteArray(R"({"other":1})") << false
                                       << "Empty response from Pollinations";
        QTest::newRow("200 array") << reply << 200 << j << QByteArray("[1,2]") << false
                                   << "Empty response from Pollinations";
        QTest::newRow("200 empty body")
            << reply << 200 << j << QByteArray() << false << "Empty response from Pollinations";
        QTest::newRow("429") << reply << 429 << j << QByteArray("{}") << false
                             << "Rate limited - try again in a moment";
        // Statuses other than 429 and 402 give "Text generation failed: " followed by the status.
        QTest::newRow("500") << reply << 500 << j << QByteArray("{}") << false
                             << "Text generation failed: 500";
        // Unlike Groq, a time-out here is reported as "Text generation error: " with a detail
        // after it.
        QTest::newRow("time-out") << int(Answer::hold) << 0 << QByteArray() << QByteArray() << false
                                  << "Text generation error: ";
        QTest::newRow("refused") << int(Answer::refuse) << 0 << QByteArray() << QByteArray()
                                 << false << "Network error - check your connection";
    }
    void pollinationsOutcomes() {
        QFETCH(int, answer);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, text);
        serve("/openai/v1/chat/completions", Answer(answer),
              HttpResponse::text(body, contentType, status));
        // mistral is used for every row; model fallback is tested separately in pollinations402.
        const PollinationsResponse r = test::await(
            PollinationsService::instance().generateText(PollinationsTextModel::mistral, u"hi"_qs));
        QCOMPARE(r.isSuccess, success);
        if (success) {
            QCOMPARE(r.text.value_or(QString()), text);
        } else {
            QVERIFY2(r.error->startsWith(text), qPrintable(*r.error));
        }
    }

    // A 402 falls back to "openai" once; "openai" itself is not asked again.
    void pollinations402_data() {
        // second is the body returned to the "openai" model; when it is empty, "openai" also gets
        // a 402. requests is the expected number of requests.
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("result");
        QTest::newRow("bidara, then openai answers")
            << int(PollinationsTextModel::bidara)
            << QByteArray(R"({"choices":[{"message":{"content":"fallback"}}]})") << 2 << "fallback";
        QTest::newRow("bidara, then openai 402")
            << int(PollinationsTextModel::bidara) << QByteArray() << 2
            << "Model unavailable - try another model";
        QTest::newRow("openai") << int(PollinationsTextModel::openai) << QByteArray() << 1
                                << "Model unavailable - try another model";
    }
    void pollinations402() {
        QFETCH(int, model);
        QFETCH(QByteArray, second);
        QFETCH(int, requests);
        QFETCH(QString, result);
        // Answers 200 with second only when the request names "openai" and second is not empty;
        // every other request gets a 402.
        server_->route("/openai/v1/chat/completions", [&](const HttpRequest& request) {
            if (bodyOf(request)[u"model"_qs].toString() == u"openai"_qs && !second.isEmpty())
                return json(200, second);
            return json(402, R"({"error":"tier"})");
        });
        // The third argument asks for JSON mode, which shows in the request's response_format
        // checked below.
        const PollinationsResponse r = test::await(PollinationsService::instance().generateText(
            PollinationsTextModel(model), u"p"_qs, true));
        // From bidara, one 402 and one fallback request make 2. Starting from "openai" there is no
        // fallback, so 1.
        QCOMPARE(server_->requests().size(), requests);
        QCOMPARE(r.isSuccess ? *r.text : *r.error, result);
        // Whatever the row, the last request is the one that names "openai".
        QCOMPARE(bodyOf(server_->requests().last())[u"model"_qs].toString(), u"openai"_qs);
        // The retry keeps the JSON mode.
        QCOMPARE(bodyOf(server_->requests().last())[u"response_format"_qs]
                     .toObject()[u"type"_qs]
                     .toString(),
                 u"json_object"_qs);
    }

    void pollinationsRequest() {
        // A bare JSON string "ok" is the text, 2 characters long, as the last log line checks.
        server_->route("/openai/v1/chat/completions", json(200, R"("ok")"));
        test::StderrCapture log;
        // chatResponse takes the page context before the prompt, but the sent message puts the
        // prompt first and the context after a "Current Page Context" marker.
        test::await(PollinationsService::instance().chatResponse(PollinationsTextModel::openaifast,
                                                                 u"CTX"_qs, QString(100, u'x')));
        const HttpRequest request = server_->requests().value(0);
        // Byte checks fix the key order: messages first, then the model. Pollinations sends no
        // Authorization header.
        QVERIFY(request.body.startsWith(R"({"messages":[)"));
        QVERIFY(request.body.endsWith(R"(],"model":"openai-fast"})"));
        QVERIFY(request.header("authorization").isEmpty());
        const QJsonArray messages = bodyOf(request)[u"messages"_qs].toArray();
        QCOMPARE(messages[0][u"content"_qs].toString(), PollinationsService::kSystemPrompt);
        QCOMPARE(messages[1][u"content"_qs].toString(),
                 QString(100, u'x') + u"\n\n---\n**Current Page Context:**\nCTX"_qs);
        // The log names openaifast as "GPT-4.1 Nano", and shows the 100-character prompt followed
        // by "...".
        QVERIFY(log.contains(u"[Pollinations] Generating text with GPT-4.1 Nano..."_qs));
        QVERIFY(log.contains(u"[Pollinations] Prompt: "_qs + QString(100, u'x') + u"...\n"_qs));
        QVERIFY(log.contains(u"[Pollinations] Text response status: 200"_qs));
        QVERIFY(log.contains(u"[Pollinations] Text generated (2 chars)"_qs));
    }

    // The prompt is one URI component after a single "/": blanks, slashes and non-ASCII letters
    // escaped, the parameters in order.
    void pollinationsImageUrl() {
        // The image URL is built locally: server_ receives no request, as the final check
        // confirms.
        qputenv("ZODA_POLLINATIONS_IMAGE_URL", "https://img.test");
        const PollinationsResponse r = test::await(
            PollinationsService::instance().generateImage(u"a cat/dog on Ünïcode café (v2)!"_qs));
        QVERIFY(r.isSuccess);
        // Spaces become %20, "/" becomes %2F, and "Ü" becomes its UTF-8 bytes %C3%9C, while "(",
        // ")" and "!" stay. The model, size, nologo and enhance parameters follow in this fixed
        // order.
        QCOMPARE(
            *r.imageUrl,
            u"https://img.test/prompt/a%20cat%2Fdog%20on%20%C3%9Cn%C3%AFcode%20caf%C3%A9%20(v2)!"
            "?model=flux&width=1024&height=1024&nologo=true&enhance=true"_qs);
        // These marks are left as they are, as JavaScript's encodeURIComponent leaves them, while
        // "+", "&", "=", "#" and "?" are escaped.
        QCOMPARE(PollinationsService::encodeUriComponent(u"-_.!~*'()"_qs), u"-_.!~*'()"_qs);
        QCOMPARE(PollinationsService::encodeUriComponent(u"a+b&c=d#e?"_qs),
                 u"a%2Bb%26c%3Dd%23e%3F"_qs);
        QCOMPARE(server_->requests().size(), 0);
    }

    // --- Bytez ---

    void bytezOutcomes_data() {
        // attempts is the number of requests server_ should receive, including Bytez's own
        // retries.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("attempts");
        const auto reply = int(Answer::reply);
        // Success texts are read from output.content, a string output, the first generated_text of
        // an array, or choices[0].message.content. When none matches, the raw body is returned.
        QTest::newRow("200 output content")
            << reply << 200 << QByteArray(R"({"output":{"content":"c"}})") << true << "c" << 1;
        QTest::newRow("200 output string")
            << reply << 200 << QByteArray(R"({"output":"s"})") << true << "s" << 1;
        QTest::newRow("200 array generated_text")
            << reply << 200 << QByteArray(R"([{"generated_text":"g1"},{"generated_text":"g2"}])")
            << true << "g1" << 1;
        QTest::newRow("200 choices")
            << reply << 200 << QByteArray(R"({"choices":[{"message":{"content":"m"}}]})") << true
            << "m" << 1;
        QTest::newRow("200 no member: raw body")
            << reply << 200 << QByteArray(R"({"x":1})") << true << R"({"x":1})" << 1;
        // The word "concurrency" in a successful body does not trigger a retry.
        QTest::newRow("200 with concurrency: at once")
            << reply << 200 << QByteArray(R"({"text":"concurrency fine"})") << true
            << "concurrency fine" << 1;
        // Unlike Pollinations, a body that is not JSON fails, even with status 200.
        QTest::newRow("200 not JSON")
            << reply << 200 << QByteArray("<html>") << false << "Error: " << 1;
        // 401 and 403 give the same fixed text and are not retried.
        QTest::newRow("401") << reply << 401 << QByteArray("{}") << false
                             << "API authentication failed. Check API key." << 1;
        QTest::newRow("403") << reply << 403 << QByteArray("{}") << false
                             << "API authentication failed. Check API key." << 1;
        QTest::newRow("500 error member")
            << reply << 500 << QByteArray(R"({"error":"bad input"})") << false << "bad input" << 1;
        QTest::newRow("500 message member")
            << reply << 500 << QByteArray(R"({"message":"m"})") << false << "m" << 1;
        QTest::newRow("500 HTML") << reply << 500 << QByteArray("<h1>x</h1>") << false
                                  << "Server error: 500" << 1;
        // A 503 is retried only when its body mentions concurrency; otherwise it fails on the
        // first attempt with the status.
        QTest::newRow("503 without concurrency: at once")
            << reply << 503 << QByteArray(R"({"x":1})") << false << "Server error: 503" << 1;
        // After three attempts, both the concurrency 503 and the 429 end with the network-error
        // text, not a status text.
        QTest::newRow("503 concurrency: three attempts")
            << reply << 503 << QByteArray(R"({"error":"concurrency limit"})") << false
            << "Network error - check your connection" << 3;
        QTest::newRow("429: three attempts") << reply << 429 << QByteArray("{}") << false
                                             << "Network error - check your connection" << 3;
        QTest::newRow("time-out: not retried") << int(Answer::hold) << 0 << QByteArray() << false
                                               << "Request timed out - try again" << 1;
    }
    void bytezOutcomes() {
        QFETCH(int, answer);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, text);
        QFETCH(int, attempts);
        // The qwen3 model's path under the Bytez base URL.
        const QByteArray path = "/models/v2/Qwen/Qwen3-4B-Instruct-2507";
        serve(path, Answer(answer), json(status, body));
        const BytezResponse r =
            test::await(BytezService::instance().textToText(AiModelType::qwen3, u"q"_qs));
        QCOMPARE(r.isSuccess, success);
        QVERIFY2((success ? *r.text : *r.error).startsWith(text),
                 qPrintable(success ? *r.text : *r.error));
        QCOMPARE(server_->requestCount(path), attempts);
        // The busy flag is cleared after every outcome, including retries and failures.
        QVERIFY(!BytezService::instance().isBusy());
    }

    void bytezRefusedConnection() {
        // No server listens on this port, so the connection is refused; the check shows the busy
        // flag is cleared on this path too.
        pointAt(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        const BytezResponse r =
            test::await(BytezService::instance().textToText(AiModelType::qwen3, u"q"_qs));
        QCOMPARE(*r.error, u"Network error - check your connection"_qs);
        QVERIFY(!BytezService::instance().isBusy());
    }

    void bytezRequests() {
        // qwen3 is sent as chat messages with the Qwen system prompt. openjourney is sent as a
        // text body with fixed max_length and temperature, compared byte for byte.
        server_->route("/models/v2/Qwen/Qwen3-4B-Instruct-2507", json(200, R"("a")"));
        server_->route("/models/v2/prompthero/openjourney-v4", json(200, R"("b")"));
        test::await(BytezService::instance().textToText(AiModelType::qwen3, u"Q"_qs));
        test::await(BytezService::instance().textToText(AiModelType::openjourney, u"P"_qs));
        const HttpRequest qwen = server_->requests().value(0);
        QCOMPARE(qwen.header("authorization"), "Bearer " + kBytezKey);
        const QJsonArray messages = bodyOf(qwen)[u"messages"_qs].toArray();
        QCOMPARE(messages[0][u"content"_qs].toString(), BytezService::kQwenSystemPrompt);
        QCOMPARE(messages[1][u"content"_qs].toString(), u"Q"_qs);
        QCOMPARE(
            server_->requests().value(1).body,
            QByteArray(
                R"({"text":"P","stream":false,"params":{"max_length":512,"temperature":0.7}})"));
    }

    // Two calls started together: the second request goes out only after the first's answer.
    void bytezOneAtATime() {
        // A 20 s time-out keeps the held first request alive through the 1.2 s check below.
        qputenv("ZODA_BYTEZ_TIMEOUT_MS", "20000");
        const QByteArray path = "/models/v2/Qwen/Qwen3-4B-Instruct-2507";
        // Stays at -1 if the second request never reaches the handler.
        int heldWhenSecondArrived = -1;
        // The first request is held. When the second arrives, the handler records how many
        // requests are still held; 0 shows that the first had been answered before the second was
        // sent.
        server_->route(path, [&](const HttpRequest&) {
            if (server_->requestCount(path) == 1) return HttpResponse::held();
            heldWhenSecondArrived = server_->heldCount();
            return json(200, R"("second")");
        });
        std::optional<BytezResponse> first, second;
        // Stores each call's result in an optional, so the test can poll for both results without
        // awaiting a or b.
        auto run = [](QCoro::Task<BytezResponse> task,
                      std::optional<BytezResponse>& out) -> QCoro::Task<> {
            out = co_await std::move(task);
        };
        auto a = run(BytezService::instance().textToText(AiModelType::qwen3, u"1"_qs), first);
        auto b = run(BytezService::instance().textToText(AiModelType::qwen3, u"2"_qs), second);
        QVERIFY(test::waitUntil([&] { return server_->heldCount() == 1; }));
        // Longer than one look at the busy flag: the second call must still be waiting.
        QVERIFY(!test::waitUntil([&] { return server_->requestCount(path) > 1; }, 1200));
        // Answers the held first request, which lets the queued second call go out.
        server_->release(json(200, R"("first")"));
        QVERIFY(test::waitUntil([&] { return first && second; }, 10000));
        QCOMPARE(*first->text, u"first"_qs);
        QCOMPARE(*second->text, u"second"_qs);
        QCOMPARE(heldWhenSecondArrived, 0);
    }

    void modelTypes() {
        // endpoint joins this base URL, "/models/v2/" and the model id, as the blip example shows.
        qputenv("ZODA_BYTEZ_BASE_URL", "https://bytez.test");
        QCOMPARE(aiModel::values().size(), 11);
        QVERIFY(aiModel::values().first() == AiModelType::qwen3);
        QVERIFY(aiModel::values().last() == AiModelType::blip);
        QCOMPARE(aiModel::endpoint(AiModelType::blip),
                 u"https://bytez.test/models/v2/Salesforce/blip-vqa-capfilt-large"_qs);
        // The vilt model's publisher part is read from this variable.
        qputenv("ZODA_BYTEZ_VILT_PUBLISHER", "pub");
        QCOMPARE(aiModel::modelId(AiModelType::vilt), u"pub/vilt-b32-finetuned-vqa"_qs);
        // toString writes "TypeName.value".
        QCOMPARE(toString(AiModelType::pollinationsGptFast), u"AiModelType.pollinationsGptFast"_qs);
        QCOMPARE(toString(PollinationsTextModel::openaifast),
                 u"PollinationsTextModel.openaifast"_qs);
        int pollinations = 0;
        // Sums the bools, so pollinations ends up as the number of Pollinations models: 5 of the
        // 11.
        for (AiModelType m : aiModel::values()) pollinations += aiModel::isPollinationsModel(m);
        QCOMPARE(pollinations, 5);
        QVERIFY(aiModel::isVqaModel(AiModelType::vilt) && aiModel::isImageModel(AiModelType::sdxl));
    }

    // --- What every client shares ---

    // A connection closed after the request was read is reported once: the network layer
    // does not send the question again; Bytez's own attempts stay the only repeats.
    void droppedConnection_data() {
        // Bytez counts 3 because its own attempts repeat after a network error. The other clients
        // send once.
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        QTest::newRow("Groq") << u"groq"_qs << u"Network error - check your connection"_qs << 1;
        QTest::newRow("Pollinations")
            << u"pollinations"_qs << u"Network error - check your connection"_qs << 1;
        QTest::newRow("Bytez") << u"bytez"_qs << u"Network error - check your connection"_qs << 3;
    }
    void droppedConnection() {
        QFETCH(QString, service);
        QFETCH(QString, text);
        QFETCH(int, requests);
        // Long time-outs make the failure come from the closed connection, not from a timer.
        qputenv("ZODA_GROQ_TIMEOUT_MS", "20000");
        qputenv("ZODA_POLLINATIONS_TIMEOUT_MS", "20000");
        qputenv("ZODA_BYTEZ_TIMEOUT_MS", "20000");
        test::ClosingServer closing;
        QVERIFY(closing.listen());
        pointAt(closing.origin());
        QCOMPARE(failureOf(service), text);
        // Both of the closing server's counters must equal the row's count.
        QCOMPARE(closing.heads(), requests);
        QCOMPARE(closing.requests(), requests);
    }

    // A reply body over the limit is refused with each client's own error form, and not retried.
    void oversizedReply_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("Groq") << u"groq"_qs << u"Error: "_qs;
        QTest::newRow("Pollinations") << u"pollinations"_qs << u"Text generation error: "_qs;
        QTest::newRow("Bytez") << u"bytez"_qs << u"Error: "_qs;
    }
    void oversizedReply() {
        QFETCH(QString, service);
        QFETCH(QString, prefix);
        qputenv("ZODA_GROQ_TIMEOUT_MS", "20000");
        qputenv("ZODA_POLLINATIONS_TIMEOUT_MS", "20000");
        qputenv("ZODA_BYTEZ_TIMEOUT_MS", "20000");
        // The content is one byte over ai::kMaxReplyBytes, and the same body is served on both the
        // chat path and the Bytez path.
        const QByteArray big = "{\"choices\":[{\"message\":{\"content\":\"" +
                               QByteArray(ai::kMaxReplyBytes + 1, 'a') + "\"}}]}";
        server_->route("/openai/v1/chat/completions", json(200, big));
        server_->route("/models/v2/Qwen/Qwen3-4B-Instruct-2507", json(200, big));
        const QString error = failureOf(service);
        // The "Reply larger than" text follows each client's own prefix: "Error: " for Groq and
        // Bytez, "Text generation error: " for Pollinations.
        QVERIFY2(error.startsWith(prefix + u"Reply larger than"_qs), qPrintable(error));
        // One request even for Bytez: an oversized reply is not retried.
        QCOMPARE(server_->requests().size(), 1);
    }

    // --- Keys ---

    // A client without its key answers with its failure text and sends nothing.
    void withoutKeyNothingIsSent() {
        // Only Groq and Bytez send a key; Pollinations sends no Authorization header, so it is not
        // part of this test.
        qputenv("ZODA_GROQ_API_KEY", "");
        qputenv("ZODA_BYTEZ_API_KEY", "");
        // The route exists, so any request sent would be counted by the check at the end.
        server_->route("/openai/v1/chat/completions", json(200, R"("x")"));
        QCOMPARE(*test::await(GroqService::instance().chat(u"a"_qs, QString(), 0.7, 1)).message,
                 u"Invalid Groq API key"_qs);
        QCOMPARE(
            *test::await(BytezService::instance().textToText(AiModelType::qwen3, u"a"_qs)).error,
            u"API authentication failed. Check API key."_qs);
        QCOMPARE(server_->requests().size(), 0);
    }

    // Every client run with a known key: the key appears in no log line.
    void keysNeverLogged() {
        // Failing replies make the clients take their error paths too, whose log lines are
        // searched below.
        server_->route("/openai/v1/chat/completions", json(500, R"({"error":{"message":"e"}})"));
        server_->route("/models/v2/Qwen/Qwen3-4B-Instruct-2507", json(500, "{}"));
        test::StderrCapture log;
        test::await(GroqService::instance().generateResponse(u"a"_qs, std::nullopt));
        test::await(GroqService::instance().summarizePage(u"t"_qs, u"T"_qs, u"u"_qs));
        test::await(
            PollinationsService::instance().generateText(PollinationsTextModel::openai, u"a"_qs));
        test::await(PollinationsService::instance().generateImage(u"a"_qs));
        test::await(BytezService::instance().textToText(AiModelType::qwen3, u"a"_qs));
        const QString text = log.text();
        // Pollinations lines must be present, so an empty capture cannot pass the key checks
        // below.
        QVERIFY(text.contains(u"[Pollinations]"_qs));
        QVERIFY(!text.contains(QString::fromLatin1(kGroqKey)));
        QVERIFY(!text.contains(QString::fromLatin1(kBytezKey)));
        // No line contains "Bearer", so even a shortened or masked Authorization header would fail
        // this check.
        QVERIFY(!text.contains(u"Bearer"_qs));
    }
};

ZODA_TEST_MAIN(AiClientsTest)
#include "tst_ai_clients.moc"
