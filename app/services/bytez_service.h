#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/services/ai_http.h"
#include "app/services/ai_model_type.h"

class QNetworkAccessManager;

namespace zoda {

struct BytezResponse {
    bool isSuccess = false;
    std::optional<QString> text;
    std::optional<QString> error;

    static BytezResponse success(QString text) { return {true, std::move(text), std::nullopt}; }
    static BytezResponse failure(QString error) { return {false, std::nullopt, std::move(error)}; }
};

// Client of the Bytez model API. One request runs at a time; a refused one (429, or an error
// status whose body speaks of "concurrency") is tried up to three times. Nothing is logged:
// the requests carry the key.
class BytezService {
public:
    static BytezService& instance();
    BytezService(const BytezService&) = delete;
    BytezService& operator=(const BytezService&) = delete;
    ~BytezService();

    // Makes the "ai_images" folder under the documents folder; errors are ignored.
    QCoro::Task<> initialize();
    QCoro::Task<BytezResponse> textToText(AiModelType model, QString prompt);

    static const QString kQwenSystemPrompt;
    bool isBusy() const { return busy; }
    std::optional<QString> imageFolder() const { return imageFolder_; }

private:
    BytezService();
    QCoro::Task<ai::HttpOutcome> _makeRequestWithRetry(QByteArray body, ai::Headers headers,
                                                       QUrl url);

    static std::unique_ptr<BytezService> _instance;
    std::unique_ptr<QNetworkAccessManager> client_;
    std::optional<QString> imageFolder_;
    bool busy = false;
};

}  // namespace zoda
