/*
 * Checks which arguments a later start may hand to the running browser.
 * SingleInstance::webAddresses is tested as a plain function over argument lists. The socket cases
 * start a primary instance in a temporary folder, connect a raw QLocalSocket to serverPath for
 * that folder, write one message and wait for the server to drop the connection. An accepted
 * message gets the reply "ok\n" and exactly one activationRequested signal carrying the URL list.
 * A rejected one gets neither.
 */
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "host/single_instance.h"

// What a later start may hand to the running browser: only web addresses, from a peer that
// speaks the hand-over and stays within its bounds.
class TstSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // Only http and https addresses that have a host pass. Adding 9000 characters makes an address
    // too long, and of 40 addresses only the first 32 pass, in order.
    void onlyWebAddressesPass_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("passed");
        const QString web = QStringLiteral("https://example.com/a?b=c");
        // A numeric host with a port passes and comes back from toString unchanged.
        QTest::newRow("web addresses") << QStringList{web, QStringLiteral("http://127.0.0.1:8/")}
                                       << QStringList{web, QStringLiteral("http://127.0.0.1:8/")};
        QTest::newRow("paths and local schemes")
            << QStringList{QStringLiteral("/etc/passwd"),
                           QStringLiteral("file:///etc/passwd"),
                           QStringLiteral("javascript:alert(1)"),
                           QStringLiteral("data:text/html,<b>x</b>"),
                           QStringLiteral("qrc:/x"),
                           QStringLiteral("about:blank"),
                           QStringLiteral("ftp://example.com/")}
            << QStringList{};
        QTest::newRow("options and hostless")
            << QStringList{QStringLiteral("--type=renderer"), QStringLiteral("-https://x.com"),
                           QStringLiteral("https:///path")}
            << QStringList{};
        QTest::newRow("too long") << QStringList{QStringLiteral("https://example.com/") +
                                                 QString(9000, u'a')}
                                  << QStringList{};
        QStringList many;
        for (int i = 0; i < 40; ++i) many << QStringLiteral("https://example.com/%1").arg(i);
        // The count is capped rather than the whole list being rejected: 40 go in and the first 32
        // come out.
        QTest::newRow("too many") << many << many.mid(0, 32);
    }
    void onlyWebAddressesPass() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, passed);
        QStringList got;
        // String forms are compared, so order and spelling must both be kept.
        for (const QUrl& url : SingleInstance::webAddresses(arguments)) got << url.toString();
        QCOMPARE(got, passed);
    }

    // The running browser opens what a peer sends only after the whole hand-over came, and
    // checks each line itself; a peer that sends something else is cut off.
    void handOverIsCheckedAgainByTheRunningBrowser_data() {
        // A message is a "zoda-open" line, then one address per line, ended by a blank line. File
        // lines are dropped on the running side too. An empty list is still answered, while a
        // wrong greeting, or 300000 bytes with no end, is cut off unanswered.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("answered");
        QTest::newRow("addresses") << QByteArray("zoda-open\nhttps://a.example/\nfile:///etc/x\n\n")
                                   << QStringList{QStringLiteral("https://a.example/")} << true;
        QTest::newRow("window only") << QByteArray("zoda-open\n\n") << QStringList{} << true;
        QTest::newRow("another greeting")
            << QByteArray("hello\nhttps://a.example/\n\n") << QStringList{} << false;
        QTest::newRow("no end, too long")
            << QByteArray("zoda-open\nhttps://a.example/") + QByteArray(300000, 'a')
            << QStringList{} << false;
    }
    void handOverIsCheckedAgainByTheRunningBrowser() {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, opened);
        QFETCH(bool, answered);
        QTemporaryDir folder;
        SingleInstance running(folder.path());
        // The folder is fresh, so this first start must become the primary.
        QCOMPARE(running.start({}), SingleInstance::Start::primary);
        QSignalSpy asked(&running, &SingleInstance::activationRequested);

        QLocalSocket peer;
        peer.connectToServer(SingleInstance::serverPath(folder.path()));
        QVERIFY(peer.waitForConnected(5000));
        peer.write(message);
        // The server drops the connection whether it accepts or rejects the message, so the wait
        // ends in both cases, bounded at 10 s.
        QSignalSpy gone(&peer, &QLocalSocket::disconnected);
        QVERIFY(gone.wait(10000));
        const QByteArray answer = peer.readAll();
        // An answered row needs exactly "ok\n" and one signal. The others need neither.
        QCOMPARE(answer == "ok\n", answered);
        QCOMPARE(asked.size(), answered ? 1 : 0);
        if (answered) {
            QStringList got;
            // The URL list is the first argument of the first emission.
            for (const QUrl& url : asked.first().first().value<QList<QUrl>>())
                got << url.toString();
            QCOMPARE(got, opened);
        }
    }
};

// No widgets are needed, so only a QCoreApplication runs.
QTEST_GUILESS_MAIN(TstSingleInstance)

#include "tst_single_instance.moc"
