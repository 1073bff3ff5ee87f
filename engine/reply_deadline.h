#pragma once

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <QDeadlineTimer>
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
    // QCoro's wait runs a coarse timer, which may end up to 5% early: what is left is waited
    // again, so that a reply is never cut before its deadline.
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    while (reply && !reply->isFinished() && !deadline.hasExpired()) {
        const std::chrono::milliseconds left(deadline.remainingTime());
        auto waiter = qCoro(reply.data());
        if (co_await waiter.waitForFinished(left)) break;
    }
    if (!reply) co_return false;
    if (reply->isFinished()) co_return true;
    reply->abort();
    co_return false;
}

}  // namespace zoda::net
