#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "settings/build_settings.h"
#include "tests/support/guest_profile.h"
#include "tests/support/local_http_server.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;

// Starts of the real program on one profile, in windows on a private display with openbox.
class TstSingleInstanceX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(site_.listen());
        for (const char* name : {"one", "two"})
            site_.route(QByteArray("/") + name,
                        test::HttpResponse::text(
                            QByteArray("<!doctype html><title>") + name + "</title><p>" + name,
                            "text/html; charset=utf-8"));
    }

    // A second start hands its web address to the running browser, which opens it in a new
    // tab, and exits with 0; its other arguments open nothing. A copy killed on the spot
    // leaves its lock and socket behind, and the next start runs all the same, with the
    // tabs of both starts.
    void laterStartsGoToTheRunningBrowser() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString support = writeProfile(home);

        QProcess first;
        start(first, home, {});
        QVERIFY2(test::waitUntil([&] { return site_.requestCount("/one") > 0; }, 90000),
                 first.readAll().constData());

        QProcess second;
        const QString asked = site_.url(QStringLiteral("/two")).toString();
        start(second, home,
              {asked, QStringLiteral("/etc/passwd"), QStringLiteral("file:///etc/passwd"),
               QStringLiteral("--flag")});
        QVERIFY(second.waitForFinished(60000));
        const QByteArray said = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, said.constData());
        QVERIFY2(!said.contains("off-the-record"), said.constData());
        QVERIFY(test::waitUntil([&] { return site_.requestCount("/two") > 0; }, 60000));
        QCOMPARE(first.state(), QProcess::Running);
        // Stored once the tab was there.
        QVERIFY(test::waitUntil([&] { return sessionUrls(support).size() == 2; }, 30000));

        // Killed: the lock and the socket stay behind.
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(20000));
        const int seen = site_.requestCount("/one");
        QProcess third;
        start(third, home, {});
        QVERIFY2(test::waitUntil([&] { return site_.requestCount("/two") > 1; }, 90000),
                 third.readAll().constData());
        QCOMPARE(third.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(third.processId()), SIGTERM);
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(site_.requestCount("/one") >= seen);
        const QStringList urls = sessionUrls(support);
        QCOMPARE(urls, (QStringList{site_.url(QStringLiteral("/one")).toString(), asked}));
    }

private:
    // A guest who has used the browser before, with one tab on /one.
    QString writeProfile(const QTemporaryDir& home) {
        const QString support = home.filePath(QStringLiteral(".local/share/")) +
                                settings::value("ZODA_COMPANY_NAME") + u'/' +
                                settings::value("ZODA_PRODUCT_NAME");
        test::writeGuestProfile(support, kDevice, QStringLiteral("one"),
                                site_.url(QStringLiteral("/one")));
        return support;
    }
    static QStringList sessionUrls(const QString& support) {
        return test::storedTabUrls(support, kDevice);
    }
    void start(QProcess& browser, const QTemporaryDir& home, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.filePath(QStringLiteral("Documents")));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home.filePath(QStringLiteral("Downloads")));
        browser.setProcessEnvironment(env);
        browser.setProcessChannelMode(QProcess::MergedChannels);
        browser.start(qEnvironmentVariable("ZODA_BUILD_DIR") + QStringLiteral("/browser"),
                      arguments);
        QVERIFY(browser.waitForStarted());
    }

    static inline const QString kDevice = QStringLiteral("device_single_instance");
    test::LocalHttpServer site_;
};

ZODA_X11_TEST_MAIN(TstSingleInstanceX11,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_single_instance_x11.moc"
