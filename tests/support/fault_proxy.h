#pragma once

// A small HTTP proxy on 127.0.0.1 in front of one real service (an emulator): every request is
// passed on to the service and its answer passed back, unless a fault is set for the request's
// path, which is then answered the way a service answers on a bad day.
//
//     FaultProxy proxy(emulators.authOrigin());
//     QVERIFY(proxy.listen());
//     proxy.setFault(FaultProxy::Fault::unavailable, "/v1/token");

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

#include "tests/support/local_http_server.h"

namespace zoda::test {

class FaultProxy {
public:
    enum class Fault {
        none,          // passed on to the service
        unavailable,   // 503 with the service's UNAVAILABLE error
        tooMany,       // 429 TOO_MANY_ATTEMPTS_TRY_LATER
        tokenExpired,  // 400 TOKEN_EXPIRED: the refresh token is no longer good
        drop,          // the connection closed without an answer
        silent,        // never answered (the client's time-out ends it)
    };

    explicit FaultProxy(QString targetOrigin)
        : target_(std::move(targetOrigin)), server_(std::make_unique<QTcpServer>()) {
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(),
                         [this] { accept(); });
    }
    ~FaultProxy() {
        for (const QPointer<QTcpSocket>& socket : std::as_const(sockets_))
            if (socket) socket->abort();
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    bool listen() { return server_->listen(QHostAddress::LocalHost, 0); }
    QString origin() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort());
    }

    // The fault for requests whose path ends with pathEnd; Fault::none passes them on again.
    void setFault(Fault fault, const QByteArray& pathEnd) { faults_.insert(pathEnd, fault); }
    // Requests seen whose path ends with pathEnd, answered or not.
    int requestCount(const QByteArray& pathEnd) const {
        int count = 0;
        for (const QByteArray& path : paths_) count += path.endsWith(pathEnd) ? 1 : 0;
        return count;
    }

private:
    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            sockets_ << QPointer<QTcpSocket>(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                HttpRequest request;
                if (!LocalHttpServer::parse(*buffer, &request)) return;
                buffer->clear();
                handle(socket, request);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    Fault faultFor(const QByteArray& path) const {
        for (auto it = faults_.constBegin(); it != faults_.constEnd(); ++it)
            if (path.endsWith(it.key())) return it.value();
        return Fault::none;
    }

    static HttpResponse serviceError(int code, const char* message, const char* status) {
        return HttpResponse::text(QByteArray(R"({"error":{"code":)") + QByteArray::number(code) +
                                      R"(,"message":")" + message + R"(","status":")" + status +
                                      R"("}})",
                                  "application/json", code);
    }

    void handle(QTcpSocket* socket, const HttpRequest& request) {
        paths_ << request.path;
        switch (faultFor(request.path)) {
            case Fault::unavailable:
                LocalHttpServer::respond(
                    socket,
                    serviceError(503, "The service is currently unavailable.", "UNAVAILABLE"));
                return;
            case Fault::tooMany:
                LocalHttpServer::respond(
                    socket, serviceError(429, "TOO_MANY_ATTEMPTS_TRY_LATER", "RESOURCE_EXHAUSTED"));
                return;
            case Fault::tokenExpired:
                LocalHttpServer::respond(socket,
                                         serviceError(400, "TOKEN_EXPIRED", "INVALID_ARGUMENT"));
                return;
            case Fault::drop:
                socket->abort();
                return;
            case Fault::silent:
                return;
            case Fault::none:
                break;
        }
        QNetworkRequest forwarded(QUrl(target_ + QString::fromUtf8(request.target)));
        if (!request.header("content-type").isEmpty())
            forwarded.setHeader(QNetworkRequest::ContentTypeHeader,
                                QString::fromLatin1(request.header("content-type")));
        QNetworkReply* reply = network_.sendCustomRequest(forwarded, request.method, request.body);
        const QPointer<QTcpSocket> client(socket);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, client] {
            reply->deleteLater();
            if (!client) return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status == 0) {
                client->abort();
                return;
            }
            LocalHttpServer::respond(
                client, HttpResponse::text(
                            reply->readAll(),
                            reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1(),
                            status));
        });
    }

    QString target_;
    std::unique_ptr<QTcpServer> server_;
    QNetworkAccessManager network_;
    QHash<QByteArray, Fault> faults_;
    QList<QByteArray> paths_;
    QList<QPointer<QTcpSocket>> sockets_;
};

}  // namespace zoda::test
