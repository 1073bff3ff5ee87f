/*
 * Tests SessionManager and the browser state's use of it through BrowserFixture. SessionManager
 * stores one JSON session object per user as text in SharedPreferences, under "browser_session_"
 * plus the user id. Save cases check that every tab list and the current workspace are written,
 * either by saveSession or on their own after a tab change. Restore cases write text under the
 * guest's key, run initialize and compare the resulting tab lists, which describe and blankExcept
 * render as sorted lines. Every case starts from cleared preferences, and the stored text decides
 * what is restored, what is skipped and whether the key is removed.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "app/platform/shared_preferences.h"
#include "app/services/session_manager.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using zoda::test::run;

namespace {

SharedPreferences* prefs() {
    return run(SharedPreferences::getInstance());
}

// JSON written with single quotes, which keeps the cases readable.
QString j(const char* text) {
    // E.g. "{'a':'b'}" becomes {"a":"b"}; every apostrophe is replaced, so the cases hold none
    // inside values.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

QJsonObject parse(const QString& json) {
    // Text that is not valid JSON or not an object gives an empty object.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// "workspace=url|url@index" for every tab list of the state, sorted by workspace id.
QStringList describe(const BrowserProvider& browser) {
    QStringList lines;
    for (const auto& [workspaceId, tabs] : browser.tabsByWorkspace()) {
        QStringList urls;
        for (const TabModel& tab : tabs) urls << tab.url;
        lines << workspaceId + u'=' + urls.join(u'|') + u'@' +
                     QString::number(browser.currentIndexByWorkspace().value(workspaceId, -1));
    }
    // Sorting makes the result independent of the map's order, so it can be compared with
    // blankExcept.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The five defaults with one blank tab each, some replaced.
QStringList blankExcept(const QStringList& replaced) {
    QStringList lines;
    const QStringList ids = {u"coding"_qs, u"default"_qs, u"entertainment"_qs, u"study"_qs,
                             u"work"_qs};
    for (const QString& id : ids) {
        const auto it = std::find_if(replaced.begin(), replaced.end(), [&](const QString& line) {
            return line.startsWith(id + u'=');
        });
        // A given line whose id matches takes that workspace's place; each other workspace gets
        // "id=about:blank@0".
        lines << (it != replaced.end() ? *it : id + QStringLiteral("=about:blank@0"));
    }
    for (const QString& line : replaced)
        if (!lines.contains(line)) lines << line;
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

class TstSessionManager : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Every case starts as a new installation.
        run(prefs()->clear());
    }

    // --- SessionManager ---

    void keyIsPerUser() {
        // The key is the fixed prefix followed by the user id, so each user has an entry of its
        // own.
        QCOMPARE(SessionManager::_getSessionKey(QStringLiteral("u1")),
                 QStringLiteral("browser_session_u1"));
    }

    void saveThenRestoreGivesTheObject() {
        SessionManager sessions;
        const QJsonObject session = parse(j("{'currentWorkspace':'study','workspaces':{}}"));
        run(sessions.saveSession(session, QStringLiteral("u1")));
        // The stored text is the compact JSON of the object, with no spaces.
        QCOMPARE(prefs()->getString(QStringLiteral("browser_session_u1")),
                 std::optional<QString>((j("{'currentWorkspace':'study','workspaces':{}}"))));
        // Restore gives back the saved object unchanged.
        QCOMPARE(run(sessions.restoreSession(QStringLiteral("u1"))),
                 std::optional<QJsonObject>(session));
    }

    // What is stored under the key decides what restoreSession gives and whether the key
    // stays.
    void restoreOfStoredValues_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gives");
        QTest::addColumn<bool>("keyStays");
        QTest::newRow("nothing") << "none" << QString() << false << false;
        // Empty text restores nothing yet stays stored, while text that is not a JSON object is
        // removed from the store.
        QTest::newRow("empty text") << "text" << QString() << false << true;
        QTest::newRow("object") << "text" << j("{'workspaces':{}}") << true << true;
        QTest::newRow("empty object") << "text"
                                      << "{}" << true << true;
        QTest::newRow("brace and a word") << "text"
                                          << "{oops" << false << false;
        QTest::newRow("json array") << "text"
                                    << "[1,2]" << false << false;
        QTest::newRow("json text") << "text"
                                   << "\"session\"" << false << false;
        QTest::newRow("json number") << "text"
                                     << "5" << false << false;
        // A non-text value under the key is removed as well.
        QTest::newRow("stored as a number") << "number" << QString() << false << false;
    }
    void restoreOfStoredValues() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, gives);
        QFETCH(bool, keyStays);
        const QString key = SessionManager::_getSessionKey(QStringLiteral("u1"));
        if (kind == u"text") run(prefs()->setString(key, text));
        if (kind == u"number") run(prefs()->setInt(key, 7));
        SessionManager sessions;
        const std::optional<QJsonObject> restored =
            run(sessions.restoreSession(QStringLiteral("u1")));
        QCOMPARE(restored.has_value(), gives);
        QCOMPARE(prefs()->containsKey(key), keyStays);
    }

    void sessionsOfTwoUsersAreIndependent() {
        SessionManager sessions;
        const QJsonObject a = parse(j("{'currentWorkspace':'study'}"));
        const QJsonObject b = parse(j("{'currentWorkspace':'work'}"));
        run(sessions.saveSession(a, QStringLiteral("a")));
        run(sessions.saveSession(b, QStringLiteral("b")));
        // A second save for "a" replaces its object and leaves "b" as it was.
        run(sessions.saveSession(parse(j("{'currentWorkspace':'coding'}")), QStringLiteral("a")));
        QCOMPARE(run(sessions.restoreSession(QStringLiteral("b"))), std::optional<QJsonObject>(b));
        run(sessions.clearSession(QStringLiteral("a")));
        // After clearSession, "a" restores nothing while "b" is unaffected.
        QVERIFY(!run(sessions.restoreSession(QStringLiteral("a"))));
        QCOMPARE(run(sessions.restoreSession(QStringLiteral("b"))), std::optional<QJsonObject>(b));
    }

    void aFailedWriteReachesTheCaller() {
        // A folder where the store's file should be: the file cannot be replaced.
        const QString path = prefs()->filePath();
        // Removed first so that mkpath can make a folder at the store's file path.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        bool saveFailed = false;
        try {
            run(SessionManager().saveSession(parse(j("{'currentWorkspace':'x'}")), u"u1"_qs));
        } catch (const std::exception&) {
            saveFailed = true;
        }
        // The folder goes before the check, since a failed QVERIFY returns at once and would leave
        // the folder for later cases.
        QDir().rmdir(path);
        QVERIFY(saveFailed);
    }

    // --- The browser state's save ---

    void aStateThatDidNotLoadItsSessionSavesNothing() {
        test::BrowserFixture f;
        // The guest's key, which initialize would have read had it got that far.
        const QString key = SessionManager::_getSessionKey(f.guestId());
        const QString stored = j("{'workspaces':{'work':{'tabs':[{'url':'https://w.test/'}]}}}");
        run(prefs()->setString(key, stored));
        // A store that cannot be opened ends initialize before the session is read.
        QVERIFY(QDir().mkpath(f.dir.filePath(QStringLiteral("zoda_browser.db"))));
        bool failed = false;
        try {
            run(f.browser.initialize());
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
        // Must leave the stored text as it was rather than write the state that never read it.
        run(f.browser.saveSession());
        QCOMPARE(prefs()->getString(key), std::optional<QString>(stored));
    }

    // A crash loses at most the last second: each change of the tabs is written by itself.
    void changesAreSavedWithoutAnExit() {
        test::BrowserFixture f;
        run(f.browser.initialize());
        const QString key = SessionManager::_getSessionKey(f.guestId());
        auto saved = [&](const QString& url) {
            // A write counts as saved once the stored text holds the url.
            const std::optional<QString> text = prefs()->getString(key);
            return text && text->contains(url);
        };
        f.browser.createNewTab(QStringLiteral("https://a.test/x"));
        // waitUntil polls, since the write follows the change without any saveSession call.
        QVERIFY(test::waitUntil([&] { return saved(u"https://a.test/x"_qs); }));
        // The second workspace of the list, "study", as the check below shows.
        run(f.browser.switchWorkspace(f.browser.workspaces().at(1)));
        f.browser.createNewTab(QStringLiteral("https://b.test/y"));
        QVERIFY(test::waitUntil([&] { return saved(u"https://b.test/y"_qs); }));
        // The text saved after the second tab also records the switch to "study".
        const QJsonObject session = parse(*prefs()->getString(key));
        QCOMPARE(session.value(u"currentWorkspace").toString(), QStringLiteral("study"));
    }

    void saveWritesEveryTabListAndTheWorkspace() {
        test::BrowserFixture f;
        run(f.browser.initialize());
        f.browser.createNewTab(QStringLiteral("https://a.test/x"));
        run(f.browser.switchWorkspace(f.browser.workspaces().at(1)));  // "study"
        run(f.browser.saveSession());

        // Read back under the literal key, so the prefix is checked too.
        const QString text = *prefs()->getString(QStringLiteral("browser_session_") + f.guestId());
        const QJsonObject session = QJsonDocument::fromJson(text.toUtf8()).object();
        QCOMPARE(session.value(u"currentWorkspace").toString(), QStringLiteral("study"));
        const QJsonObject workspaces = session.value(u"workspaces").toObject();
        // All five workspaces are written, including those never touched.
        QCOMPARE(workspaces.keys().size(), 5);
        const QJsonObject general = workspaces.value(u"default").toObject();
        // The blank tab plus the new one, with the new one current: index 1.
        QCOMPARE(general.value(u"currentIndex").toInt(-1), 1);
        const QJsonArray tabs = general.value(u"tabs").toArray();
        QCOMPARE(tabs.size(), 2);
        const QJsonObject second = tabs.at(1).toObject();
        // QJsonObject keys come sorted; a tab not opened by a page carries just these three.
        QCOMPARE(second.keys(), (QStringList{u"id"_qs, u"title"_qs, u"url"_qs}));
        QCOMPARE(second.value(u"url").toString(), QStringLiteral("https://a.test/x"));
        // The title saved for the new tab is "a.test", the host of its url.
        QCOMPARE(second.value(u"title").toString(), QStringLiteral("a.test"));
        QCOMPARE(second.value(u"id").toString(), f.browser.allTabs().at(1).id);
    }

    void saveAfterTheLastTabWasResetStoresItEmpty() {
        test::BrowserFixture f;
        run(f.browser.initialize());
        const QString id = f.browser.currentTab()->id;
        f.browser.updateCurrentTab(
            {.url = QStringLiteral("https://page.test/"), .title = QStringLiteral("Page")});
        // Closing the only tab keeps its id and resets it to a new tab, which the save then
        // records.
        run(f.browser.closeTab(0));
        run(f.browser.saveSession());
        const QJsonObject session = *run(SessionManager().restoreSession(f.guestId()));
        const QJsonObject tab = session.value(u"workspaces")
                                    .toObject()
                                    .value(u"default")
                                    .toObject()
                                    .value(u"tabs")
                                    .toArray()
                                    .at(0)
                                    .toObject();
        QCOMPARE(tab.value(u"id").toString(), id);
        // The fallback tells an absent url from one saved as the empty string; here the key is
        // there and empty.
        QCOMPARE(tab.value(u"url").toString(u"missing"_qs), QString());
        QCOMPARE(tab.value(u"title").toString(), QStringLiteral("New Tab"));
    }

    // --- The browser state's restore ---

    // A page a page opened stays marked as such across a restart: restored, its load does not
    // lock the window for an exam either. Tabs of the user's own pages carry no mark.
    void pageOpenedTabsStayMarked() {
        {
            // This fixture is destroyed at the end of the block, before the second one is made.
            test::BrowserFixture first;
            run(first.browser.initialize());
            const QString id = first.browser.createNewTab(QStringLiteral("https://one.test/"))->id;
            first.browser.updateTab(id, {.openedByPage = true});
            first.browser.createNewTab(std::nullopt, true);
            run(first.browser.saveSession());
        }
        // The second state reads what the first one saved under the guest's key.
        test::BrowserFixture second(/*keepSavedSessions=*/true);
        run(second.browser.initialize());
        const QList<TabModel> tabs = second.browser.tabs();
        // The saved order comes back as it was.
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(tabs.at(1).url, QStringLiteral("https://one.test/"));
        QVERIFY(tabs.at(1).openedByPage);
        // Index 0 is the blank tab the workspace began with, and index 2 is the other new tab.
        QVERIFY(!tabs.at(0).openedByPage);
        QVERIFY(!tabs.at(2).openedByPage);
    }

    void savedSessionComesBackInTheNextState() {
        QString currentId;
        {
            test::BrowserFixture first;
            run(first.browser.initialize());
            first.browser.createNewTab(QStringLiteral("https://one.test/"));
            first.browser.createNewTab(std::nullopt, true);
            first.browser.switchToTab(1);
            currentId = first.browser.currentTab()->id;
            // Switching away and back must keep "default" current with its own current tab.
            run(first.browser.switchWorkspace(first.browser.workspaces().at(2)));  // "coding"
            run(first.browser.switchWorkspace(first.browser.workspaces().at(0)));
            run(first.browser.saveSession());
        }
        test::BrowserFixture second(/*keepSavedSessions=*/true);
        QSignalSpy changed(&second.browser, &ChangeNotifier::changed);
        run(second.browser.initialize());
        // The whole restore is announced by a single change signal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(second.browser.currentWorkspace().id, QStringLiteral("default"));
        QCOMPARE(second.browser.currentTab()->id, currentId);
        QCOMPARE(second.browser.currentTab()->url, QStringLiteral("https://one.test/"));
        QCOMPARE(second.browser.currentTab()->title, QStringLiteral("one.test"));
        // The blank tab it began with, then one.test, then the second new tab, with index 1
        // current as chosen before the save.
        QCOMPARE(describe(second.browser),
                 blankExcept({u"default=about:blank|https://one.test/|about:blank@1"_qs}));
        // Restored tabs have no view yet and a keep-alive token of their own.
        for (const TabModel& tab : second.browser.allTabs()) {
            QVERIFY(tab.controller.isNull());
            QVERIFY(tab.keepAlive && !tab.keepAlive->isNull());
        }
    }

    // A stored session, as text, and what initialize makes of it. "study" may be made the
    // user's default workspace in the store first, so that keeping initialize's choice and
    // falling back to "default" differ.
    void restoreCases_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("studyIsDefault");
        QTest::addColumn<QString>("currentWorkspace");
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<bool>("keyStays");

        // Two study tabs; %1 is the saved currentIndex.
        const QString twoStudyTabs =
            j("'study':{'currentIndex':%1,'tabs':[{'id':'a','url':'https://a.test/','title':'A'},"
              "{'id':'b','url':'https://b.test/','title':'B'}]}");
        const QString twoTabsLine = QStringLiteral("study=https://a.test/|https://b.test/@%1");

        // An index past the end is brought to the last tab: 5 of two tabs gives 1.
        QTest::newRow("currentIndex 5 of two tabs")
            << j("{'currentWorkspace':'study','workspaces':{") + twoStudyTabs.arg(5) + j("}}")
            << false << "study" << blankExcept({twoTabsLine.arg(1)}) << true;
        // A negative index gives the first tab, 0.
        QTest::newRow("currentIndex -3")
            << j("{'currentWorkspace':'study','workspaces':{") + twoStudyTabs.arg(-3) + j("}}")
            << false << "study" << blankExcept({twoTabsLine.arg(0)}) << true;
        // Without currentIndex the first tab is current; without currentWorkspace, initialize's
        // choice, here "default", stays.
        QTest::newRow("currentIndex missing")
            << j("{'workspaces':{'study':{'tabs':[{'url':'https://a.test/'},{'url':'https://b.test/"
                 "'}]}}}")
            << false << "default" << blankExcept({twoTabsLine.arg(0)}) << true;
        // An id not in the list is not kept even when "study" is the default: "default" is
        // selected.
        QTest::newRow("unknown currentWorkspace selects default")
            << j("{'currentWorkspace':'gone','workspaces':{}}") << true << "default"
            << blankExcept({}) << true;
        QTest::newRow("no currentWorkspace keeps the choice of initialize")
            << j("{'workspaces':{}}") << true << "study" << blankExcept({}) << true;
        // An empty array restores no tabs, so "work" keeps its blank tab and index 2 has nothing
        // to point at.
        QTest::newRow("empty tabs array")
            << j("{'currentWorkspace':'work','workspaces':{'work':{'currentIndex':2,'tabs':[]}}}")
            << false << "work" << blankExcept({}) << true;
        // Null members act as if absent: "study" stays current and "work" keeps its blank tab.
        QTest::newRow("null members count as missing")
            << j("{'currentWorkspace':null,'workspaces':{'work':{'currentIndex':null,'tabs':null}}"
                 "}")
            << true << "study" << blankExcept({}) << true;
        // A list is restored for a workspace id that the list of workspaces no longer holds.
        QTest::newRow("workspace no longer in the list")
            << j("{'workspaces':{'old':{'tabs':[{'url':'https://old.test/'}]}}}") << false
            << "default" << blankExcept({u"old=https://old.test/@0"_qs}) << true;
        // The empty url is restored as is, not turned into about:blank.
        QTest::newRow("tab saved with the empty url")
            << j("{'workspaces':{'default':{'tabs':[{'id':'h','url':'','title':'New Tab'}]}}}")
            << false << "default" << blankExcept({u"default=@0"_qs}) << true;
        // Text that is not JSON, or JSON that is not an object, is removed from the store, and the
        // state stays blank.
        QTest::newRow("invalid json is removed")
            << "{oops" << false << "default" << blankExcept({}) << false;
        QTest::newRow("a json array is removed")
            << j("[{'workspaces':{}}]") << false << "default" << blankExcept({}) << false;

        // Valid JSON of the wrong shape: restored up to the bad value, the rest blank, and the
        // selected workspace is then the one initialize chose.
        QTest::newRow("workspaces is an array")
            << j("{'currentWorkspace':'coding','workspaces':[1]}") << false << "default"
            << blankExcept({}) << true;
        // An object without "workspaces" restores nothing but stays stored.
        QTest::newRow("unrelated object")
            << j("{'tabs':[1,2,3]}") << false << "default" << blankExcept({}) << true;
        // Members are read in order: coding's list is restored before study's text tabs stop the
        // read, so "coding" is never selected.
        QTest::newRow("tabs not an array after a good member")
            << j("{'currentWorkspace':'coding','workspaces':{'coding':{'tabs':[{'url':'https://"
                 "c.test/'}]},'study':{'tabs':'x'}}}")
            << false << "default" << blankExcept({u"coding=https://c.test/@0"_qs}) << true;
        // One bad element drops the whole list: "work" keeps its blank tab though its first
        // element was good.
        QTest::newRow("element not an object")
            << j("{'workspaces':{'work':{'tabs':[{'url':'https://w.test/'},5]}}}") << false
            << "default" << blankExcept({}) << true;
        QTest::newRow("member not an object")
            << j("{'workspaces':{'work':[{'url':'https://w.test/'}]}}") << false << "default"
            << blankExcept({}) << true;
        // The index must be a JSON number: the text "1" is refused.
        QTest::newRow("currentIndex as text")
            << j("{'workspaces':{'work':{'currentIndex':'1','tabs':[{'url':'https://w.test/'}]}}}")
            << false << "default" << blankExcept({}) << true;
        // A fraction is refused too, rather than rounded to 0.
        QTest::newRow("currentIndex with a fraction")
            << j("{'workspaces':{'work':{'currentIndex':0.5,'tabs':[{'url':'https://w.test/'}]}}}")
            << false << "default" << blankExcept({}) << true;
        // A numeric id is refused even though the url is valid.
        QTest::newRow("tab id as a number")
            << j("{'workspaces':{'work':{'tabs':[{'id':7,'url':'https://w.test/'}]}}}") << false
            << "default" << blankExcept({}) << true;
        // A currentWorkspace that is not text is passed over like a missing one: the tabs stay,
        // and so does "study".
        QTest::newRow("currentWorkspace as a number keeps restored tabs")
            << j("{'currentWorkspace':3,'workspaces':{'work':{'tabs':[{'url':'https://w.test/"
                 "'}]}}}")
            << true << "study" << blankExcept({u"work=https://w.test/@0"_qs}) << true;
    }
    void restoreCases() {
        QFETCH(QString, stored);
        QFETCH(bool, studyIsDefault);
        QFETCH(QString, currentWorkspace);
        QFETCH(QStringList, state);
        QFETCH(bool, keyStays);

        test::BrowserFixture f;
        if (studyIsDefault) {
            // Run first so the workspace rows exist for the raw update to change.
            run(f.database.getWorkspaces(f.guestId()));
            auto db = run(f.database.database());
            run(
                db->rawUpdate(QStringLiteral("UPDATE workspaces SET is_default = "
                                             "CASE id WHEN 'study' THEN 1 ELSE 0 END")));
        }
        const QString key = SessionManager::_getSessionKey(f.guestId());
        // Stored before initialize, which reads it during its run.
        run(prefs()->setString(key, stored));

        QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
        run(f.browser.initialize());
        // One change signal, whatever the stored text.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.browser.currentWorkspace().id, currentWorkspace);
        QCOMPARE(describe(f.browser), state);
        QCOMPARE(prefs()->containsKey(key), keyStays);
        // Whatever was stored, every workspace of the list ends with a tab.
        for (const WorkspaceModel& workspace : f.browser.workspaces())
            QVERIFY(!f.browser.tabsByWorkspace().value(workspace.id).isEmpty());
    }

    void tabWithoutFieldsBecomesABlankTab() {
        test::BrowserFixture f;
        run(prefs()->setString(SessionManager::_getSessionKey(f.guestId()),
                               (j("{'workspaces':{'study':{'tabs':[{},{}]}}}"))));
        run(f.browser.initialize());
        const QList<TabModel> tabs = f.browser.tabsByWorkspace().value(u"study"_qs);
        // Each empty object becomes a blank tab of its own.
        QCOMPARE(tabs.size(), 2);
        for (const TabModel& tab : tabs) {
            QCOMPARE(tab.title, QStringLiteral("New Tab"));
            QCOMPARE(tab.url, QStringLiteral("about:blank"));
            // Each gets a new random (version 4) UUID, and the two differ.
            QVERIFY(!QUuid::fromString(tab.id).isNull());
            QCOMPARE(QUuid::fromString(tab.id).version(), QUuid::Random);
        }
        QVERIFY(tabs.at(0).id != tabs.at(1).id);
    }

    void restoreReplacesOnlyTheListsItNames() {
        // initialize after clearUserSession (as for a new sign-in): the named list is
        // replaced, "default" keeps the tab it already had.
        test::BrowserFixture f;
        run(f.browser.clearUserSession());
        // The tab "default" has after clearUserSession, which initialize must keep.
        const QString defaultTab = f.browser.currentTab()->id;
        run(prefs()->setString(
            SessionManager::_getSessionKey(f.guestId()),
            (j("{'workspaces':{'work':{'tabs':[{'url':'https://w.test/'}]}}}"))));
        run(f.browser.initialize());
        // "default" still has exactly one tab, the one it had before.
        QCOMPARE(f.browser.tabsByWorkspace().value(u"default"_qs).size(), 1);
        QCOMPARE(f.browser.tabsByWorkspace().value(u"default"_qs).at(0).id, defaultTab);
        // The "work" list is the one the stored session named.
        QCOMPARE(f.browser.tabsByWorkspace().value(u"work"_qs).at(0).url,
                 QStringLiteral("https://w.test/"));
    }
};

ZODA_TEST_MAIN(TstSessionManager)
#include "tst_session_manager.moc"
