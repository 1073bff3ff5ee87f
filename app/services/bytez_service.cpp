/*
 * Sends text prompts to the model service and turns its replies into BytezResponse values.
 * textToText() never throws: it builds a body for each model and calls _makeRequestWithRetry(),
 * which runs one request at a time and retries on socket errors and on refusals because of load.
 * responseTo() then pulls the answer text out of whichever reply shape arrived. Each exception
 * becomes a fixed failure message. initialize() only prepares the image folder.
 */
#include "bytez_service.h"

#include <qcoro/qcorotimer.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <chrono>
#include <stdexcept>

#include "app/platform/paths.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// These are defaults; the build settings ZODA_BYTEZ_TIMEOUT_MS and ZODA_BYTEZ_RETRY_WAIT_MS can
// replace the first two.
constexpr int kDefaultTimeoutMs = 120000;
constexpr int kDefaultRetryWaitMs = 2000;
constexpr int kAttempts = 3;
constexpr auto kBusyPoll = std::chrono::milliseconds(500);

// Own types so that textToText() can give a network failure and a timeout their own messages.
struct SocketError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct TimeoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Goes through valueText(), so a number member becomes text and a null member counts as absent.
std::optional<QString> member(const QJsonObject& object, const char* key) {
    return ai::valueText(object.value(QLatin1String(key)));
}

// The reply text of a 200 body's JSON by the rules of the service's reply shapes.
std::optional<QString> replyText(const QJsonValue& value) {
    if (value.isString()) return value.toString();
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QJsonValue output = object.value(QStringLiteral("output"));
        if (output.isObject()) {
            if (auto text = member(output.toObject(), "content")) return text;
        } else if (output.isString()) {
            return output.toString();
        }
        for (const char* key : {"text", "generated_text", "content", "message"}) {
            if (auto text = member(object, key)) return text;
        }
        const QJsonValue choices = object.value(QStringLiteral("choices"));
        if (choices.isArray()) {
            // An empty choices list ends the search with no answer.
            if (choices.toArray().isEmpty()) return std::nullopt;
            const QJsonObject first = choices.toArray().at(0).toObject();
            if (auto text = member(first.value(QStringLiteral("message")).toObject(), "content"))
                return text;
            return member(first, "text");
        }
        return std::nullopt;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) return std::nullopt;
        const QJsonValue first = array.at(0);
        if (first.isObject()) {
            if (auto text = member(first.toObject(), "generated_text")) return text;
            if (auto text = member(first.toObject(), "text")) return text;
        }
        // A first element that matches no known shape is given as text, e.g. ["x"] gives "x".
        return ai::valueText(first);
    }
    return std::nullopt;
}

// A body "1,2" parses to two elements and is refused, and an empty body parses to none and is
// refused as well.
QJsonValue decodeJson(const QString& text) {
    QJsonParseError error;
    // Wrapped in an array so a bare JSON string or number parses too.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        throw std::runtime_error("FormatException: the reply is not JSON");
    return document.array().at(0);
}

// What an answer of the service means for the caller; a body that cannot be read throws.
BytezResponse responseTo(const ai::HttpOutcome& outcome) {
    const QString text = ai::bodyText(outcome);
    if (outcome.status == 200) {
        const std::optional<QString> reply = replyText(decodeJson(text));
        // With no usable answer text, the raw body is the answer; {"foo":1} is returned whole.
        QString answer = text;
        if (reply && !reply->isEmpty()) answer = *reply;
        return BytezResponse::success(answer);
    }
    if (outcome.status == 401 || outcome.status == 403)
        return BytezResponse::failure(QStringLiteral("API authentication failed. Check API key."));
    const QString fallback = QStringLiteral("Server error: ") + QString::number(outcome.status);
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject()) return BytezResponse::failure(fallback);
    const QJsonObject object = document.object();
    // The error member wins over message, and either one over the fallback, e.g. a 500 reply
    // {"message":"busy"} gives "busy".
    return BytezResponse::failure(
        member(object, "error").value_or(member(object, "message").value_or(fallback)));
}

}  // namespace

std::unique_ptr<BytezService> BytezService::_instance;

// Sent only as the system turn for the qwen3 model.
const QString BytezService::kQwenSystemPrompt = QStringLiteral(
    "You are ZODA AI, a helpful browser assistant. Format responses with markdown: use "
    "**bold**, bullet points, and ## headings. Be concise but comprehensive.");

BytezService& BytezService::instance() {
    if (!_instance) _instance.reset(new BytezService());
    return *_instance;
}

BytezService::BytezService() : client_(std::make_unique<QNetworkAccessManager>()) {}

BytezService::~BytezService() = default;

QCoro::Task<> BytezService::initialize() {
    const QString path = paths::documentsDirectory() + QStringLiteral("/ai_images");
    // imageFolder_ is set only when the folder exists or could be made.
    if (QDir().mkpath(path)) imageFolder_ = path;
    co_return;
}

// Calls on the one event-loop thread pass the busy test and set the flag with no suspension in
// between, so only one request is in flight; the others poll every 500 ms.
QCoro::Task<ai::HttpOutcome> BytezService::_makeRequestWithRetry(QByteArray body,
                                                                 ai::Headers headers, QUrl url) {
    while (busy) co_await QCoro::sleepFor(kBusyPoll);
    busy = true;
    // Clears the flag on every exit, including the throws, so later callers are not left polling.
    struct ClearBusy {
        bool& flag;
        ~ClearBusy() { flag = false; }
    } clear{busy};

    const int timeoutMs = ai::durationSetting("ZODA_BYTEZ_TIMEOUT_MS", kDefaultTimeoutMs);
    const int waitMs = ai::durationSetting("ZODA_BYTEZ_RETRY_WAIT_MS", kDefaultRetryWaitMs);
    // A timeout and an oversized reply end the loop at once. A socket error is retried until the
    // third attempt. A 429 status, or a status of 400 or above whose body mentions "concurrency",
    // is retried. Any other reply, error statuses included, is returned. With the default wait,
    // the pauses are 2000, 4000 and 6000 ms.
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        ai::HttpOutcome outcome =
            co_await ai::postJson(client_.get(), url, body, headers, timeoutMs);
        if (outcome.kind == ai::HttpOutcome::Kind::timedOut)
            throw TimeoutError("no reply within " + std::to_string(timeoutMs) + " ms");
        // Too large is no refusal: asking again would fetch the same body.
        if (outcome.kind == ai::HttpOutcome::Kind::tooLarge)
            throw std::runtime_error(outcome.errorText.toStdString());
        if (outcome.kind == ai::HttpOutcome::Kind::socketError) {
            if (attempt == kAttempts) throw SocketError(outcome.errorText.toStdString());
        } else if (outcome.status != 429) {
            const QString text = ai::bodyText(outcome);
            // A reply below 400 that happens to mention concurrency is returned as it is and not
            // retried.
            if (!text.contains(QStringLiteral("concurrency")) || outcome.status < 400)
                co_return outcome;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(attempt * waitMs));
    }
    // Reached after a third refusal because of load and its final 6000 ms pause, and shown as a
    // network error.
    throw SocketError("Failed after 3 retries");
}

QCoro::Task<BytezResponse> BytezService::textToText(AiModelType model, QString prompt) {
    const QString key = settings::value("ZODA_BYTEZ_API_KEY");
    // Without a key the service would only refuse us; the request is not sent.
    if (key.isEmpty()) {
        const QString refused = QStringLiteral("API authentication failed. Check API key.");
        co_return BytezResponse::failure(refused);
    }

    QByteArray body;
    if (model == AiModelType::qwen3) {
        const QJsonArray messages{
            QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                        {QStringLiteral("content"), kQwenSystemPrompt}},
            QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                        {QStringLiteral("content"), prompt}},
        };
        body = ai::orderedJson({{QStringLiteral("messages"), messages}});
    } else {
        const QByteArray params = ai::orderedJson(
            {{QStringLiteral("max_length"), 512}, {QStringLiteral("temperature"), 0.7}});
        body =
            ai::orderedJson({{QStringLiteral("text"), prompt}, {QStringLiteral("stream"), false}});
        // Drops the closing brace so params can be added as an already encoded object, giving
        // {"text":...,"stream":false,"params":{...}} with max_length before temperature.
        body.chop(1);
        body += ",\"params\":" + params + '}';
    }
    const ai::Headers headers{{"Authorization", "Bearer " + key.toUtf8()},
                              {"Content-Type", "application/json"}};

    BytezResponse response;
    try {
        const QUrl url(aiModel::endpoint(model));
        const ai::HttpOutcome outcome = co_await _makeRequestWithRetry(body, headers, url);
        // Inside the try, so a 200 body that is not JSON becomes "Error: FormatException: the
        // reply is not JSON".
        response = responseTo(outcome);
    } catch (const SocketError&) {
        response = BytezResponse::failure(QStringLiteral("Network error - check your connection"));
    } catch (const TimeoutError&) {
        response = BytezResponse::failure(QStringLiteral("Request timed out - try again"));
    } catch (const std::exception& e) {
        response = BytezResponse::failure(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
    co_return response;
}

}  // namespace zoda
