// The whole account road in the real program, as a user walks it: `browser` in a real window
// (a private Xvfb with openbox, both started and stopped here), real key and mouse input
// (xdotool, through XTest), the real Auth and Firestore emulators, and a page served from
// 127.0.0.1. A new user chooses a language, creates an account on the sign-in screen, browses
// the page, bookmarks it and signs out from the drawer; then a fresh profile (new home and XDG
// folders) signs in with the same account and finds the history, the bookmark and the speed
// dial back. Every step waits for what it needs: a window, a file, a request, a document at
// the emulator, or the screen standing still with the expected colour in place.
//
// Set ZODA_TEST_SCREENSHOTS to a folder to keep a screenshot of every step there.
// Needs Xvfb, openbox, xdotool, xprop, xwininfo and ImageMagick's import.
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <functional>
#include <memory>

#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/local_http_server.h"
#include "tests/support/openbox_display.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using zoda::test::HttpRequest;
using zoda::test::HttpResponse;

namespace {

constexpr int kStepTimeoutMs = 60000;
const QString kPassword = QStringLiteral("road-secret-42");
const QString kPageTitle = QStringLiteral("Round trip page");

void dieWithParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Stops a process this test started, by its pid: politely first.
void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(15000)) {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }
}

// The rows of one query on a SQLite file (its parameters bound in order), each row's columns
// joined by '|'.
QStringList sqlRows(const QString& path, const QString& sql, const QStringList& parameters) {
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
        for (int i = 0; i < parameters.size(); ++i)
            sqlite3_bind_text(statement, i + 1, parameters[i].toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            rows << columns.join(u'|');
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The user's visit of url, its bookmark and its speed-dial entry in a main store, one line
// each: the titles of the visits, the titles of the bookmarks, the visit counts of the entries.
QStringList keptOnDisk(const QString& store, const QString& uid, const QString& url) {
    QStringList kept;
    for (const char* query : {"SELECT title FROM history WHERE user_id = ?1 AND url = ?2",
                              "SELECT title FROM bookmarks WHERE user_id = ?1 AND url = ?2",
                              "SELECT visit_count FROM speed_dial WHERE user_id = ?1 AND url = ?2"})
        kept << sqlRows(store, QString::fromLatin1(query), {uid, url}).join(u',');
    return kept;
}

// One visit of the page, bookmarked once, one visit counted on the speed dial.
QStringList expectedOnDisk() {
    return {kPageTitle, kPageTitle, QStringLiteral("1")};
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool isGold(QRgb c) {
    return qRed(c) > 220 && qGreen(c) > 160 && qGreen(c) < 220 && qBlue(c) < 110;
}
bool isTeal(QRgb c) {
    return qRed(c) < 80 && qGreen(c) > 140 && qBlue(c) > 110;
}

// A private X display with a window manager, and the tools that act on it.
class XDisplay {
public:
    QString start() {
        QString error;
        if (!display_.start({}, &error)) return QStringLiteral("No display: ") + error;
        name_ = QString::fromLatin1(display_.display());
        return {};
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        return env;
    }

    QByteArray run(const QString& program, const QStringList& arguments,
                   int timeoutMs = 30000) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, arguments);
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(2000);
        }
        return process.readAllStandardOutput();
    }

    QImage capture() const {
        return QImage::fromData(
            run(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}),
            "PNG");
    }

    void click(QPoint at) const {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    }
    void type(const QString& text) const {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    }
    void key(const QString& keys) const {
        run(QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} +
                keys.split(u' '));
    }

private:
    zoda::test::OpenboxDisplay display_;
    QString name_;
};

// One run of the real program in a profile folder of its own.
class Browser {
public:
    Browser(const XDisplay& display, const QString& home) : display_(display), home_(home) {}
    ~Browser() { stop(); }

    QString dataFolder() const { return home_ + QStringLiteral("/share/ZODA/browser"); }
    QString preferencesFile() const {
        return dataFolder() + QStringLiteral("/shared_preferences.json");
    }
    QString mainStore() const { return home_ + QStringLiteral("/Documents/zoda_browser.db"); }
    QString errors() {
        errors_ += process_.readAllStandardError();
        return QString::fromUtf8(errors_.right(4000));
    }

    bool start() {
        QProcessEnvironment env = display_.environment();
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_ + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home_ + QStringLiteral("/Documents"));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home_ + QStringLiteral("/Downloads"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString runtime = home_ + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process_.setProcessEnvironment(env);
        dieWithParent(process_);
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this] { errors_ += process_.readAllStandardError(); });
        const QString build = qEnvironmentVariableIsSet("ZODA_BUILD_DIR")
                                  ? qEnvironmentVariable("ZODA_BUILD_DIR")
                                  : QCoreApplication::applicationDirPath() + QStringLiteral("/..");
        process_.start(build + QStringLiteral("/browser"), {});
        if (!process_.waitForStarted(10000)) return false;
        // The window, found by its title once it is mapped. Polled, not "search --sync": a
        // window that goes away during a search ends that xdotool with an X error.
        QByteArray id;
        zoda::test::waitUntil(
            [&] {
                id = display_
                         .run(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"), QString::number(process_.processId()),
                               QStringLiteral("--name"), QStringLiteral("^ZODA Browser$")})
                         .split('\n')
                         .value(0)
                         .trimmed();
                return !id.isEmpty() || !running();
            },
            kStepTimeoutMs);
        if (id.isEmpty()) return false;
        // xwininfo, not xdotool: under a window manager xdotool reports the frame's offsets.
        for (const QByteArray& line :
             display_
                 .run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)})
                 .split('\n')) {
            const QList<QByteArray> kv = line.split(':');
            if (kv.size() != 2) continue;
            if (kv[0].trimmed() == "Absolute upper-left X") origin_.setX(kv[1].trimmed().toInt());
            if (kv[0].trimmed() == "Absolute upper-left Y") origin_.setY(kv[1].trimmed().toInt());
        }
        return true;
    }

    void stop() { stopProcess(process_); }

    // Waits until the program shows a second window of its own (a menu).
    bool waitForPopup() {
        return zoda::test::waitUntil(
            [this] {
                return display_
                           .run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(process_.processId())})
                           .trimmed()
                           .split('\n')
                           .size() > 1;
            },
            kStepTimeoutMs);
    }
    bool running() const { return process_.state() == QProcess::Running; }

    // A point of the window, in the window's own coordinates, on the screen.
    QPoint at(int x, int y) const { return origin_ + QPoint(x, y); }
    void click(int x, int y) const { display_.click(at(x, y)); }

    // What a step waits for: the colour of one point of the window.
    struct Look {
        QPoint point;
        std::function<bool(QRgb)> check;
    };

    // Waits until, for one of the looks, the screen around its point stands still (two
    // captures alike; the rest may move, e.g. a text cursor) and the point's colour satisfies
    // its check. Returns that look's index, or -1 when none came.
    int waitForAny(const QList<Look>& looks, const char* step) {
        QList<QImage> previous(looks.size());
        QImage screen;
        int found = -1;
        zoda::test::waitUntil(
            [&] {
                if (!running()) return true;
                screen = display_.capture();
                for (int i = 0; i < looks.size(); ++i) {
                    const QPoint point = at(looks[i].point.x(), looks[i].point.y());
                    const QImage now = screen.copy(QRect(point - QPoint(24, 12), QSize(49, 25)));
                    const bool still = !previous[i].isNull() && now == previous[i];
                    previous[i] = now;
                    if (still && looks[i].check(screen.pixel(point))) found = i;
                }
                return found >= 0;
            },
            kStepTimeoutMs);
        screenshot(step, screen);
        if (found < 0 && !screen.isNull()) {
            const QPoint point = at(looks[0].point.x(), looks[0].point.y());
            qWarning("%s: the screen at %d,%d shows #%06x", step, point.x(), point.y(),
                     unsigned(screen.pixel(point) & 0xFFFFFF));
        }
        return found;
    }
    bool waitForScreen(QPoint point, const std::function<bool(QRgb)>& check, const char* step) {
        return waitForAny({{point, check}}, step) == 0;
    }

    void screenshot(const char* step, QImage image = {}) const {
        const QString folder = qEnvironmentVariable("ZODA_TEST_SCREENSHOTS");
        if (folder.isEmpty()) return;
        if (image.isNull()) image = display_.capture();
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QString::fromLatin1(step) + QStringLiteral(".png")));
    }

private:
    const XDisplay& display_;
    QString home_;
    QProcess process_;
    QByteArray errors_;
    QPoint origin_;
};

}  // namespace

class AccountRoundTripTest : public QObject {
    Q_OBJECT

    zoda::test::FirebaseEmulators& emulators() { return zoda::test::FirebaseEmulators::shared(); }

    // The documents of one of the user's collections whose field url is url.
    int cloudDocumentsFor(const QString& uid, const QString& collection, const QString& url) {
        int found = 0;
        for (const QJsonObject& document :
             emulators().ownerDocuments(QStringLiteral("users/%1/%2").arg(uid, collection))) {
            const QJsonObject field = document.value(QStringLiteral("fields"))
                                          .toObject()
                                          .value(QStringLiteral("url"))
                                          .toObject();
            if (field.value(QStringLiteral("stringValue")).toString() == url) ++found;
        }
        return found;
    }

    // The uid the credential store keeps for the emulators' project ("" when none).
    static QString storedUid() {
        zoda::plugins::FirebaseAuthPlugin client;
        zoda::test::await(client.loadPersistedUser());
        return client.currentUser() ? client.currentUser()->uid : QString();
    }

    // The browser after a sign-in. The welcome dialog of a new user, when it comes, is closed
    // with its button (its mark in the preferences names the user).
    bool waitForBrowser(Browser& browser, const QString& uid, const char* step) {
        const QPoint welcomeButton(540, 622);
        const QPoint quickButton(985, 780);  // the bottom bar's teal button, dimmed under a dialog
        const int seen = browser.waitForAny({{welcomeButton, isGold}, {quickButton, isTeal}}, step);
        if (seen != 0) return seen == 1;
        browser.click(welcomeButton.x(), welcomeButton.y());
        return zoda::test::waitUntil(
                   [&] {
                       return readJson(browser.preferencesFile())
                           .value(QStringLiteral("welcome_popup_seen_") + uid)
                           .toBool();
                   },
                   kStepTimeoutMs) &&
               browser.waitForScreen(quickButton, isTeal, step);
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QFAIL(
                "No session bus: run the tests as scripts/test.sh does (dbus-run-session with an "
                "unlocked "
                "gnome-keyring).");
        ZODA_REQUIRE_EMULATORS();
    }

    void newUserThenFreshProfile() {
        XDisplay display;
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        zoda::test::LocalHttpServer server;
        QVERIFY(server.listen());
        bool loaded = false;
        server.route("/page.html", HttpResponse::text(QStringLiteral(R"(<!doctype html><html><head>
<meta charset="utf-8"><title>%1</title></head><body style="background:#fff"><h1>%1</h1>
<script>addEventListener('load', () => fetch('/loaded', {cache: 'no-store'}));</script></body></html>)")
                                                          .arg(kPageTitle)
                                                          .toUtf8(),
                                                      "text/html; charset=utf-8"));
        server.route("/loaded", [&loaded](const HttpRequest&) {
            loaded = true;
            return HttpResponse::withStatus(204);
        });
        server.route("/favicon.ico", HttpResponse::withStatus(404));
        const QString pageUrl = server.origin() + QStringLiteral("/page.html");
        const QString email = zoda::test::uniqueEmail();
        QString uid;

        // The first profile: a new user.
        {
            QTemporaryDir home;
            Browser browser(display, home.path());
            QVERIFY2(browser.start(), qPrintable(browser.errors()));

            // The language screen: choose Chinese, then go on.
            QVERIFY2(browser.waitForScreen(QPoint(1200, 748), isTeal, "01-language"),
                     qPrintable(browser.errors()));
            browser.click(942, 491);
            QVERIFY(browser.waitForScreen(
                QPoint(942, 491), [](QRgb) { return true; }, "02-language-chosen"));
            browser.click(640, 748);
            QVERIFY(zoda::test::waitUntil(
                [&] {
                    return readJson(browser.preferencesFile())
                        .value(QStringLiteral("first_launch_completed"))
                        .toBool();
                },
                kStepTimeoutMs));
            QCOMPARE(
                readJson(browser.preferencesFile()).value(QStringLiteral("app_locale")).toString(),
                QStringLiteral("zh"));

            // The sign-in screen (sign-in mode, the e-mail field focused): over to sign-up,
            // then name, e-mail and password by keyboard, and the button.
            QVERIFY2(browser.waitForScreen(QPoint(540, 523), isGold, "03-sign-in"),
                     qPrintable(browser.errors()));
            display.key(QStringLiteral("Tab Tab Tab space"));
            QVERIFY(browser.waitForScreen(QPoint(540, 557), isGold, "04-sign-up"));
            display.key(QStringLiteral("shift+Tab shift+Tab shift+Tab shift+Tab"));
            display.type(QStringLiteral("Ada Road"));
            display.key(QStringLiteral("Tab"));
            display.type(email);
            display.key(QStringLiteral("Tab"));
            display.type(kPassword);
            browser.screenshot("05-sign-up-filled");
            browser.click(540, 557);

            // The sign-in is kept in the credential store for the next start, under the
            // account just created.
            QVERIFY2(zoda::test::waitUntil([&] { return !(uid = storedUid()).isEmpty(); },
                                           kStepTimeoutMs),
                     qPrintable(browser.errors()));
            QVERIFY2(waitForBrowser(browser, uid, "06-browser"), qPrintable(browser.errors()));
            const QJsonObject lookup =
                emulators()
                    .ownerAuthRequest(QStringLiteral("accounts:lookup"),
                                      {{QStringLiteral("localId"), QJsonArray{uid}}})
                    .object();
            const QJsonObject account =
                lookup.value(QStringLiteral("users")).toArray().at(0).toObject();
            QCOMPARE(account.value(QStringLiteral("email")).toString(), email);
            QCOMPARE(account.value(QStringLiteral("displayName")).toString(),
                     QStringLiteral("Ada Road"));

            // Browse the local page; the visit reaches the cloud copy.
            browser.click(639, 71);
            display.type(pageUrl);
            display.key(QStringLiteral("Return"));
            QVERIFY2(zoda::test::waitUntil([&] { return loaded; }, kStepTimeoutMs),
                     qPrintable(browser.errors()));
            QVERIFY2(
                zoda::test::waitUntil(
                    [&] { return cloudDocumentsFor(uid, QStringLiteral("history"), pageUrl) == 1; },
                    kStepTimeoutMs),
                qPrintable(browser.errors()));

            // Bookmark it with the address bar's bookmark button.
            QVERIFY(browser.waitForScreen(
                QPoint(100, 300), [](QRgb c) { return c == qRgb(255, 255, 255); }, "08-page"));
            browser.click(1205, 71);
            QVERIFY2(zoda::test::waitUntil(
                         [&] {
                             return cloudDocumentsFor(uid, QStringLiteral("bookmarks"), pageUrl) ==
                                    1;
                         },
                         kStepTimeoutMs),
                     qPrintable(browser.errors()));

            // Sign out from the drawer's profile menu: the speed dial goes up with the rest,
            // and the credential store forgets the user.
            browser.click(149, 769);
            QVERIFY(browser.waitForScreen(QPoint(40, 120), isGold, "09-drawer"));
            browser.click(255, 120);
            QVERIFY(browser.waitForPopup());
            browser.screenshot("10-profile-menu");
            display.key(QStringLiteral("Down Return"));
            QVERIFY2(zoda::test::waitUntil(
                         [&] {
                             return cloudDocumentsFor(uid, QStringLiteral("speed_dial"), pageUrl) ==
                                    1;
                         },
                         kStepTimeoutMs),
                     qPrintable(browser.errors()));
            QVERIFY(zoda::test::waitUntil([&] { return storedUid().isEmpty(); }, kStepTimeoutMs));
            browser.screenshot("11-signed-out");
            browser.stop();

            // What the first profile kept on disk.
            QCOMPARE(keptOnDisk(browser.mainStore(), uid, pageUrl), expectedOnDisk());
        }

        // A fresh profile: the same account signs in and finds its data back.
        {
            QTemporaryDir home;
            Browser browser(display, home.path());
            QVERIFY2(browser.start(), qPrintable(browser.errors()));
            QVERIFY2(browser.waitForScreen(QPoint(1200, 748), isTeal, "12-language"),
                     qPrintable(browser.errors()));
            browser.click(640, 748);
            QVERIFY2(browser.waitForScreen(QPoint(540, 523), isGold, "13-sign-in"),
                     qPrintable(browser.errors()));
            display.type(email);
            display.key(QStringLiteral("Tab"));
            display.type(kPassword);
            browser.screenshot("14-sign-in-filled");
            browser.click(540, 523);
            QVERIFY(zoda::test::waitUntil([&] { return storedUid() == uid; }, kStepTimeoutMs));
            // The restore runs before the browser opens.
            QVERIFY2(waitForBrowser(browser, uid, "15-browser"), qPrintable(browser.errors()));
            browser.stop();
            QCOMPARE(keptOnDisk(browser.mainStore(), uid, pageUrl), expectedOnDisk());
            // The new profile kept the English of its first start.
            QVERIFY(!readJson(browser.preferencesFile()).contains(QStringLiteral("app_locale")));
        }
    }

    // A guest with tabs open in two workspaces creates an account from the drawer: the same
    // tabs are the account's, also after the program starts again.
    void guestTabsBecomeTheAccounts() {
        // The credential store is shared by the test functions: an earlier one may end signed
        // in, and this one starts as a guest.
        {
            zoda::plugins::FirebaseAuthPlugin client;
            zoda::test::await(client.loadPersistedUser());
            if (client.currentUser()) zoda::test::await(client.signOut());
            QVERIFY(storedUid().isEmpty());
        }
        XDisplay display;
        const QString problem = display.start();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        zoda::test::LocalHttpServer server;
        QVERIFY(server.listen());
        for (const char* page : {"/a.html", "/b.html", "/c.html"})
            server.route(page,
                         HttpResponse::text(QByteArray("<!doctype html><title>") + page +
                                                "</title><body style=\"background:#fff\">" + page,
                                            "text/html; charset=utf-8"));
        server.route("/favicon.ico", HttpResponse::withStatus(404));
        const QString a = server.origin() + QStringLiteral("/a.html");
        const QString b = server.origin() + QStringLiteral("/b.html");
        const QString c = server.origin() + QStringLiteral("/c.html");

        // A guest of an earlier start: two tabs in "default", one in "study", which is shown.
        QTemporaryDir home;
        Browser browser(display, home.path());
        const QString deviceId =
            QStringLiteral("device_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString guestSession =
            QStringLiteral(
                R"({"currentWorkspace":"study","workspaces":{)"
                R"("default":{"currentIndex":1,"tabs":[{"id":"g1","url":"%1","title":"A"},{"id":"g2","url":"%2","title":"B"}]},)"
                R"("study":{"currentIndex":0,"tabs":[{"id":"g3","url":"%3","title":"C"}]}}})")
                .arg(a, b, c);
        QDir().mkpath(browser.dataFolder());
        QFile prefs(browser.preferencesFile());
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(QJsonDocument(
                        QJsonObject{{QStringLiteral("first_launch_completed"), true},
                                    {QStringLiteral("welcome_popup_seen_anonymous"), true},
                                    {QStringLiteral("zoda_device_id"), deviceId},
                                    {QStringLiteral("browser_session_") + deviceId, guestSession}})
                        .toJson());
        prefs.close();
        // The tabs of a stored session, workspace by workspace: "workspace url", the selected
        // workspace first.
        auto sessionOf = [&](const QString& userId) {
            const QJsonObject session =
                QJsonDocument::fromJson(readJson(browser.preferencesFile())
                                            .value(QStringLiteral("browser_session_") + userId)
                                            .toString()
                                            .toUtf8())
                    .object();
            QStringList tabs{session.value(QStringLiteral("currentWorkspace")).toString()};
            const QJsonObject workspaces = session.value(QStringLiteral("workspaces")).toObject();
            for (const QString& workspace : {QStringLiteral("default"), QStringLiteral("study")})
                for (const QJsonValue& tab :
                     workspaces.value(workspace).toObject().value(QStringLiteral("tabs")).toArray())
                    tabs << workspace + u' ' +
                                tab.toObject().value(QStringLiteral("url")).toString();
            return tabs;
        };
        const QStringList expected{QStringLiteral("study"), QStringLiteral("default ") + a,
                                   QStringLiteral("default ") + b, QStringLiteral("study ") + c};

        QVERIFY2(browser.start(), qPrintable(browser.errors()));
        QVERIFY2(zoda::test::waitUntil([&] { return server.requestCount("/c.html") > 0; },
                                       kStepTimeoutMs),
                 qPrintable(browser.errors()));
        QVERIFY(browser.waitForScreen(QPoint(985, 780), isTeal, "21-guest-tabs"));

        // The drawer's sign-in prompt, then sign-up mode, name, e-mail and password.
        browser.click(149, 769);
        QVERIFY(browser.waitForScreen(QPoint(40, 120), isGold, "22-drawer"));
        browser.click(255, 120);
        // This window is wider than the first start's: the form stands at x 640 (its button's
        // colour is looked at left of its text).
        QVERIFY2(browser.waitForScreen(QPoint(560, 523), isGold, "23-sign-in"),
                 qPrintable(browser.errors()));
        browser.click(718, 578);
        QVERIFY(browser.waitForScreen(QPoint(560, 557), isGold, "24-sign-up"));
        display.key(QStringLiteral("shift+Tab shift+Tab shift+Tab shift+Tab"));
        display.type(QStringLiteral("Tab Keeper"));
        display.key(QStringLiteral("Tab"));
        display.type(zoda::test::uniqueEmail());
        display.key(QStringLiteral("Tab"));
        display.type(kPassword);
        browser.screenshot("24-sign-up-filled");
        browser.click(560, 557);
        QString uid;
        QVERIFY2(
            zoda::test::waitUntil([&] { return !(uid = storedUid()).isEmpty(); }, kStepTimeoutMs),
            qPrintable(browser.errors()));
        QVERIFY2(zoda::test::waitUntil([&] { return sessionOf(uid) == expected; }, kStepTimeoutMs),
                 qPrintable(sessionOf(uid).join(u'\n')));
        QVERIFY2(zoda::test::waitUntil([&] { return server.requestCount("/c.html") > 1; },
                                       kStepTimeoutMs),
                 qPrintable(browser.errors()));
        browser.screenshot("25-account-browser");
        browser.stop();

        // The next start: signed in from the credential store, the same tabs, "study" shown.
        const int shownBefore = server.requestCount("/c.html");
        QVERIFY2(browser.start(), qPrintable(browser.errors()));
        QVERIFY2(zoda::test::waitUntil([&] { return server.requestCount("/c.html") > shownBefore; },
                                       kStepTimeoutMs),
                 qPrintable(browser.errors()));
        browser.screenshot("26-after-restart");
        browser.stop();
        QCOMPARE(sessionOf(uid), expected);
        QCOMPARE(storedUid(), uid);
        // Signed out for the next test of this program.
        zoda::plugins::FirebaseAuthPlugin client;
        zoda::test::await(client.loadPersistedUser());
        zoda::test::await(client.signOut());
    }
};

ZODA_TEST_MAIN(AccountRoundTripTest)
#include "tst_account_round_trip.moc"
