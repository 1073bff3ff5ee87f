#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zoda {

// The outcome of a Groq request: the reply text, or the error text for the user.
struct GroqResponse {
    bool isSuccess = false;
    std::optional<QString> content;
    std::optional<QString> message;

    static GroqResponse success(QString content) {
        return {true, std::move(content), std::nullopt};
    }
    static GroqResponse failure(QString message) {
        return {false, std::nullopt, std::move(message)};
    }
};

// Client of the Groq chat-completions API. Every outcome, network faults included, comes back
// as a GroqResponse; nothing is logged (the request carries the key) and nothing is retried.
class GroqService {
public:
    static GroqService& instance();
    GroqService(const GroqService&) = delete;
    GroqService& operator=(const GroqService&) = delete;
    ~GroqService();

    static inline const QString kModel = QStringLiteral("llama-3.3-70b-versatile");

    QCoro::Task<GroqResponse> chat(QString prompt, QString systemPrompt, double temperature,
                                   int maxTokens);
    // A chat answer, with the page's text appended when there is one.
    QCoro::Task<GroqResponse> generateResponse(QString prompt, std::optional<QString> pageContext);
    // A Markdown summary of a page.
    QCoro::Task<GroqResponse> summarizePage(QString pageText, QString pageTitle, QString pageUrl);

    // The texts the two callers send; public so that what goes out can be checked.
    static QString chatPrompt(const QString& prompt, const std::optional<QString>& pageContext);
    static QString summaryPrompt(const QString& text, const QString& title, const QString& url);
    static const QString kChatSystemPrompt;
    static const QString kSummarySystemPrompt;

private:
    GroqService();

    static std::unique_ptr<GroqService> _instance;
    std::unique_ptr<QNetworkAccessManager> client_;
};

}  // namespace zoda
