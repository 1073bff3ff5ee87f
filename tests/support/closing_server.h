#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace zoda::test {

// A server on 127.0.0.1 that reads each request and closes the connection without a word, as
// a service does whose connection drops before its answer. It counts every request head it
// sees, so a request sent again, even without its body, is counted.
class ClosingServer {
public:
    ClosingServer() : server_(std::make_unique<QTcpServer>()) {
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    ++heads_;
                    const qsizetype length = contentLength(buffer->left(end));
                    if (buffer->size() < end + 4 + length) return;
                    ++requests_;
                    buffer->clear();
                    socket->close();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listen() { return server_->listen(QHostAddress::LocalHost, 0); }
    QString origin() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort());
    }
    // Request heads seen, complete or not.
    int heads() const { return heads_; }
    // Requests read whole.
    int requests() const { return requests_; }

private:
    static qsizetype contentLength(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return 0;
    }

    std::unique_ptr<QTcpServer> server_;
    int heads_ = 0;
    int requests_ = 0;
};

}  // namespace zoda::test
