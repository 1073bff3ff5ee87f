#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace zoda {

// The text models of the Pollinations text service, in the order of its list.
enum class PollinationsTextModel { openai, openaifast, bidara, mistral };

// "openai", "openai-fast", ...: what is sent as "model".
QString pollinationsModelId(PollinationsTextModel model);
// "GPT-5 Nano", ...: the name in the log.
QString pollinationsDisplayName(PollinationsTextModel model);
// "PollinationsTextModel.openai", ...
QString toString(PollinationsTextModel model);

struct PollinationsResponse {
    bool isSuccess = false;
    std::optional<QString> imageUrl;
    std::optional<QString> text;
    std::optional<QString> error;

    static PollinationsResponse success(std::optional<QString> imageUrl,
                                        std::optional<QString> text) {
        return {true, std::move(imageUrl), std::move(text), std::nullopt};
    }
    static PollinationsResponse failure(QString error) {
        return {false, std::nullopt, std::nullopt, std::move(error)};
    }
};

// Client of Pollinations: text answers over the chat-completions protocol (no key) and image
// URLs, which the chat screen's image view fetches itself. Logs its steps as "[Pollinations]".
class PollinationsService {
public:
    static PollinationsService& instance();
    PollinationsService(const PollinationsService&) = delete;
    PollinationsService& operator=(const PollinationsService&) = delete;
    ~PollinationsService();

    // Makes the "pollinations_images" folder under the documents folder; never fails.
    QCoro::Task<> initialize();
    QCoro::Task<PollinationsResponse> generateText(PollinationsTextModel model, QString prompt,
                                                   bool jsonMode = false);
    QCoro::Task<PollinationsResponse> chatResponse(PollinationsTextModel model,
                                                   std::optional<QString> pageContext,
                                                   QString prompt);
    QCoro::Task<PollinationsResponse> generateImage(QString prompt);

    // The image URL of a prompt: the prompt as a URI component, then the fixed parameters.
    static QString imageUrlFor(const QString& prompt);
    // A URI component: all but ASCII letters, digits and - _ . ! ~ * ' ( ) percent-escaped.
    static QString encodeUriComponent(const QString& text);
    static const QString kSystemPrompt;

    QString imageFolder() const { return imageFolder_; }

private:
    PollinationsService();

    static std::unique_ptr<PollinationsService> _instance;
    std::unique_ptr<QNetworkAccessManager> client_;
    QString imageFolder_;
};

}  // namespace zoda
