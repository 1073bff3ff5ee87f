/*
 * Tests the rules one web view uses to decide what to do with page requests. A new-window request
 * either opens a tab or is refused. A URL load is allowed, turned into a tab, cancelled, or
 * redirected with the exam token appended. Each test fixes the clock before calling a rule,
 * because the rule object's popup guard (lastPopupAt) compares request times. Each test then
 * checks the return value, the single captured stderr line, the guard and the browser's tab list.
 * initTestCase sets the token and exam host as environment variables before any test function
 * builds a rules object.
 */
#include <QSignalSpy>
#include <QtTest>

#include "app/platform/clock.h"
#include "app/widgets/page_request_rules.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using plugins::WebViewNavigationPolicy;

namespace {

// init resets the clock to this instant for every test, so the ms offsets in the data rows count
// from it.
const QDateTime kStart(QDate(2025, 3, 12), QTime(12, 0));
// Stored in ZODA_EXAM_TOKEN. The redirect rows expect it after "zoda_token=", and the log checks
// expect it never to appear.
const QString kToken = QStringLiteral("AB12CD34EF5");
// Stored in ZODA_EXAM_HOST. The "exam host in another case" row expects a redirect that carries
// this lower-case spelling even when the request used upper case.
const QString kExamHost = QStringLiteral("exam.example.test");

// One new-window request of a case, ms after the start.
struct PopupStep {
    // Offset in ms from kStart; the clock is set to kStart plus this just before the request.
    qint64 at;
    QString url;
    bool gesture;
    // The value onCreateWindow must return, which is separate from whether a tab appears; the
    // throttle row returns true and adds no tab.
    bool handled;
    // The log line's beginning; "" for none.
    QString log;
};

// A tab opened by hand before the requests, ms after the start; "" for a blank one.
struct OpenTab {
    // An empty string makes newWindowRule pass std::nullopt to createNewTab instead of a URL.
    QString url;
    qint64 at = 0;
};

// Lists the tabs in the browser's order, so slicing off the first before.size() entries leaves
// only the tabs a case added.
QStringList tabUrls(const BrowserProvider& browser) {
    QStringList urls;
    for (const TabModel& tab : browser.tabs()) urls << tab.url;
    return urls;
}

// With zero or several captured lines it returns them joined by '|'. The comparison against one
// expected line then fails and shows everything that was written.
QString onlyLine(test::StderrCapture& capture) {
    const QStringList lines = capture.lines();
    return lines.size() == 1 ? lines.constFirst() : lines.join(u'|');
}

}  // namespace

// Needed so QList<PopupStep> can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<PopupStep>)

class TstPageRequestRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("ZODA_EXAM_TOKEN", kToken.toUtf8());
        qputenv("ZODA_EXAM_HOST", kExamHost.toUtf8());
    }
    // Every test starts from the same fixed time, so guard comparisons such as
    // QCOMPARE(lastPopupAt(), Clock::now()) are exact.
    void init() { Clock::setNow(kStart); }
    void cleanup() { Clock::reset(); }

    // Pins the size of both lists and which entries they share by index. Reordering or inserting
    // into either list breaks these comparisons even if its contents stay the same.
    void blocklistsHaveTheirKindsAndCounts() {
        const QStringList& popup = PageRequestRules::newWindowBlocklist();
        const QStringList& frame = PageRequestRules::subFrameBlocklist();
        QCOMPARE(popup.size(), 26);
        QCOMPARE(frame.size(), 25);
        // Every entry is lower case, so a match against a mixed-case URL has to compare in lower
        // case. For example, the path /ReCaptcha/API/ in the spam row must match "recaptcha/api".
        for (const QString& entry : popup + frame) QCOMPARE(entry, entry.toLower());
        QCOMPARE(popup.mid(18, 7), (QStringList{"recaptcha/api", "widget_iframe", "iframe=true",
                                                "embed.", "/embed/", "/embed?", "autoplay="}));
        QCOMPARE(popup[7], QStringLiteral("syndication"));
        // The sub-frame list reuses the new-window entries of the same kinds.
        QCOMPARE(frame.mid(0, 3), popup.mid(4, 3));
        QCOMPARE(frame[3], QStringLiteral("syndication"));
        QCOMPARE(frame[4], popup[8]);
        QCOMPARE(frame.mid(6, 4), popup.mid(0, 4));
        QCOMPARE(frame.mid(12, 2), popup.mid(10, 2));
        QCOMPARE(frame.mid(14, 3), popup.mid(15, 3));
        QCOMPARE(frame.mid(17, 7), popup.mid(18, 7));
        QCOMPARE(frame[24], popup[25]);
        // The sub-frame list has the social network's pixel and sign-in paths instead of its
        // host, and no video-embed entries.
        QVERIFY(!frame.contains(popup[9]));
        QVERIFY(!frame.contains(popup[14]));
    }

    // The columns are: tabs opened by hand before the rules exist, the requests in time order, and
    // the URLs of the tabs the requests are expected to add, with about:blank left out.
    void newWindowRule_data() {
        QTest::addColumn<QList<OpenTab>>("open");
        QTest::addColumn<QList<PopupStep>>("steps");
        QTest::addColumn<QStringList>("newTabs");

        const QString a = QStringLiteral("https://site.test/a");
        const QString b = QStringLiteral("https://site.test/b");
        // The host is lower case in any URL; the path keeps its case.
        const QString spam = QStringLiteral("https://site.test/ReCaptcha/API/popup");
        // The rapid-fire refusal logs this prefix followed by the request URL.
        const QString blocked = QStringLiteral("[WebView] Blocking rapid-fire onCreateWindow: ");

        QTest::newRow("user popup opens a tab")
            << QList<OpenTab>{} << QList<PopupStep>{{0, a, true, true, ""}} << QStringList{a};
        // The first popup sets the guard to 0 ms. At 999 ms the gap is 999, under 1000, so it is
        // refused and the guard stays at 0. At 1000 ms the gap equals 1000, so it passes: the
        // window excludes its end.
        QTest::newRow("999 ms later refused and the guard stays; 1000 ms passes")
            << QList<OpenTab>{}
            << QList<PopupStep>{{0, a, true, true, ""},
                                {999, b, true, false, blocked + b},
                                {1000, b, true, true, ""}}
            << QStringList{a, b};
        // Even a refused spam popup sets the guard to 0 ms. The gesture request at 500 ms
        // therefore falls inside the 1000-ms window and is refused as rapid-fire.
        QTest::newRow("blocklisted without gesture moves the guard")
            << QList<OpenTab>{}
            << QList<PopupStep>{{0, spam, false, false,
                                 "[WebView] Blocking background spam popup: " + spam},
                                {500, a, true, false, blocked + a}}
            << QStringList{};
        // A user gesture outweighs the blocklist, so the same spam URL opens.
        QTest::newRow("blocklisted with a gesture opens")
            << QList<OpenTab>{} << QList<PopupStep>{{0, spam, true, true, ""}} << QStringList{spam};
        // The hand-opened tab at a makes the first request a duplicate. That refusal still moves
        // the guard to 0 ms, so /A at 1000 ms passes the guard; it also differs from /a only in
        // case, so it is not a duplicate.
        QTest::newRow("already open: refused, case-sensitive")
            << QList<OpenTab>{{a}}
            << QList<PopupStep>{{0, a, true, false, "[WebView] Duplicate URL blocked: " + a},
                                {1000, "https://site.test/A", true, true, ""}}
            << QStringList{"https://site.test/A"};
        // Both requests return false and log nothing.
        QTest::newRow("about:blank and empty: nothing, no log")
            << QList<OpenTab>{}
            << QList<PopupStep>{{0, "about:blank", true, false, ""}, {0, "", true, false, ""}}
            << QStringList{};
        // Because about:blank leaves the guard unset, a real popup only 1 ms later still opens.
        QTest::newRow("about:blank leaves the guard")
            << QList<OpenTab>{}
            << QList<PopupStep>{{0, "about:blank", true, false, ""}, {1, a, true, true, ""}}
            << QStringList{a};
        // Without a gesture the request is refused, and the guard still moves to the request time.
        QTest::newRow("no gesture")
            << QList<OpenTab>{}
            << QList<PopupStep>{{0, a, false, false,
                                 "[WebView] Blocking non-gesture window creation: " + a}}
            << QStringList{};
        // The state lets a page open a tab no sooner than 800 ms after the last one.
        QTest::newRow("refused by the state's throttle but handled")
            << QList<OpenTab>{{"", 500}} << QList<PopupStep>{{1000, b, true, true, ""}}
            << QStringList{};
    }

    // Opens the hand tabs at their own times, then replays each step at its time. For each step it
    // checks the return value, the log and whether the guard moved.
    void newWindowRule() {
        QFETCH(QList<OpenTab>, open);
        QFETCH(QList<PopupStep>, steps);
        QFETCH(QStringList, newTabs);
        test::BrowserFixture f;
        BrowserProvider& browser = f.browser;
        for (const OpenTab& tab : open) {
            Clock::setNow(kStart.addMSecs(tab.at));
            browser.createNewTab(tab.url.isEmpty() ? std::nullopt : std::optional(tab.url), true);
        }
        // Taken before the requests, so that only tabs the requests add are compared against
        // newTabs.
        const QStringList before = tabUrls(browser);
        PageRequestRules rules(&browser);

        for (const PopupStep& step : steps) {
            Clock::setNow(kStart.addMSecs(step.at));
            const QDateTime guardBefore = rules.lastPopupAt();
            // A fresh capture per step keeps each step's log separate from the others.
            test::StderrCapture capture;
            const bool handled =
                rules.onCreateWindow({.url = QUrl(step.url), .hasGesture = step.gesture});
            capture.restore();
            QCOMPARE(handled, step.handled);
            if (step.log.isEmpty()) {
                // When no log is expected, any [WebView] line fails the test and its text is
                // printed.
                QVERIFY2(!capture.contains(u"[WebView]"_qs), qPrintable(capture.text()));
            } else {
                QCOMPARE(onlyLine(capture), step.log);
            }
            // Only the rapid-fire refusal and the ignored requests leave the guard alone.
            const bool guardMoves = !step.url.isEmpty() && step.url != u"about:blank" &&
                                    !step.log.startsWith(u"[WebView] Blocking rapid-fire");
            QCOMPARE(rules.lastPopupAt(), guardMoves ? Clock::now() : guardBefore);
        }
        QStringList opened = tabUrls(browser).mid(before.size());
        // about:blank entries are dropped, so newTabs lists only real page URLs.
        opened.removeAll(QStringLiteral("about:blank"));
        QCOMPARE(opened, newTabs);
    }

    // sinceLastPopup sets up the guard. allowed means the policy is allow. loadInstead is the
    // expected redirect as text, or "" for none. newTab means exactly one tab is added.
    void urlLoadingRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("gesture");
        // ms since the last popup that passed; -1: none yet.
        QTest::addColumn<int>("sinceLastPopup");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("loadInstead");
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("newTab");

        const QString page = QStringLiteral("https://site.test/page");
        const QString exam =
            QStringLiteral("https://") + kExamHost + QStringLiteral("/exammode/exam/42");
        // Main-frame loads are allowed silently, even when the URL contains auth and token.
        QTest::newRow("main frame") << page << true << false << -1 << true << ""
                                    << "" << false;
        QTest::newRow("main frame with auth and token")
            << "https://site.test/auth?token=1" << true << false << -1 << true << ""
            << "" << false;
        // These data:, javascript: and about:blank sub-frame rows are allowed without a log,
        // whatever the blocklist holds.
        QTest::newRow("sub-frame data:")
            << "data:text/html,<p>x</p>" << false << false << -1 << true << ""
            << "" << false;
        QTest::newRow("sub-frame javascript:")
            << "javascript:void(0)" << false << false << -1 << true << ""
            << "" << false;
        QTest::newRow("sub-frame about:blank")
            << "about:blank" << false << false << -1 << true << ""
            << "" << false;
        // A frame the page loads by itself stays a frame: no tab, no focus taken.
        QTest::newRow("sub-frame without a gesture loads in place")
            << page << false << false << -1 << true << ""
            << "" << false;
        // A clicked sub-frame load is not allowed in place. Its URL opens as a new current tab,
        // and the guard moves to now.
        QTest::newRow("sub-frame the user clicked becomes a tab")
            << page << false << true << -1 << false << ""
            << "[WebView] Opening target=_blank in new tab: " + page << true;
        // The same 1000-ms boundary as onCreateWindow: 999 ms is refused, 1000 ms passes.
        QTest::newRow("sub-frame 999 ms after a popup")
            << page << false << true << 999 << false << ""
            << "[WebView] Blocking rapid-fire target=_blank: " + page << false;
        QTest::newRow("sub-frame 1000 ms after a popup")
            << page << false << true << 1000 << false << ""
            << "[WebView] Opening target=_blank in new tab: " + page << true;
        // A blocklisted sub-frame without a gesture is cancelled with a log and opens no tab.
        QTest::newRow("blocklisted sub-frame")
            << "https://www.youtube.com/embed/xyz" << false << false << -1 << false << ""
            << "[WebView] Blocking background auth/spam/embed popup: "
               "https://www.youtube.com/embed/xyz"
            << false;
        // A gesture overrides the blocklist here as well, so the embed URL becomes a tab.
        QTest::newRow("blocklisted sub-frame with a gesture")
            << "https://platform.twitter.com/embed/x" << false << true << -1 << false << ""
            << "[WebView] Opening target=_blank in new tab: https://platform.twitter.com/embed/x"
            << true;
        // "OAuth" contains "auth" and "TOKEN" matches "token" regardless of case. A URL that has
        // both is treated as blocklisted.
        QTest::newRow("Auth and TOKEN in any case")
            << "https://id.site.test/OAuth?TOKEN=1" << false << false << -1 << false << ""
            << "[WebView] Blocking background auth/spam/embed popup: "
               "https://id.site.test/OAuth?TOKEN=1"
            << false;
        // Only the pair auth plus token counts; "auth" alone in a sub-frame without a gesture
        // loads in place.
        QTest::newRow("auth alone is no pair")
            << "https://id.site.test/auth" << false << false << -1 << true << ""
            << "" << false;
        QTest::newRow("auth alone with a gesture")
            << "https://id.site.test/auth" << false << true << -1 << false << ""
            << "[WebView] Opening target=_blank in new tab: https://id.site.test/auth" << true;
        // An exam page in the main frame is cancelled, and a reload is requested with the token
        // added. "?" is used because the URL has no query yet.
        QTest::newRow("exam page gets the token with ?")
            << exam << true << false << -1 << false << exam + "?zoda_token=" + kToken << ""
            << false;
        // With an existing query the token is appended after "&" and the existing query is kept.
        QTest::newRow("exam page gets the token with &")
            << exam + "?lang=en" << true << false << -1 << false
            << exam + "?lang=en&zoda_token=" + kToken << "" << false;
        // A URL that already carries the key is allowed as it is, which is what ends the redirect.
        QTest::newRow("token already there")
            << exam + "?zoda_token=" + kToken << true << false << -1 << true << ""
            << "" << false;
        // The key is found even in the fragment, so "#zoda_token=x" counts as already tokenised.
        QTest::newRow("token key anywhere")
            << exam + "#zoda_token=x" << true << false << -1 << true << ""
            << "" << false;
        // The path prefix is matched with its case: /ExamMode/ is not an exam page.
        QTest::newRow("exam path in another case")
            << "https://" + kExamHost + "/ExamMode/exam/1" << true << false << -1 << true << ""
            << "" << false;
        // Only main-frame loads get the token.
        QTest::newRow("exam page in a sub-frame gets no token")
            << exam << false << false << -1 << true << ""
            << "" << false;
        // Only the exam site itself: scheme, host and port as the setting names them.
        for (const QString& other : {"http://other.test/x/" + kExamHost + "/exammode/exam/1",
                                     "https://other.test/?u=" + kExamHost + "/exammode/exam/1",
                                     "https://" + kExamHost + ".evil.test/exammode/exam/1",
                                     "http://" + kExamHost + "/exammode/exam/1",
                                     "https://" + kExamHost + ":8443/exammode/exam/1"}) {
            QTest::newRow(qPrintable("not the exam site: " + other))
                << other << true << false << -1 << true << ""
                << "" << false;
        }
        // The host is matched regardless of case, and QUrl stores it in lower case, so the
        // redirect shows the lower-case host.
        QTest::newRow("exam host in another case")
            << "https://EXAM.example.test/exammode/exam/1" << true << false << -1 << false
            << "https://exam.example.test/exammode/exam/1?zoda_token=" + kToken << "" << false;
    }

    // Optionally sets the guard first, then makes a single shouldOverrideUrlLoading call. It
    // checks the policy, the redirect, the log, the tab count and the guard.
    void urlLoadingRule() {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, gesture);
        QFETCH(int, sinceLastPopup);
        QFETCH(bool, allowed);
        QFETCH(QString, loadInstead);
        QFETCH(QString, log);
        QFETCH(bool, newTab);

        test::BrowserFixture f;
        PageRequestRules rules(&f.browser);
        if (sinceLastPopup >= 0) {
            // A popup that passed the guard, then time goes by.
            QVERIFY(rules.onCreateWindow(
                        {.url = QUrl("https://other.test/"), .hasGesture = false}) == false);
            Clock::advance(sinceLastPopup);
        }
        const int tabsBefore = int(f.browser.tabs().size());
        const QDateTime guardBefore = rules.lastPopupAt();

        test::StderrCapture capture;
        const UrlLoadingDecision decision = rules.shouldOverrideUrlLoading(
            {.url = QUrl(url), .hasGesture = gesture, .isForMainFrame = mainFrame});
        capture.restore();

        QCOMPARE(decision.policy == WebViewNavigationPolicy::allow, allowed);
        // An empty QString stands for no redirect, to match the "" in the data rows.
        QCOMPARE(decision.loadInstead ? decision.loadInstead->toString() : QString(), loadInstead);
        if (log.isEmpty()) {
            QVERIFY2(!capture.contains(u"[WebView]"_qs), qPrintable(capture.text()));
        } else {
            QCOMPARE(onlyLine(capture), log);
        }
        // newTab rows add exactly one tab; all other rows add none.
        QCOMPARE(int(f.browser.tabs().size()) - tabsBefore, newTab ? 1 : 0);
        if (newTab) {
            QCOMPARE(f.browser.currentTab()->url, url);
            // The page's tab: its load locks nothing.
            QVERIFY(f.browser.currentTab()->openedByPage);
            // Only opening a tab moves the guard here. Blocklist and rapid-fire refusals leave it
            // at its earlier value, unlike onCreateWindow.
            QCOMPARE(rules.lastPopupAt(), Clock::now());
        } else {
            QCOMPARE(rules.lastPopupAt(), guardBefore);
        }
    }

    // The token reload comes back through the rule and is allowed: the page loads once.
    void tokenReloadIsAllowed() {
        test::BrowserFixture f;
        PageRequestRules rules(&f.browser);
        const QString exam =
            QStringLiteral("https://") + kExamHost + QStringLiteral("/exammode/exam");
        // The first load has no token, so the rule returns a redirect URL.
        const UrlLoadingDecision first =
            rules.shouldOverrideUrlLoading({.url = QUrl(exam), .isForMainFrame = true});
        QVERIFY(first.loadInstead);
        // Feeding the redirect back in must come out as allow with no further redirect; otherwise
        // every load would redirect again.
        const UrlLoadingDecision second =
            rules.shouldOverrideUrlLoading({.url = *first.loadInstead, .isForMainFrame = true});
        QCOMPARE(second.policy, WebViewNavigationPolicy::allow);
        QVERIFY(!second.loadInstead);
    }

    // The two rules of a view share its guard; another view has its own.
    void guardIsPerViewAndShared() {
        test::BrowserFixture f;
        PageRequestRules one(&f.browser);
        PageRequestRules two(&f.browser);
        // The guard of view one is set at kStart.
        QVERIFY(one.onCreateWindow({.url = QUrl("https://site.test/1"), .hasGesture = true}));
        Clock::advance(10);
        test::StderrCapture capture;
        // Ten ms later, view one's own sub-frame click is refused as rapid-fire, so both of its
        // rules read one guard.
        one.shouldOverrideUrlLoading(
            {.url = QUrl("https://site.test/2"), .hasGesture = true, .isForMainFrame = false});
        QVERIFY(capture.contains(u"[WebView] Blocking rapid-fire target=_blank: "_qs));
        capture.restore();
        // The browser state's own 800-ms throttle still holds; the second view's guard passes.
        Clock::advance(1000);
        const qsizetype before = f.browser.tabs().size();
        two.shouldOverrideUrlLoading(
            {.url = QUrl("https://site.test/3"), .hasGesture = true, .isForMainFrame = false});
        QCOMPARE(f.browser.tabs().size(), before + 1);
    }

    // withoutExamToken removes only the zoda_token pair. It keeps the other pairs and the
    // fragment, and leaves text that is not a URL unchanged.
    void tokenStaysOutOfStateAndLogs_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("withoutToken");
        const QString exam =
            QStringLiteral("https://") + kExamHost + QStringLiteral("/exammode/exam");
        QTest::newRow("only key") << exam + "?zoda_token=" + kToken << exam;
        QTest::newRow("after another key") << exam + "?a=1&zoda_token=" + kToken << exam + "?a=1";
        QTest::newRow("before another key")
            << exam + "?zoda_token=" + kToken + "&a=1#f" << exam + "?a=1#f";
        QTest::newRow("no token") << exam + "?a=1" << exam + "?a=1";
        QTest::newRow("not a URL") << "zoda_token=x"
                                   << "zoda_token=x";
    }

    void tokenStaysOutOfStateAndLogs() {
        QFETCH(QString, url);
        QFETCH(QString, withoutToken);
        QCOMPARE(PageRequestRules::withoutExamToken(url), withoutToken);
        // The redacted form, which is used in logs, must not contain the token value itself.
        QVERIFY(!PageRequestRules::redactExamToken(url).contains(kToken));

        // A refused popup of the exam page names it without the token.
        test::BrowserFixture f;
        PageRequestRules rules(&f.browser);
        test::StderrCapture capture;
        // Without a gesture the request is refused, and the log line names the URL.
        rules.onCreateWindow({.url = QUrl(url), .hasGesture = false});
        capture.restore();
        QVERIFY(capture.contains(u"[WebView] Blocking non-gesture window creation: "_qs));
        QVERIFY(!capture.contains(kToken));
    }
};

ZODA_TEST_MAIN(TstPageRequestRules)
#include "tst_page_request_rules.moc"
