/*
 * Sends chat-completion requests to the Groq API and turns every answer into a GroqResponse.
 * generateResponse and summarizePage build their user text with chatPrompt or summaryPrompt. They
 * pass it, with their own system prompt, temperature and token cap, to chat. chat reads the key,
 * base URL and timeout from settings, posts the JSON body through ai::postJson on the one
 * QNetworkAccessManager, and hands the outcome to responseTo. responseTo maps transport faults,
 * status codes and body errors to user-facing failure texts.
 */
#include "groq_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include "app/services/ai_http.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// Fallback passed to ai::durationSetting when the timeout setting gives none: 60 seconds.
constexpr int kDefaultTimeoutMs = 60000;

// The reply text of a 200 body; throws for a body that is not a JSON object.
std::optional<QString> replyText(const QString& body) {
    // A parse error or a body that is not an object throws; responseTo turns that into an "Error:
    // FormatException: ..." failure.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("FormatException: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::runtime_error("FormatException: the reply is not a JSON object");
    const QJsonValue choices = document.object().value(QStringLiteral("choices"));
    // An absent, non-array or empty "choices" gives no text rather than an exception, so the 200
    // case reports "Empty response from Groq".
    if (!choices.isArray() || choices.toArray().isEmpty()) return std::nullopt;
    // Only the first choice is read; toObject on a non-object gives an empty object, so a
    // malformed choice or message reaches valueText as an undefined value instead of throwing.
    const QJsonValue message = choices.toArray().at(0).toObject().value(QStringLiteral("message"));
    return ai::valueText(message.toObject().value(QStringLiteral("content")));
}

// The "message" of the body's "error" object, when the body has that shape.
std::optional<QString> errorMessage(const QString& body) {
    // No error reporting here: a body that is not JSON gives a null document, so the caller falls
    // back to "Server error: N".
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonValue error = document.object().value(QStringLiteral("error"));
    if (!error.isObject()) return std::nullopt;
    return ai::valueText(error.toObject().value(QStringLiteral("message")));
}

}  // namespace

// Filled by instance() on first use and kept for the process.
std::unique_ptr<GroqService> GroqService::_instance;

const QString GroqService::kChatSystemPrompt = QStringLiteral(
    "You are ZODA AI, a helpful browser assistant for ZODA Browser.\n"
    "Format responses with markdown: use **bold**, bullet points, and ## headings.\n"
    "Be concise but comprehensive.");

const QString GroqService::kSummarySystemPrompt = QStringLiteral(
    "You are a helpful AI assistant for a web browser called ZODA Browser. \n"
    "Your task is to provide concise, accurate summaries of web pages.\n"
    "Format your response using markdown with clear sections.");

// The constructor is private, so std::make_unique cannot reach it; the instance is built with
// reset(new ...) on the first call.
GroqService& GroqService::instance() {
    if (!_instance) _instance.reset(new GroqService());
    return *_instance;
}

GroqService::GroqService() : client_(std::make_unique<QNetworkAccessManager>()) {}

GroqService::~GroqService() = default;

QString GroqService::chatPrompt(const QString& prompt, const std::optional<QString>& pageContext) {
    // A missing and an empty context both leave the prompt as it is; with context "Foo", "What is
    // this?" becomes the prompt, a blank line, a rule, a "Page Context" heading and "Foo".
    if (!pageContext || pageContext->isEmpty()) return prompt;
    return prompt + QStringLiteral("\n\n---\n**Page Context:**\n") + *pageContext;
}

QString GroqService::summaryPrompt(const QString& text, const QString& title, const QString& url) {
    // Fixed order: title, URL, page content, then the requested layout with "Summary" and "Key
    // Points" headings.
    return QStringLiteral("Please summarize this webpage:\n\n**Title:** ") + title +
           QStringLiteral("\n**URL:** ") + url + QStringLiteral("\n\n**Content:**\n") + text +
           QStringLiteral(
               "\n\nProvide a summary in this format:\n## Summary\nA brief 2-3 sentence overview "
               "of what this page is about.\n\n## Key Points\n- Point 1\n- Point 2\n- Point 3\n"
               "(Add more points as needed for longer content)");
}

namespace {

// What an answer of the service means for the caller.
GroqResponse responseTo(const ai::HttpOutcome& outcome) {
    // Transport outcomes are handled first, as they carry no HTTP status to read; tooLarge passes
    // its own errorText on.
    if (outcome.kind == ai::HttpOutcome::Kind::socketError)
        return GroqResponse::failure(QStringLiteral("Network error - check your connection"));
    if (outcome.kind == ai::HttpOutcome::Kind::timedOut)
        return GroqResponse::failure(QStringLiteral("Request timed out - try again"));
    if (outcome.kind == ai::HttpOutcome::Kind::tooLarge)
        return GroqResponse::failure(QStringLiteral("Error: ") + outcome.errorText);
    // Anything thrown while reading or parsing the body becomes an "Error: " failure with the
    // exception's text, so nothing thrown here leaves this function.
    try {
        const QString text = ai::bodyText(outcome);
        switch (outcome.status) {
            case 200: {
                const std::optional<QString> content = replyText(text);
                // A 200 whose content is missing or empty still counts as a failure.
                if (content && !content->isEmpty()) return GroqResponse::success(*content);
                return GroqResponse::failure(QStringLiteral("Empty response from Groq"));
            }
            case 401:
                return GroqResponse::failure(QStringLiteral("Invalid Groq API key"));
            case 429:
                return GroqResponse::failure(
                    QStringLiteral("Rate limit exceeded - try again later"));
            default:
                // Any other status gives the service's own error.message when the body has one;
                // otherwise, for example, status 503 gives "Server error: 503".
                return GroqResponse::failure(errorMessage(text).value_or(
                    QStringLiteral("Server error: ") + QString::number(outcome.status)));
        }
    } catch (const std::exception& e) {
        return GroqResponse::failure(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace

QCoro::Task<GroqResponse> GroqService::generateResponse(QString prompt,
                                                        std::optional<QString> pageContext) {
    const QString chatText = chatPrompt(prompt, pageContext);
    // Chat answers use temperature 0.7 and up to 2048 tokens; summaries use 0.3 and 1024.
    co_return co_await chat(chatText, kChatSystemPrompt, 0.7, 2048);
}

QCoro::Task<GroqResponse> GroqService::summarizePage(QString pageText, QString pageTitle,
                                                     QString pageUrl) {
    const QString summaryText = summaryPrompt(pageText, pageTitle, pageUrl);
    co_return co_await chat(summaryText, kSummarySystemPrompt, 0.3, 1024);
}

QCoro::Task<GroqResponse> GroqService::chat(QString prompt, QString systemPrompt,
                                            double temperature, int maxTokens) {
    // Read at every call, so a changed key applies to the next request.
    const QString key = settings::value("ZODA_GROQ_API_KEY");
    // Without a key the service would only refuse us; the request is not sent.
    if (key.isEmpty()) {
        // Same text as a 401 answer, so a missing key and a rejected key look alike to the user.
        const QString refused = QStringLiteral("Invalid Groq API key");
        co_return GroqResponse::failure(refused);
    }

    QJsonArray messages;
    // An empty system prompt leaves out the system message, so the list holds only the user turn.
    if (!systemPrompt.isEmpty())
        messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                    {QStringLiteral("content"), systemPrompt}});
    messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), prompt}});
    const QByteArray body = ai::orderedJson({{QStringLiteral("model"), kModel},
                                             {QStringLiteral("messages"), messages},
                                             {QStringLiteral("temperature"), temperature},
                                             {QStringLiteral("max_tokens"), maxTokens}});

    // The base URL setting is joined to the path as is, with no separator added.
    const QUrl url(settings::value("ZODA_GROQ_BASE_URL") +
                   QStringLiteral("/openai/v1/chat/completions"));
    // Named, not inside the co_await: GCC 12 cannot keep a braced list of literals there.
    const ai::Headers headers{{"Authorization", "Bearer " + key.toUtf8()},
                              {"Content-Type", "application/json"}};
    // Setting value in milliseconds, or the 60 s default.
    const int timeoutMs = ai::durationSetting("ZODA_GROQ_TIMEOUT_MS", kDefaultTimeoutMs);
    const ai::HttpOutcome outcome =
        co_await ai::postJson(client_.get(), url, body, headers, timeoutMs);

    // Every outcome, transport faults included, becomes a GroqResponse here.
    GroqResponse response = responseTo(outcome);
    co_return response;
}

}  // namespace zoda
