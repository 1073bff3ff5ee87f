/*
 * Serves canned or computed HTTP answers to tests on the loopback interface. LocalHttpServer
 * gathers each socket's bytes until parse() finds a complete request, records it, and looks its
 * target up in the routes through answer(). It then either writes the reply with respond() or
 * parks the socket in held_ until release() or close(). Every reply closes its connection, so an
 * answered connection carries one request.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <memory>

namespace zoda::test {

// One request as the server read it.
struct HttpRequest {
    QByteArray method;
    QByteArray target;                      // path and query, as sent
    QByteArray path;                        // target without the query
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    // The asked-for name is lowered to match the keys parse() stored, so header("Content-Type")
    // finds "content-type".
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// What a route answers.
struct HttpResponse {
    int status = 200;
    // These are sent in the given order. A Content-Length among them stops respond() from adding
    // its own.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Keep the connection open without an answer (until release() or close()): a server that
    // stalls.
    bool hold = false;

    // The body length is added later by respond().
    static HttpResponse text(QByteArray body, QByteArray contentType = "text/plain; charset=utf-8",
                             int status = 200) {
        HttpResponse r;
        r.status = status;
        r.headers << qMakePair(QByteArray("Content-Type"), contentType);
        r.body = std::move(body);
        return r;
    }
    // The body is empty, so respond() sends Content-Length: 0.
    static HttpResponse withStatus(int status) {
        HttpResponse r;
        r.status = status;
        return r;
    }
    // A route returning this leaves its socket open and listed in held_.
    static HttpResponse held() {
        HttpResponse r;
        r.hold = true;
        return r;
    }
};

// A small HTTP/1.1 server on 127.0.0.1 for tests: routes map a path (or a path with its query)
// to an answer or to a handler. Unknown paths get 404. Each answer closes its connection.
class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // The slot's context is the server itself, so the connection ends when server_ is destroyed.
    LocalHttpServer() : server_(std::make_unique<QTcpServer>()) {
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(),
                         [this] { acceptAll(); });
    }
    ~LocalHttpServer() { close(); }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Listens on 127.0.0.1, on a free port unless one is given.
    bool listen(quint16 port = 0) { return server_->listen(QHostAddress::LocalHost, port); }
    // Reads 0 until listen() succeeds.
    quint16 port() const { return server_->serverPort(); }
    bool isListening() const { return server_->isListening(); }
    // "http://127.0.0.1:PORT"
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const {
        return QUrl(origin() + pathAndQuery);
    }

    // A route matches the whole target (path and query) first, else the path alone.
    void route(const QByteArray& pathOrTarget, HttpResponse response) {
        // The response is captured by value, so every matching request gets the same answer.
        // Inserting an existing key replaces the earlier route.
        routes_.insert(pathOrTarget, [response](const HttpRequest&) { return response; });
    }
    void route(const QByteArray& pathOrTarget, Handler handler) {
        routes_.insert(pathOrTarget, std::move(handler));
    }
    // Recorded requests and held sockets stay.
    void clearRoutes() { routes_.clear(); }

    // Stops listening and drops every open connection, held ones included.
    void close() {
        server_->close();
        for (const QPointer<QTcpSocket>& s : std::as_const(sockets_)) {
            // abort() drops a socket at once, discarding unsent data. Sockets already deleted read
            // as null and are skipped.
            if (s) s->abort();
        }
        sockets_.clear();
        held_.clear();
    }

    // Answers the held connections with response.
    void release(const HttpResponse& response) {
        // held_ is emptied before any reply is written, so a later held request starts a fresh
        // list.
        const auto held = held_;
        held_.clear();
        for (const QPointer<QTcpSocket>& s : held) {
            if (s) respond(s, response);
        }
    }

    const QList<HttpRequest>& requests() const { return requests_; }
    // Counts by path alone, so requests for "/a?x=1" and "/a" both count toward "/a".
    int requestCount(const QByteArray& path) const {
        int n = 0;
        for (const HttpRequest& r : requests_) n += r.path == path ? 1 : 0;
        return n;
    }
    int heldCount() const { return int(held_.size()); }

private:
    // The socket's slot shares this through a shared_ptr, so the buffer lives as long as that
    // slot.
    struct Connection {
        QByteArray buffer;
    };

    void acceptAll() {
        // Drains every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            sockets_ << QPointer<QTcpSocket>(socket);
            auto state = std::make_shared<Connection>();
            // An incomplete request leaves its bytes in the buffer for the next readyRead.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] {
                state->buffer += socket->readAll();
                HttpRequest request;
                if (!parse(state->buffer, &request)) return;
                // Any bytes past the parsed request are dropped with the buffer.
                state->buffer.clear();
                // The request is recorded before routing, so held and 404 requests are counted
                // too.
                requests_ << request;
                const HttpResponse response = answer(request);
                if (response.hold) {
                    held_ << QPointer<QTcpSocket>(socket);
                } else {
                    respond(socket, response);
                }
            });
            // After this the QPointers in sockets_ and held_ read as null.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

public:
    // A complete request in buffer, or false to wait for more.
    static bool parse(const QByteArray& buffer, HttpRequest* request) {
        // Headers end at the first blank line. Without one the request is incomplete.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return false;
        // Splitting on '\n' leaves a trailing '\r' on each line, which the trimmed() calls remove.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // For example, "GET /a?b=1 HTTP/1.1" gives method GET, target /a?b=1 and path /a.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request->method = first.value(0);
        request->target = first.value(1);
        const qsizetype q = request->target.indexOf('?');
        request->path = q < 0 ? request->target : request->target.left(q);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines with no colon, or a colon at the start, are skipped. A repeated header keeps
            // its last value.
            if (colon <= 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request->headers.insert(name, value);
            // A missing or non-numeric Content-Length counts as 0, which means an empty body.
            if (name == "content-length") length = value.toLongLong();
        }
        // With headers ending at offset 40 and Content-Length 5, the buffer needs 49 bytes (40 + 4
        // + 5) before the request is complete.
        if (buffer.size() < end + 4 + length) return false;
        request->body = buffer.mid(end + 4, length);
        return true;
    }

private:
    HttpResponse answer(const HttpRequest& request) const {
        // An exact target wins over the path. With routes "/a?b=1" and "/a", a request for /a?b=1
        // gets the first and /a?b=2 gets the second.
        auto it = routes_.constFind(request.target);
        if (it == routes_.constEnd()) it = routes_.constFind(request.path);
        if (it == routes_.constEnd()) return HttpResponse::text("not found", "text/plain", 404);
        return (*it)(request);
    }

    // Any code not listed gets the phrase "Status".
    static QByteArray reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 204:
                return "No Content";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 304:
                return "Not Modified";
            case 400:
                return "Bad Request";
            case 401:
                return "Unauthorized";
            case 403:
                return "Forbidden";
            case 404:
                return "Not Found";
            case 429:
                return "Too Many Requests";
            case 500:
                return "Internal Server Error";
            case 503:
                return "Service Unavailable";
            default:
                return "Status";
        }
    }

public:
    // Writes the answer and closes the connection.
    static void respond(QTcpSocket* socket, const HttpResponse& response) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                          reason(response.status) + "\r\n";
        // A route's own Content-Length is sent unchanged, whatever the body size.
        bool hasLength = false;
        for (const auto& [name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) hasLength = true;
        }
        if (!hasLength)
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        // Connection: close matches the disconnect below, which ends the connection after this
        // reply.
        head += "Connection: close\r\n\r\n";
        socket->write(head + response.body);
        socket->disconnectFromHost();  // after the pending bytes are written
    }

private:
    std::unique_ptr<QTcpServer> server_;
    // Keyed by the exact target or by the path alone. answer() tries the target first.
    QHash<QByteArray, Handler> routes_;
    QList<HttpRequest> requests_;
    // Every accepted socket, so that close() can abort the ones still alive.
    QList<QPointer<QTcpSocket>> sockets_;
    QList<QPointer<QTcpSocket>> held_;
};

}  // namespace zoda::test
