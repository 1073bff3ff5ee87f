#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace zoda::test {

// A body the server generates as it sends it, so even a large one is never held whole.
struct StreamedBody {
    int status = 200;
    qint64 size = 0;
    bool declareLength = true;  // Content-Length; without it the body ends with the connection
    bool chunked = false;       // chunked transfer encoding (no Content-Length)
    qint64 pauseAt = -1;        // stops sending after this many bytes until resume()
    qint64 cutAt = -1;          // closes the connection after this many bytes
    QList<QPair<QByteArray, QByteArray>> headers{};
};

// An HTTP/1.1 server on 127.0.0.1 that streams generated bodies in pieces, writing the next
// piece only when the socket has taken the previous ones. It can hold a body part-way and cut
// the connection mid-body. Unknown paths get a small 404.
class StreamingHttpServer {
public:
    StreamingHttpServer() : server_(std::make_unique<QTcpServer>()) {
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(),
                         [this] { acceptAll(); });
    }
    ~StreamingHttpServer() { close(); }
    StreamingHttpServer(const StreamingHttpServer&) = delete;
    StreamingHttpServer& operator=(const StreamingHttpServer&) = delete;

    bool listen() { return server_->listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path));
    }
    void route(const QByteArray& path, StreamedBody body) { routes_.insert(path, body); }

    // The byte at offset i of every generated body.
    static char byteAt(qint64 i) { return char(i % 251); }
    static QByteArray bodyBytes(qint64 offset, qint64 length) {
        QByteArray out(length, Qt::Uninitialized);
        for (qint64 k = 0; k < length; ++k) out[k] = byteAt(offset + k);
        return out;
    }
    // Whether the file holds exactly the first size bytes of a generated body.
    static bool fileMatches(const QString& path, qint64 size) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() != size) return false;
        qint64 offset = 0;
        while (!file.atEnd()) {
            const QByteArray piece = file.read(1 << 20);
            if (piece != bodyBytes(offset, piece.size())) return false;
            offset += piece.size();
        }
        return offset == size;
    }

    // Sends on from where the held bodies stopped.
    void resume() {
        for (const auto& stream : std::as_const(streams_)) {
            stream->body.pauseAt = -1;
            pump(stream);
        }
    }
    // Bodies currently held at their pause point, on connections still open.
    int pausedCount() const {
        int n = 0;
        for (const auto& stream : streams_) n += stream->paused && stream->socket ? 1 : 0;
        return n;
    }
    int requestCount(const QByteArray& path) const { return int(requests_.count(path)); }
    // Connections still open, answered or not.
    int openConnectionCount() const {
        int n = 0;
        for (const auto& stream : streams_) {
            n += stream->socket && stream->socket->state() == QAbstractSocket::ConnectedState;
        }
        return n;
    }

    // Body bytes handed to the sockets, over every connection to path.
    qint64 bytesSent(const QByteArray& path) const {
        qint64 n = 0;
        for (const auto& stream : streams_) n += stream->path == path ? stream->sent : 0;
        return n;
    }

    void close() {
        server_->close();
        for (const auto& stream : std::as_const(streams_)) {
            if (stream->socket) stream->socket->abort();
        }
        streams_.clear();
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;
    static constexpr qint64 kWindow = 256 * 1024;  // unsent bytes the socket may hold

    struct Stream {
        QPointer<QTcpSocket> socket;
        QByteArray request;
        QByteArray path;
        bool started = false;
        bool finished = false;
        bool paused = false;
        StreamedBody body;
        qint64 sent = 0;
    };
    using StreamPtr = std::shared_ptr<Stream>;

    void acceptAll() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto stream = std::make_shared<Stream>();
            stream->socket = socket;
            streams_ << stream;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, stream] {
                if (stream->started) return;
                stream->request += stream->socket->readAll();
                const qsizetype end = stream->request.indexOf("\r\n\r\n");
                if (end < 0) return;
                start(stream, stream->request.left(end));
            });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                             [this, stream] { pump(stream); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void start(const StreamPtr& stream, const QByteArray& head) {
        stream->started = true;
        QByteArray path = head.split('\n').value(0).trimmed().split(' ').value(1);
        const qsizetype query = path.indexOf('?');
        if (query >= 0) path.truncate(query);
        requests_ << path;
        stream->path = path;
        if (!routes_.contains(path)) {
            stream->socket->write(
                "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot "
                "found");
            stream->finished = true;
            stream->socket->disconnectFromHost();
            return;
        }
        stream->body = routes_.value(path);
        const StreamedBody& body = stream->body;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(body.status) + " Status\r\n";
        out += "Content-Type: application/octet-stream\r\n";
        for (const auto& [name, value] : body.headers) out += name + ": " + value + "\r\n";
        if (body.chunked) {
            out += "Transfer-Encoding: chunked\r\n";
        } else if (body.declareLength) {
            out += "Content-Length: " + QByteArray::number(body.size) + "\r\n";
        }
        out += "Connection: close\r\n\r\n";
        stream->socket->write(out);
        pump(stream);
    }

    void pump(const StreamPtr& stream) {
        QTcpSocket* socket = stream->socket;
        if (!socket || !stream->started || stream->finished) return;
        StreamedBody& body = stream->body;
        qint64 limit = body.size;
        if (body.cutAt >= 0) limit = std::min(limit, body.cutAt);
        if (body.pauseAt >= 0) limit = std::min(limit, body.pauseAt);
        while (stream->sent < limit && socket->bytesToWrite() < kWindow) {
            const qint64 length = std::min(kPiece, limit - stream->sent);
            const QByteArray piece = bodyBytes(stream->sent, length);
            if (body.chunked) socket->write(QByteArray::number(length, 16) + "\r\n");
            socket->write(piece);
            if (body.chunked) socket->write("\r\n");
            stream->sent += length;
        }
        stream->paused =
            body.pauseAt >= 0 && stream->sent == body.pauseAt && stream->sent < body.size;
        if (stream->paused || stream->sent < limit) return;
        if (stream->sent >= body.size) {
            if (body.chunked) socket->write("0\r\n\r\n");
        } else if (body.cutAt < 0 || stream->sent < body.cutAt) {
            return;
        }
        // The whole body, or the part before the cut: close once it has been written.
        stream->finished = true;
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    QHash<QByteArray, StreamedBody> routes_;
    QList<QByteArray> requests_;
    QList<StreamPtr> streams_;
};

}  // namespace zoda::test
