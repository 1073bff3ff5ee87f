/*
 * Fetches script records from the catalogue service. get() makes one GET below ZODA_CATALOGUE_URL,
 * waits at most kTimeoutMs, and returns status and decoded body. It throws TimedOut, NoConnection
 * or runtime_error when no HTTP reply arrives. The public calls run their work inside guarded(),
 * which turns every exception into the ApiException whose message the store shows.
 * successfulValue() does the work shared by both calls: it checks the status, parses the JSON, and
 * reads the "success" flag and the payload.
 */
#include "api_service.h"

#include <qcoro/qcoronetworkreply.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <optional>

#include "app/models/json_type_error.h"
#include "app/platform/format_exception.h"
#include "app/platform/http_text.h"
#include "engine/reply_deadline.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// No connection at the socket level: refused, unknown host, unreachable network.
class NoConnection : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// guarded() has no branch for this type, so it reaches the caller as the prefix plus its text,
// e.g. "Failed to fetch script: TimeoutException: no answer within 10 seconds".
class TimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Only these errors become "No internet connection". Any other transport error, such as a TLS
// failure, becomes the call's prefix followed by the network layer's own text.
bool isSocketFailure(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return true;
        default:
            return false;
    }
}

// The decoded text is encoded back to UTF-8 for the parser. A parse error and a non-object top
// level both become FormatException, which guarded() shows as "Invalid response format".
QJsonObject decodeObject(const QString& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(error.errorString().toStdString());
    if (!document.isObject()) throw FormatException("the answer is not a JSON object");
    return document.object();
}

// A member that holds JSON null counts as absent, so {"success":true,"extensions":null} yields
// nullopt, not a null value.
bool isPresent(const QJsonObject& object, const QString& key) {
    return object.contains(key) && !object.value(key).isNull();
}

// What an answer holds under key: a status other than 200 is the server's error; nullopt when
// the answer is not a success or does not hold key.
std::optional<QJsonValue> successfulValue(int status, const QString& body, const QString& key) {
    // Thrown as an ApiException, so guarded() rethrows it unchanged and the user sees e.g. "Server
    // error: 503".
    if (status != 200)
        throw ApiException(QStringLiteral("Server error: ") + QString::number(status));
    const QJsonObject data = decodeObject(body);
    const QJsonValue success = data.value(QStringLiteral("success"));
    // Only the JSON boolean true counts; "success":"true" or "success":1 gives nullopt, as does a
    // missing key.
    if (!success.isBool() || !success.toBool() || !isPresent(data, key)) return std::nullopt;
    return data.value(key);
}

// The order in which errors become the store's messages. The prefix is held by value: the
// caller's text is gone by the time an error arrives.
template <typename Body>
auto guarded(QString otherPrefix, Body body) -> decltype(body()) {
    // body is a parameter of this coroutine, so the lambda and its captures live in this frame for
    // as long as the awaited task runs. The catch order matters: ApiException must be tested
    // before std::exception, or it would get the generic prefix put in front of it a second time.
    try {
        co_return co_await body();
    } catch (const NoConnection&) {
        throw ApiException(QStringLiteral("No internet connection"));
    } catch (const FormatException&) {
        throw ApiException(QStringLiteral("Invalid response format"));
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& error) {
        throw ApiException(otherPrefix + QString::fromStdString(error.what()));
    }
}

}  // namespace

std::unique_ptr<ApiService> ApiService::_instance;

// Made on first use and kept until the process ends; there is no lock around the check.
ApiService& ApiService::instance() {
    if (!_instance) _instance = std::make_unique<ApiService>();
    return *_instance;
}

ApiService::ApiService() : client_(std::make_unique<QNetworkAccessManager>()) {}

ApiService::~ApiService() = default;

QCoro::Task<ApiService::Reply> ApiService::get(QString path, QUrlQuery query) {
    QUrl url(settings::value("ZODA_CATALOGUE_URL") + path);
    // An empty query is not set, so the URL carries no trailing "?".
    if (!query.isEmpty()) url.setQuery(query);
    QNetworkRequest request(url);
    QPointer<QNetworkReply> reply = client_->get(request);
    const bool inTime = co_await net::finishWithin(reply, std::chrono::milliseconds(kTimeoutMs));
    if (!reply) throw std::runtime_error("the request was dropped");
    // Taken right after the wait, so each later exit, including the throws below, releases the
    // reply with deleteLater().
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply.data(), [](QNetworkReply* r) { r->deleteLater(); });

    if (!inTime) throw TimedOut("TimeoutException: no answer within 10 seconds");
    // With no status attribute, no HTTP reply arrived. Any reply that has a status, 404 and 500
    // included, is returned and not thrown; the callers judge the status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (isSocketFailure(reply->error())) throw NoConnection(reply->errorString().toStdString());
        throw std::runtime_error(reply->errorString().toStdString());
    }
    Reply result;
    result.status = status.toInt();
    // The bytes are decoded by the charset of the Content-Type header rather than assumed to be
    // UTF-8.
    result.body = http::decodeBody(reply->readAll(),
                                   reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    co_return result;
}

QCoro::Task<QList<ExtensionModel>> ApiService::getExtensions() {
    return guarded(QStringLiteral("Failed to fetch extensions: "),
                   [this]() -> QCoro::Task<QList<ExtensionModel>> {
                       const QString path = QStringLiteral("/api/get_extensions.php");
                       const QUrlQuery none;
                       const Reply reply = co_await get(path, none);
                       const std::optional<QJsonValue> list =
                           successfulValue(reply.status, reply.body, QStringLiteral("extensions"));
                       // Covers both a reply with "success" false and one without "extensions".
                       if (!list) throw ApiException(QStringLiteral("Invalid response format"));
                       if (!list->isArray()) throw JsonTypeError("\"extensions\" is not a list");
                       QList<ExtensionModel> models;
                       for (const QJsonValue& element : list->toArray()) {
                           if (!element.isObject())
                               throw JsonTypeError("an extension record is not an object");
                           models << ExtensionModel::fromJson(element.toObject());
                       }
                       co_return models;
                   });
}

QCoro::Task<ExtensionModel> ApiService::getScript(qint64 id) {
    return guarded(QStringLiteral("Failed to fetch script: "),
                   [this, id]() -> QCoro::Task<ExtensionModel> {
                       QUrlQuery query;
                       query.addQueryItem(QStringLiteral("id"), QString::number(id));
                       const QString path = QStringLiteral("/api/get_script.php");
                       const Reply reply = co_await get(path, query);
                       // Tested before successfulValue(), so a 404 reads "Extension not found" and
                       // not "Server error: 404".
                       if (reply.status == 404)
                           throw ApiException(QStringLiteral("Extension not found"));
                       const std::optional<QJsonValue> record =
                           successfulValue(reply.status, reply.body, QStringLiteral("extension"));
                       // A reply with "success" false, or one without the record, is also shown as
                       // a missing extension.
                       if (!record) throw ApiException(QStringLiteral("Extension not found"));
                       if (!record->isObject())
                           throw JsonTypeError("\"extension\" is not an object");
                       ExtensionModel extension = ExtensionModel::fromJson(record->toObject());
                       co_return extension;
                   });
}

}  // namespace zoda
