#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// What the AI clients share: one JSON POST with a deadline, and the reading of reply fields.
namespace zoda::ai {

struct HttpOutcome {
    enum class Kind {
        reply,        // a complete HTTP reply, whatever its status
        socketError,  // the connection could not be made or broke
        timedOut,     // no complete reply before the deadline
        tooLarge,     // the reply is larger than kMaxReplyBytes; it was not read
    };
    Kind kind = Kind::reply;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // The network layer's own text for a socket error.
    QString errorText;
};

// The largest reply body a client reads. A chat answer of 2048 tokens is some ten kilobytes; a
// larger body is refused before it fills the memory.
constexpr qint64 kMaxReplyBytes = 2 * 1024 * 1024;

using Headers = QList<QPair<QByteArray, QByteArray>>;

// POSTs body to url once and waits at most timeoutMs for the complete reply. Never throws for
// a network fault: it is told in the outcome's kind. The request is never sent again by the
// network layer: a connection that closes before the answer is a socket error.
QCoro::Task<HttpOutcome> postJson(QNetworkAccessManager* client, QUrl url, QByteArray body,
                                  Headers headers, int timeoutMs);

// The reply body as text, by its content type; throws FormatException for a body that is not
// valid in its charset.
QString bodyText(const HttpOutcome& outcome);

// A JSON value as text: a string as it stands, a number without a needless ".0", true/false,
// an object or array as compact JSON. Null and undefined are absent.
std::optional<QString> valueText(const QJsonValue& value);

// A JSON object whose members keep the given order (QJsonObject sorts its keys).
QByteArray orderedJson(const QList<QPair<QString, QJsonValue>>& members);

// A duration setting of the build in milliseconds; fallback when it is not a positive number.
int durationSetting(const char* name, int fallback);

}  // namespace zoda::ai
