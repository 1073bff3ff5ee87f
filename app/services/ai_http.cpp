#include "ai_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetwork.h>

#include "app/platform/http_text.h"
#include "settings/build_settings.h"

namespace zoda::ai {

namespace {

bool isSocketError(QNetworkReply::NetworkError error) {
    // Qt numbers the connection-level errors below 100 and the HTTP-level ones above.
    return error != QNetworkReply::NoError && int(error) < 100 &&
           error != QNetworkReply::OperationCanceledError;
}

}  // namespace

QCoro::Task<HttpOutcome> postJson(QNetworkAccessManager* client, QUrl url, QByteArray body,
                                  Headers headers, int timeoutMs) {
    HttpOutcome outcome;
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QPointer<QNetworkReply> reply = client->post(request, body);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.data(), [&timedOut, r = reply.data()] {
        timedOut = true;
        r->abort();
    });
    deadline.start(timeoutMs);
    co_await reply.data();
    deadline.stop();
    if (!reply) {
        outcome.kind = HttpOutcome::Kind::socketError;
        outcome.errorText = QStringLiteral("Connection closed");
        co_return outcome;
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        outcome.kind = HttpOutcome::Kind::timedOut;
    } else if (isSocketError(reply->error()) || !status.isValid()) {
        outcome.kind = HttpOutcome::Kind::socketError;
        outcome.errorText = reply->errorString();
    } else {
        outcome.status = status.toInt();
        outcome.body = reply->readAll();
        outcome.contentType = reply->rawHeader("Content-Type");
    }
    co_return outcome;
}

QString bodyText(const HttpOutcome& outcome) {
    return http::decodeBody(outcome.body, outcome.contentType);
}

std::optional<QString> valueText(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            if (d == double(qint64(d))) return QString::number(qint64(d));
            return QString::number(d, 'g', 17);
        }
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QByteArray orderedJson(const QList<QPair<QString, QJsonValue>>& members) {
    QByteArray out = "{";
    for (const auto& [key, value] : members) {
        if (out.size() > 1) out += ',';
        // A one-element array serialises the value; its brackets are dropped.
        out += QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        out += ':';
        out += QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    return out + '}';
}

int durationSetting(const char* name, int fallback) {
    bool ok = false;
    const int ms = settings::value(name).toInt(&ok);
    return ok && ms > 0 ? ms : fallback;
}

}  // namespace zoda::ai
