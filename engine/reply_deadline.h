#pragma once

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QNetworkReply>
#include <QPointer>
#include <chrono>

// Header only: the engine library links no Qt Network; what includes this links QCoro6::Network.
namespace zoda::net {

// The one deadline of an HTTP call: waits for reply to finish for at most timeout, and aborts a
// reply still running then (it finishes with OperationCanceledError). Says whether the reply
// finished in time. The reply stays its caller's.
inline QCoro::Task<bool> finishWithin(QPointer<QNetworkReply> reply,
                                      std::chrono::milliseconds timeout) {
    if (!reply) co_return false;
    const bool inTime = co_await qCoro(reply.data()).waitForFinished(timeout);
    if (!inTime && reply) reply->abort();
    co_return inTime;
}

}  // namespace zoda::net
