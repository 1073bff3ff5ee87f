#include "single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "build_settings.h"

namespace {

constexpr int kMaxAddresses = 32;
constexpr int kMaxAddressLength = 8192;
// What one later start may send: the addresses and their line ends.
constexpr qint64 kMaxMessage = qint64(kMaxAddresses) * (kMaxAddressLength + 1) + 16;
// How long a later start tries to reach a browser that holds the lock but may still be
// starting (it answers once its event loop runs).
constexpr int kReachMs = 30000;
const QByteArray kHello = QByteArrayLiteral("zoda-open\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");

// The socket's peer runs as this process's user.
bool peerIsSameUser(QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QString profileFolder, QObject* parent)
    : QObject(parent), folder_(QDir::cleanPath(profileFolder)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::defaultProfileFolder() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = QDir::homePath();
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) base = home + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + u'/' + zoda::settings::value("ZODA_COMPANY_NAME") + u'/' +
                           zoda::settings::value("ZODA_PRODUCT_NAME"));
}

QString SingleInstance::serverPath(const QString& profileFolder) {
    // Beside the lock when the path fits a socket's address (108 bytes), else in the
    // user's runtime folder under the folder's digest.
    const QString inFolder = QDir::cleanPath(profileFolder) + QStringLiteral("/instance.socket");
    if (inFolder.toLocal8Bit().size() < 100) return inFolder;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(profileFolder).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(24);
    return runtime + QStringLiteral("/zoda-browser-") + QString::fromLatin1(digest);
}

QList<QUrl> SingleInstance::webAddresses(const QStringList& arguments) {
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        if (urls.size() >= kMaxAddresses) break;
        if (argument.size() > kMaxAddressLength || argument.startsWith(u'-')) continue;
        const QUrl url(argument, QUrl::StrictMode);
        const QString scheme = url.scheme();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
            continue;
        urls.append(url);
    }
    return urls;
}

SingleInstance::Start SingleInstance::start(const QStringList& arguments) {
    QDir().mkpath(folder_);
    const QString path = serverPath(folder_);
    lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/instance.lock"));
    // Only a dead owner makes the lock stale, however old it is.
    lock_->setStaleLockTime(0);
    const QList<QUrl> urls = webAddresses(arguments);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock_->tryLock(0)) {
            // A socket file left by a copy that died would refuse the listen.
            QLocalServer::removeServer(path);
            server_ = new QLocalServer(this);
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
            if (!server_->listen(path))
                qWarning().noquote()
                    << "[Host] Later starts cannot reach this one:" << server_->errorString();
            return Start::primary;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            // No lock can be made there (a read-only or full disk): a copy that runs may still
            // listen; else this one runs on its own, as it did before there was a lock.
            if (handOver(urls)) return Start::handedOver;
            qWarning().noquote() << "[Host] Cannot lock the profile folder" << folder_
                                 << "; later starts will not find this one";
            lock_.reset();
            return Start::primary;
        }
        if (handOver(urls)) return Start::handedOver;
        if (waited.elapsed() > kReachMs) {
            error_ = QStringLiteral("another copy holds the profile %1 and does not answer")
                         .arg(folder_);
            return Start::failed;
        }
        QThread::msleep(100);
    }
}

bool SingleInstance::handOver(const QList<QUrl>& urls) {
    QLocalSocket socket;
    socket.connectToServer(serverPath(folder_));
    if (!socket.waitForConnected(1000)) return false;
    QByteArray message = kHello;
    for (const QUrl& url : urls) message += url.toEncoded() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(5000)) return false;
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (!answer.contains('\n') && waited.elapsed() < kReachMs) {
        if (!socket.waitForReadyRead(1000) && socket.state() != QLocalSocket::ConnectedState) break;
        answer += socket.read(16);
    }
    return answer == kDone;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            qWarning().noquote() << "[Host] Refused a local connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kMaxMessage);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        onReadable(socket);
    }
}

void SingleInstance::onReadable(QLocalSocket* socket) {
    // The message stays in the socket's bounded buffer until its blank line has come.
    const QByteArray message = socket->peek(kMaxMessage);
    if (!message.startsWith(kHello.left(qMin(message.size(), kHello.size()))) ||
        (message.size() >= kMaxMessage && !message.endsWith("\n\n"))) {
        socket->abort();
        return;
    }
    if (message.size() < kHello.size() || !message.endsWith("\n\n")) return;
    socket->read(message.size());
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // The lines come from another process: only what passes the same check is opened.
    QStringList lines;
    for (const QByteArray& line : message.mid(kHello.size()).split('\n'))
        if (!line.isEmpty()) lines.append(QString::fromUtf8(line));
    const QList<QUrl> urls = webAddresses(lines);
    socket->write(kDone);
    socket->flush();
    socket->disconnectFromServer();
    emit activationRequested(urls);
}
