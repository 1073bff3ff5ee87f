#include <qcoro/qcorotask.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "app/platform/network_image.h"
#include "app/screens/chat_bubble.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/streaming_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;

namespace {

// The most a TCP socket's buffer may grow to on this system (the last of the three values).
qint64 tcpBufferMax(const char* file) {
    QFile limits(QString::fromLatin1(file));
    if (!limits.open(QIODevice::ReadOnly)) return 8 * 1024 * 1024;
    return limits.readAll().simplified().split(' ').value(2).toLongLong();
}

// What the loopback's two socket buffers and the server's own window may hold beyond what the
// client read.
const qint64 kSocketSlack = tcpBufferMax("/proc/sys/net/ipv4/tcp_rmem") +
                            tcpBufferMax("/proc/sys/net/ipv4/tcp_wmem") + 256 * 1024;

// Keeps the UI thread busy most of the time, as painting and layout do: what the network
// layer reads meanwhile is what it holds.
class BusyUiThread {
public:
    BusyUiThread() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            QElapsedTimer spent;
            spent.start();
            while (spent.elapsed() < 20) {
            }
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

// The streaming server on a thread of its own, as fast as a real one: the UI thread does not
// pace it.
class ServerThread {
public:
    ServerThread() {
        thread_.start();
        context_.moveToThread(&thread_);
        run([this] {
            server_ = std::make_unique<test::StreamingHttpServer>();
            listening_ = server_->listen();
        });
    }
    ~ServerThread() {
        run([this] { server_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    bool isListening() const { return listening_; }
    void route(const QByteArray& path, const test::StreamedBody& body) {
        run([&] { server_->route(path, body); });
    }
    QUrl url(const QString& path) {
        QUrl url;
        run([&] { url = server_->url(path); });
        return url;
    }
    int openConnections() {
        int open = 0;
        run([&] { open = server_->openConnectionCount(); });
        return open;
    }
    qint64 bytesSent(const QByteArray& path) {
        qint64 sent = 0;
        run([&] { sent = server_->bytesSent(path); });
        return sent;
    }

private:
    template <typename F>
    void run(F f) {
        QMetaObject::invokeMethod(&context_, std::move(f), Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<test::StreamingHttpServer> server_;
    bool listening_ = false;
};

}  // namespace

class NetworkImageTest : public QObject {
    Q_OBJECT

private:
    ServerThread stream_;
    test::LocalHttpServer server_;

private slots:
    void initTestCase() {
        QVERIFY(stream_.isListening());
        QVERIFY(server_.listen());
        // Larger than what the socket buffers can hold, so a client without a bound would
        // take in far more than they explain.
        for (const auto& [path, mib] :
             {std::pair{"/300", 300}, std::pair{"/500", 500}, std::pair{"/generated", 300}}) {
            test::StreamedBody body;
            body.size = qint64(mib) * 1024 * 1024;
            body.declareLength = false;
            stream_.route(path, body);
        }
        test::StreamedBody chunked;
        chunked.size = 300 * 1024 * 1024;
        chunked.chunked = true;
        stream_.route("/chunked", chunked);
        test::StreamedBody within;
        within.size = webimage::kMaxBytes;
        within.declareLength = false;
        stream_.route("/within", within);
        test::StreamedBody declared;
        declared.size = 50 * 1024 * 1024;
        stream_.route("/declared", declared);
    }

    // A body without a length is read only up to the bound; what was read is let go.
    void boundWithoutLength_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("300 MiB, no length") << u"/300"_qs;
        QTest::newRow("500 MiB, no length") << u"/500"_qs;
        QTest::newRow("300 MiB, chunked") << u"/chunked"_qs;
        QTest::newRow("50 MiB, announced") << u"/declared"_qs;
    }
    void boundWithoutLength() {
        QFETCH(QString, path);
        BusyUiThread busy;
        const QByteArray data = test::await(webimage::fetchBytes(stream_.url(path)));
        QVERIFY(data.isNull());
        // All the server could hand over before it saw the connection go.
        QVERIFY(test::waitUntil([&] { return stream_.openConnections() == 0; }));
        const qint64 sent = stream_.bytesSent(path.toUtf8());
        QVERIFY2(sent <= webimage::kMaxBytes + webimage::kReadBufferBytes + kSocketSlack,
                 qPrintable(QString::number(sent)));
    }

    // A generated image streamed without a length fails at the bound.
    void generatedImageBound() {
        BusyUiThread busy;
        ChatImageView view(stream_.url(u"/generated"_qs));
        QSignalSpy changed(&view, &ChatImageView::stateChanged);
        QVERIFY(changed.wait(60000));
        QCOMPARE(view.state(), ChatImageView::State::failed);
        QCOMPARE(view.statusText(), u"Failed to load image"_qs);
        QVERIFY(test::waitUntil([&] { return stream_.openConnections() == 0; }));
        const qint64 sent = stream_.bytesSent("/generated");
        QVERIFY2(sent <= webimage::kMaxBytes + webimage::kReadBufferBytes + kSocketSlack,
                 qPrintable(QString::number(sent)));
    }

    // Within the bound, a body without a length comes whole.
    void bodyWithoutLengthWithinBound() {
        const QByteArray data = test::await(webimage::fetchBytes(stream_.url(u"/within"_qs)));
        QCOMPARE(data.size(), webimage::kMaxBytes);
        QVERIFY(data == test::StreamingHttpServer::bodyBytes(0, webimage::kMaxBytes));
    }

    // A picture is decoded, scaled into the box asked for.
    void pictureDecoded() {
        QFile logo(QStringLiteral(ZODA_SOURCE_DIR "/assets/images/zoda_logo.png"));
        QVERIFY(logo.open(QIODevice::ReadOnly));
        const QByteArray bytes = logo.readAll();
        const QSize natural = QImage::fromData(bytes).size();
        QVERIFY(!natural.isEmpty());
        test::HttpResponse picture = test::HttpResponse::text(bytes, "image/png");
        server_.route("/logo.png", picture);
        const QImage image = test::await(webimage::fetch(server_.url(u"/logo.png"_qs)));
        QCOMPARE(image.size(), natural);
        const QImage boxed =
            test::await(webimage::fetch(server_.url(u"/logo.png"_qs), QSize(16, 16)));
        QCOMPARE(boxed.size(), natural.scaled(16, 16, Qt::KeepAspectRatio));
        // A generated image is shown once decoded.
        ChatImageView view(server_.url(u"/logo.png"_qs));
        QSignalSpy changed(&view, &ChatImageView::stateChanged);
        QVERIFY(changed.wait(20000));
        QCOMPARE(view.state(), ChatImageView::State::loaded);
        QCOMPARE(view.size(), ChatImageView::imageSize);
    }
};

ZODA_TEST_MAIN(NetworkImageTest)
#include "tst_network_image.moc"
