#pragma once

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <optional>
#include <stdexcept>

#include "engine/channel_registry.h"
#include "engine/reply_deadline.h"
#include "plugins/firebase_core/firebase_core_channel.h"
#include "settings/build_settings.h"

// What the cloud plugins share: one HTTP call with a time-out, and the default app's options.
namespace zoda::plugins::rest {

inline constexpr int kTimeoutMs = 10000;

struct Reply {
    int status = 0;
    QByteArray body;
    // The JSON object of the body, or none when the body is not a JSON object.
    std::optional<QJsonObject> json() const {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
        return document.object();
    }
};

// Sends one request and waits for its answer. A failure before any HTTP status arrived
// (refused connection, time-out) throws std::runtime_error; any HTTP answer is returned.
inline QCoro::Task<Reply> send(QNetworkAccessManager& network, QNetworkRequest request,
                               QByteArray verb, QByteArray body = {}) {
    QPointer<QNetworkReply> reply = network.sendCustomRequest(request, verb, body);
    const bool inTime = co_await net::finishWithin(reply, std::chrono::milliseconds(kTimeoutMs));
    if (!reply) throw std::runtime_error("the request was abandoned");
    reply->deleteLater();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    if (result.status == 0) {
        const QString why =
            inTime
                ? reply->errorString()
                : QStringLiteral("the service did not answer within %1 s").arg(kTimeoutMs / 1000);
        throw std::runtime_error(QStringLiteral("Network error: %1").arg(why).toStdString());
    }
    co_return result;
}

inline QNetworkRequest jsonRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

// The default app's options, or the build's when the app was not initialised.
inline FirebaseOptions defaultOptions() {
    if (auto* core = engine::channel<FirebaseCoreChannel>(kFirebaseCoreChannel)) {
        if (std::optional<FirebaseOptions> app = core->defaultApp()) return *app;
    }
    FirebaseOptions options;
    options.apiKey = settings::value("ZODA_FIREBASE_API_KEY");
    options.projectId = settings::value("ZODA_FIREBASE_PROJECT_ID");
    return options;
}

// A service origin from the build settings, without a trailing slash.
inline QString origin(const char* setting) {
    QString value = settings::value(setting);
    while (value.endsWith(u'/')) value.chop(1);
    return value;
}

}  // namespace zoda::plugins::rest
