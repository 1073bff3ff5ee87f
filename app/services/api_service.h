#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <stdexcept>

#include "app/models/extension_model.h"

class QNetworkAccessManager;

namespace zoda {

// A failure of the catalogue client; message() is the text the store shows.
class ApiException : public std::runtime_error {
public:
    explicit ApiException(const QString& message)
        : std::runtime_error(("ApiException: " + message).toStdString()), message_(message) {}
    const QString& message() const { return message_; }
    QString toString() const { return QStringLiteral("ApiException: ") + message_; }

private:
    QString message_;
};

// The client of the catalogue web service (origin: the build setting ZODA_CATALOGUE_URL).
// Every failure reaches the caller as an ApiException. One instance per process.
class ApiService {
public:
    static constexpr int kTimeoutMs = 10000;

    static ApiService& instance();

    ApiService();
    ~ApiService();
    ApiService(const ApiService&) = delete;
    ApiService& operator=(const ApiService&) = delete;

    // The listed scripts, in the service's order.
    QCoro::Task<QList<ExtensionModel>> getExtensions();
    // One script's full record with its text.
    QCoro::Task<ExtensionModel> getScript(qint64 id);

private:
    struct Reply {
        int status = 0;
        QString body;
    };
    QCoro::Task<Reply> get(QString path, QUrlQuery query);

    static std::unique_ptr<ApiService> _instance;

    std::unique_ptr<QNetworkAccessManager> client_;
};

}  // namespace zoda
