/*
 * Checks net::finishWithin against a local HTTP server whose /answer route replies "fine" and
 * whose /stall route gives no reply before the deadline. Each data row issues one GET, awaits
 * finishWithin with the row's deadline and compares its result with the expected inTime. A reply
 * in time must keep its body and come back before the deadline. A stalled reply must end finished
 * with OperationCanceledError, and no earlier than its deadline.
 */
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <memory>

#include "engine/reply_deadline.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using test::HttpResponse;

// The one deadline of the HTTP clients: an answer in time is kept, a stalled request is aborted
// at its deadline and never before it.
class TstReplyDeadline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(server_.listen()); }
    void init() {
        server_.route("/answer", HttpResponse::text("fine"));
        server_.route("/stall", HttpResponse::held());
    }
    // Answers whatever /stall still holds with a 200, so no request stays open into the next row.
    void cleanup() { server_.release(HttpResponse::withStatus(200)); }

    void deadline_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<bool>("inTime");
        QTest::newRow("answered") << "/answer" << 5000 << true;
        QTest::newRow("stalled, short deadline") << "/stall" << 250 << false;
        QTest::newRow("stalled, longer deadline") << "/stall" << 900 << false;
    }
    void deadline() {
        QFETCH(QString, path);
        QFETCH(int, deadlineMs);
        QFETCH(bool, inTime);
        QNetworkAccessManager network;
        // Declared after network, so the reply is deleted first when the row ends.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server_.url(path))));
        QElapsedTimer elapsed;
        // Started before finishWithin is called, so for a 250 ms deadline an abort that is never
        // early gives an elapsed time of at least 250.
        elapsed.start();
        const bool finished =
            test::await(net::finishWithin(reply.get(), std::chrono::milliseconds(deadlineMs)));
        QCOMPARE(finished, inTime);
        QVERIFY(reply->isFinished());
        if (inTime) {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll(), QByteArray("fine"));
            QVERIFY(elapsed.elapsed() < deadlineMs);
        } else {
            QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
            // Not before its time, whatever the timer's slack.
            QVERIFY2(elapsed.elapsed() >= deadlineMs,
                     qPrintable(QString::number(elapsed.elapsed())));
        }
    }

private:
    // One server listens for the whole run, and its routes are set again before each row.
    test::LocalHttpServer server_;
};

ZODA_TEST_MAIN(TstReplyDeadline)
#include "tst_reply_deadline.moc"
