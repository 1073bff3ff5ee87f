/*
 * Generates text through the Pollinations chat endpoint and image links through its image
 * endpoint. generateText posts a system and a user message, maps transport faults and statuses to
 * failure texts, and on 402 retries once with the openai model. replyText then takes the reply
 * text from several body shapes. generateImage sends no request: it builds the image URL from the
 * prompt and returns it as the result. Steps and failures are logged through debugPrint with a
 * "[Pollinations]" prefix.
 */
#include "pollinations_service.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include "app/platform/debug_log.h"
#include "app/platform/paths.h"
#include "app/services/ai_http.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// Fallback passed to ai::durationSetting when the timeout setting gives none: 90 seconds.
constexpr int kDefaultTimeoutMs = 90000;

void log(const QString& text) {
    debugPrint(QStringLiteral("[Pollinations] ") + text);
}

// Reading a member that is not there, as the reply rules count it: the body stands instead.
struct MissingMember {};

// The reply text of a 200 body by the first rule that applies; the raw body when the body
// is not JSON or the first choice cannot be read.
std::optional<QString> replyText(const QString& body) {
    // Wrapping lets a bare JSON string parse. The body hello is not JSON, so it is returned as is.
    // The body "hi" in quotes parses to the string hi. A body 1,2 yields two elements and is
    // returned raw.
    QJsonParseError error;
    // Wrapped in an array so a bare JSON string parses too.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + body.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) return body;
    const QJsonValue value = document.array().at(0);
    if (value.isString()) return value.toString();
    // A number, array or other non-object gives no text, which the caller reports as an empty
    // response.
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    try {
        // A malformed "choices" or first choice returns the raw body. A missing or null message,
        // or one without readable content, falls through to the top-level keys below.
        if (object.contains(QStringLiteral("choices"))) {
            const QJsonValue choices = object.value(QStringLiteral("choices"));
            if (!choices.isArray() || choices.toArray().isEmpty()) throw MissingMember{};
            const QJsonValue first = choices.toArray().at(0);
            if (!first.isObject()) throw MissingMember{};
            const QJsonValue message = first.toObject().value(QStringLiteral("message"));
            if (message.isObject()) {
                if (auto text = ai::valueText(message.toObject().value(QStringLiteral("content"))))
                    return text;
            } else if (!message.isUndefined() && !message.isNull()) {
                throw MissingMember{};
            }
        }
    } catch (const MissingMember&) {
        return body;
    }
    // Tried in this order; the first that valueText can read wins.
    for (const char* key : {"content", "text", "response"}) {
        if (auto text = ai::valueText(object.value(QLatin1String(key)))) return text;
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<PollinationsService> PollinationsService::_instance;

const QString PollinationsService::kSystemPrompt = QStringLiteral(
    "You are ZODA AI, a helpful browser assistant for ZODA Browser.\n"
    "You have knowledge up to December 2025 - you know about recent events!\n"
    "When discussing recent news or events, be specific with dates and details.\n"
    "If you're unsure about very recent events, say so honestly.\n"
    "Format responses with markdown: use **bold**, bullet points, and ## headings.\n"
    "Be concise but comprehensive.");

// The model id sent in the request; a value outside the enum falls back to "openai".
QString pollinationsModelId(PollinationsTextModel model) {
    switch (model) {
        case PollinationsTextModel::openai:
            return QStringLiteral("openai");
        case PollinationsTextModel::openaifast:
            return QStringLiteral("openai-fast");
        case PollinationsTextModel::bidara:
            return QStringLiteral("bidara");
        case PollinationsTextModel::mistral:
            return QStringLiteral("mistral");
    }
    return QStringLiteral("openai");
}

// Name shown in the log; empty for a value outside the enum.
QString pollinationsDisplayName(PollinationsTextModel model) {
    switch (model) {
        case PollinationsTextModel::openai:
            return QStringLiteral("GPT-5 Nano");
        case PollinationsTextModel::openaifast:
            return QStringLiteral("GPT-4.1 Nano");
        case PollinationsTextModel::bidara:
            return QStringLiteral("BIDARA (NASA)");
        case PollinationsTextModel::mistral:
            return QStringLiteral("Mistral 3.2");
    }
    return {};
}

// Qualified names of the form "PollinationsTextModel.x"; empty for a value outside the enum.
QString toString(PollinationsTextModel model) {
    switch (model) {
        case PollinationsTextModel::openai:
            return QStringLiteral("PollinationsTextModel.openai");
        case PollinationsTextModel::openaifast:
            return QStringLiteral("PollinationsTextModel.openaifast");
        case PollinationsTextModel::bidara:
            return QStringLiteral("PollinationsTextModel.bidara");
        case PollinationsTextModel::mistral:
            return QStringLiteral("PollinationsTextModel.mistral");
    }
    return {};
}

// The constructor is private, so the instance is built with reset(new ...) on the first call.
PollinationsService& PollinationsService::instance() {
    if (!_instance) _instance.reset(new PollinationsService());
    return *_instance;
}

PollinationsService::PollinationsService() : client_(std::make_unique<QNetworkAccessManager>()) {}

PollinationsService::~PollinationsService() = default;

QCoro::Task<> PollinationsService::initialize() {
    const QString path = paths::documentsDirectory() + QStringLiteral("/pollinations_images");
    // A failed creation is only logged; the path is stored all the same.
    if (!QDir().mkpath(path)) {
        log(QStringLiteral("Failed to create cache dir: ") +
            QStringLiteral("could not create directory ") + path);
    }
    imageFolder_ = path;
    co_return;
}

QCoro::Task<PollinationsResponse> PollinationsService::chatResponse(
    PollinationsTextModel model, std::optional<QString> pageContext, QString prompt) {
    // An empty context is ignored; otherwise it follows the prompt under a "Current Page Context"
    // heading.
    if (pageContext && !pageContext->isEmpty())
        prompt += QStringLiteral("\n\n---\n**Current Page Context:**\n") + *pageContext;
    co_return co_await generateText(model, prompt);
}

QCoro::Task<PollinationsResponse> PollinationsService::generateText(PollinationsTextModel model,
                                                                    QString prompt, bool jsonMode) {
    log(QStringLiteral("Generating text with ") + pollinationsDisplayName(model) +
        QStringLiteral("..."));
    // The first 100 characters, with "..." added even when the prompt is shorter.
    log(QStringLiteral("Prompt: ") + prompt.left(100) + QStringLiteral("..."));

    // The system prompt always goes first, whatever the model.
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                    {QStringLiteral("content"), kSystemPrompt}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                    {QStringLiteral("content"), prompt}},
    };
    QList<QPair<QString, QJsonValue>> members{
        {QStringLiteral("messages"), messages},
        {QStringLiteral("model"), pollinationsModelId(model)}};
    // jsonMode asks the service for a JSON object reply.
    if (jsonMode)
        members.append({QStringLiteral("response_format"),
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}});

    const QUrl url(settings::value("ZODA_POLLINATIONS_TEXT_URL") +
                   QStringLiteral("/openai/v1/chat/completions"));
    // Named, not inside the co_await: GCC 12 cannot keep a braced list of literals there.
    const ai::Headers headers{{"Content-Type", "application/json"}};
    const QByteArray body = ai::orderedJson(members);
    const int timeoutMs = ai::durationSetting("ZODA_POLLINATIONS_TIMEOUT_MS", kDefaultTimeoutMs);
    const ai::HttpOutcome outcome =
        co_await ai::postJson(client_.get(), url, body, headers, timeoutMs);

    if (outcome.kind == ai::HttpOutcome::Kind::socketError) {
        log(QStringLiteral("Network error"));
        const QString message = QStringLiteral("Network error - check your connection");
        co_return PollinationsResponse::failure(message);
    }
    if (outcome.kind == ai::HttpOutcome::Kind::timedOut) {
        // The timeout setting is read again for the text, so it names the same limit the request
        // used.
        const QString error =
            QStringLiteral("no reply within %1 ms")
                .arg(ai::durationSetting("ZODA_POLLINATIONS_TIMEOUT_MS", kDefaultTimeoutMs));
        log(QStringLiteral("Text exception: ") + error);
        const QString message = QStringLiteral("Text generation error: ") + error;
        co_return PollinationsResponse::failure(message);
    }
    if (outcome.kind == ai::HttpOutcome::Kind::tooLarge) {
        log(QStringLiteral("Text exception: ") + outcome.errorText);
        const QString message = QStringLiteral("Text generation error: ") + outcome.errorText;
        co_return PollinationsResponse::failure(message);
    }
    log(QStringLiteral("Text response status: ") + QString::number(outcome.status));

    if (outcome.status == 429) {
        const QString message = QStringLiteral("Rate limited - try again in a moment");
        co_return PollinationsResponse::failure(message);
    }
    // A model other than openai is retried once with openai and the same prompt and jsonMode. An
    // openai 402 fails at once, so the retry never recurses further.
    if (outcome.status == 402) {
        log(QStringLiteral("Model requires higher tier, trying default openai model"));
        if (model == PollinationsTextModel::openai) {
            const QString message = QStringLiteral("Model unavailable - try another model");
            co_return PollinationsResponse::failure(message);
        }
        co_return co_await generateText(PollinationsTextModel::openai, prompt, jsonMode);
    }
    // Any other status, for example 500, gives "Text generation failed: 500".
    if (outcome.status != 200) {
        const QString message =
            QStringLiteral("Text generation failed: ") + QString::number(outcome.status);
        co_return PollinationsResponse::failure(message);
    }

    std::optional<QString> text;
    try {
        // If bodyText throws, the raw bytes are read as Latin-1 and used whole, without replyText.
        text = replyText(ai::bodyText(outcome));
    } catch (const std::exception&) {
        // A body that is not valid in its charset is still the body, read byte for byte.
        text = QString::fromLatin1(outcome.body);
    }
    // No text, or an empty one, ends in the empty-response failure.
    if (text && !text->isEmpty()) {
        log(QStringLiteral("Text generated (") + QString::number(text->size()) +
            QStringLiteral(" chars)"));
        // A text reply carries no image URL.
        const PollinationsResponse answer = PollinationsResponse::success(std::nullopt, *text);
        co_return answer;
    }
    const QString message = QStringLiteral("Empty response from Pollinations");
    co_return PollinationsResponse::failure(message);
}

QString PollinationsService::encodeUriComponent(const QString& text) {
    // Percent-encodes everything except letters, digits and -._~ plus !~*'(), so "a cat/dog"
    // becomes "a%20cat%2Fdog".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

QString PollinationsService::imageUrlFor(const QString& prompt) {
    // The model, size and flags are fixed in the query; only the prompt varies.
    return settings::value("ZODA_POLLINATIONS_IMAGE_URL") + QStringLiteral("/prompt/") +
           encodeUriComponent(prompt) +
           QStringLiteral("?model=flux&width=1024&height=1024&nologo=true&enhance=true");
}

QCoro::Task<PollinationsResponse> PollinationsService::generateImage(QString prompt) {
    log(QStringLiteral("Generating image with FLUX (Best Quality)..."));
    log(QStringLiteral("Prompt: ") + prompt);
    const QString url = imageUrlFor(prompt);
    log(QStringLiteral("Image URL: ") + url);
    // No request is made here; the URL itself is the result, with no text.
    const PollinationsResponse image = PollinationsResponse::success(url, std::nullopt);
    co_return image;
}

}  // namespace zoda
