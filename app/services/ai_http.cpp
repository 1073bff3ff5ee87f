#include "ai_http.h"

#include <qcoro/qcoronetwork.h>

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <cstring>

#include "app/platform/http_text.h"
#include "engine/reply_deadline.h"
#include "settings/build_settings.h"

namespace zoda::ai {

namespace {

bool isSocketError(QNetworkReply::NetworkError error) {
    // Qt numbers the connection-level errors below 100 and the HTTP-level ones above. A
    // request the network layer wanted to send again, after its connection closed, is a
    // dropped connection too: the service may have had it once, so it is not sent twice.
    if (error == QNetworkReply::ContentReSendError) return true;
    return error != QNetworkReply::NoError && int(error) < 100 &&
           error != QNetworkReply::OperationCanceledError;
}

// The request body as a device that cannot be rewound. With buffering disallowed, the network
// layer streams it as it stands and cannot replay it: when a connection closes before the
// answer, the request fails instead of going out a second time.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data) : data_(std::move(data)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override {
        return data_.size() - read_ + QIODevice::bytesAvailable();
    }
    bool atEnd() const override { return read_ >= data_.size(); }

protected:
    qint64 readData(char* out, qint64 max) override {
        const qint64 n = std::min<qint64>(max, data_.size() - read_);
        if (n <= 0) return 0;
        std::memcpy(out, data_.constData() + read_, size_t(n));
        read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 read_ = 0;
};

}  // namespace

QCoro::Task<HttpOutcome> postJson(QNetworkAccessManager* client, QUrl url, QByteArray body,
                                  Headers headers, int timeoutMs) {
    HttpOutcome outcome;
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* upload = new OneShotBody(std::move(body));
    QPointer<QNetworkReply> reply = client->post(request, upload);
    upload->setParent(reply.data());
    bool tooLarge = false;
    // A reply is refused as soon as it says or shows that it is larger than the limit.
    const auto refuseWhenLarge = [&tooLarge, r = reply.data()] {
        if (tooLarge) return;
        const QVariant declared = r->header(QNetworkRequest::ContentLengthHeader);
        if (r->bytesAvailable() > kMaxReplyBytes ||
            (declared.isValid() && declared.toLongLong() > kMaxReplyBytes)) {
            tooLarge = true;
            // Not inside the reply's own signal: the network layer goes on with it afterwards.
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };
    QObject::connect(reply.data(), &QNetworkReply::metaDataChanged, reply.data(), refuseWhenLarge);
    QObject::connect(reply.data(), &QNetworkReply::readyRead, reply.data(), refuseWhenLarge);
    const bool inTime = co_await net::finishWithin(reply, std::chrono::milliseconds(timeoutMs));
    if (!reply) {
        outcome.kind = HttpOutcome::Kind::socketError;
        outcome.errorText = QStringLiteral("Connection closed");
        co_return outcome;
    }
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLarge) {
        outcome.kind = HttpOutcome::Kind::tooLarge;
        outcome.errorText = QStringLiteral("Reply larger than %1 bytes").arg(kMaxReplyBytes);
    } else if (!inTime) {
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
