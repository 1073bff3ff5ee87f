/*
 * Tests FirestoreSyncService, the Firestore security rules and FeedbackService against the
 * Firebase Auth and Firestore emulators, which initTestCase requires through
 * ZODA_REQUIRE_EMULATORS. Each test starts signed out with emptied emulators. It then builds a
 * Profile, which has its own local database file and a sync service tied to the shared
 * AuthService, and seeds data or writes documents directly. Results are checked either in the
 * emulator's documents, read through ownerDocuments, or in local rows counted with SQL. The cases
 * cover bulk and single uploads, calls made as a guest, repeated restores, sub-second visit times,
 * wrongly typed documents during a restore, per-user rules and the feedback rules.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/models/iso_time.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/feedback_service.h"
#include "app/services/firestore_sync_service.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using zoda::AuthService;
using zoda::AuthUser;
using zoda::DatabaseService;
using zoda::FirestoreSyncService;
using zoda::HistoryModel;
using zoda::plugins::FirestoreError;
using zoda::test::await;

namespace {

// One local profile: its own main store and sync service.
struct Profile {
    // Declared first because members are built in declaration order and database needs a path
    // inside this directory.
    QTemporaryDir dir;
    DatabaseService database{dir.filePath(QStringLiteral("zoda_browser.db"))};
    // Every profile shares the AuthService singleton, so signing in or out affects all profiles at
    // once.
    FirestoreSyncService sync{AuthService::instance(), database};

    // Runs one SQL query through a coroutine and blocks on it; the query must name its result
    // column n and return at least one row, because first() is read. The lambda takes its
    // arguments by value so that they live in the coroutine frame across suspensions.
    int count(const QString& sql, const QVariantList& args) {
        auto query = [](DatabaseService& d, QString s, QVariantList a) -> QCoro::Task<int> {
            auto db = co_await d.database();
            const zoda::sql::Rows rows = co_await db->rawQuery(s, a);
            co_return rows.first().value(QStringLiteral("n")).toInt();
        };
        return await(query(database, sql, args));
    }
    int historyRows(const QString& uid) {
        return count(QStringLiteral("SELECT COUNT(*) AS n FROM history WHERE user_id = ?"), {uid});
    }
    int speedDialCount(const QString& uid, const QString& url) {
        // COALESCE turns the NULL sum over no rows into 0, and summing adds up duplicate rows, so
        // a restore that doubled entries would show a larger number.
        return count(QStringLiteral("SELECT COALESCE(SUM(visit_count), 0) AS n FROM speed_dial "
                                    "WHERE user_id = ? AND url = ?"),
                     {uid, url});
    }
};

// Reads a string value from a document in the Firestore REST JSON form, where each field sits
// under fields.<name>.stringValue; any missing part yields an empty string.
QString stringField(const QJsonObject& document, const char* field) {
    return document.value(QStringLiteral("fields"))
        .toObject()
        .value(QLatin1String(field))
        .toObject()
        .value(QStringLiteral("stringValue"))
        .toString();
}

// The document id is the last path segment of the document's resource name.
QString idOf(const QJsonObject& document) {
    return document.value(QStringLiteral("name")).toString().section(u'/', -1);
}

zoda::test::FirebaseEmulators& emulators() {
    return zoda::test::FirebaseEmulators::shared();
}

// The status of the store's refusal, or "" when the operation succeeds.
QString refusalOf(QCoro::Task<> task) {
    // Exceptions other than FirestoreError propagate to the test.
    try {
        await(std::move(task));
    } catch (const FirestoreError& error) {
        return error.status();
    }
    return {};
}

}  // namespace

// The cloud copy of the browsing data, the rules and the feedback record, against the real
// Firestore and Auth emulators.
class CloudSyncTest : public QObject {
    Q_OBJECT

    zoda::plugins::CloudFirestorePlugin& store() { return zoda::test::cloudPlugins().firestore; }

    void seed(Profile& profile, const QString& uid) {
        const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
        // The visits are one minute apart, so site2 is the latest, as restoreIsIdempotent checks.
        for (int i = 0; i < 3; ++i)
            await(profile.database.addHistory(
                HistoryModel{.url = QStringLiteral("http://site%1.test/").arg(i),
                             .title = QStringLiteral("Site %1").arg(i),
                             .workspaceId = QStringLiteral("default"),
                             .visitedAt = base.addSecs(i * 60)},
                uid));
        // A row without a URL is uploaded too, to the document of the empty text's hash.
        await(profile.database.addHistory(HistoryModel{.url = QString(),
                                                       .workspaceId = QStringLiteral("default"),
                                                       .visitedAt = base.addSecs(-60)},
                                          uid));
        await(profile.database.addBookmark(std::nullopt, QStringLiteral("Docs"),
                                           QStringLiteral("http://docs.test/"), uid,
                                           QStringLiteral("default")));
        await(profile.database.addBookmark(std::nullopt, QString(),
                                           QStringLiteral("http://blank.test/"), uid,
                                           QStringLiteral("default")));
        await(profile.database.addBookmark(std::nullopt, QStringLiteral("Work"),
                                           QStringLiteral("http://work.test/"), uid,
                                           QStringLiteral("work")));
        // Repeated updates of one URL raise its count instead of adding entries, which bulkUpload
        // sees as two speed-dial documents with visitCount 3.
        for (int visit = 0; visit < 3; ++visit)
            await(profile.database.updateSpeedDial(QStringLiteral("http://dial.test/"),
                                                   QStringLiteral("Dial"), std::nullopt, uid));
        await(profile.database.updateSpeedDial(QStringLiteral("http://once.test/"),
                                               QStringLiteral("Once"), std::nullopt, uid));
    }

private slots:
    void initTestCase() { ZODA_REQUIRE_EMULATORS(); }
    // Each test starts as a guest with no emulator data left from earlier tests.
    void init() {
        zoda::test::signOutUser();
        emulators().reset();
    }

    // One batch per collection, document ids from the URL hash; only workspace "default"'s
    // bookmarks go in bulk.
    void bulkUpload() {
        Profile profile;
        const AuthUser user = zoda::test::signInNewUser();
        seed(profile, user.uid);
        await(profile.sync.syncAllToCloud());

        const QList<QJsonObject> history =
            emulators().ownerDocuments(QStringLiteral("users/%1/history").arg(user.uid));
        QCOMPARE(history.size(), 4);
        QStringList ids;
        for (const QJsonObject& d : history) {
            ids << idOf(d);
            // Each id equals _generateDocId of the document's url field, so uploading the same URL
            // again overwrites the document instead of adding one.
            QCOMPARE(idOf(d), FirestoreSyncService::_generateDocId(stringField(d, "url")));
            QVERIFY(d.value(QStringLiteral("fields"))
                        .toObject()
                        .value(QStringLiteral("syncedAt"))
                        .toObject()
                        .contains(QStringLiteral("timestampValue")));
        }
        QVERIFY(ids.contains(QStringLiteral("1")));

        const QList<QJsonObject> bookmarks =
            emulators().ownerDocuments(QStringLiteral("users/%1/bookmarks").arg(user.uid));
        // The bookmark in workspace "work" stays local, which leaves two; the untitled bookmark is
        // uploaded with the title "Untitled".
        QCOMPARE(bookmarks.size(), 2);
        for (const QJsonObject& d : bookmarks) {
            QVERIFY(stringField(d, "url") != QLatin1String("http://work.test/"));
            if (stringField(d, "url") == QLatin1String("http://blank.test/"))
                QCOMPARE(stringField(d, "title"), QStringLiteral("Untitled"));
        }
        const QList<QJsonObject> dial =
            emulators().ownerDocuments(QStringLiteral("users/%1/speed_dial").arg(user.uid));
        // Repeated visits of one URL make a single document, whose visitCount integer is a string
        // in REST JSON.
        QCOMPARE(dial.size(), 2);
        for (const QJsonObject& d : dial)
            if (stringField(d, "url") == QLatin1String("http://dial.test/"))
                QCOMPARE(d.value(QStringLiteral("fields"))
                             .toObject()
                             .value(QStringLiteral("visitCount"))
                             .toObject()
                             .value(QStringLiteral("integerValue"))
                             .toString(),
                         QStringLiteral("3"));
        // Workspaces are uploaded too, though their contents are not checked.
        QVERIFY(!emulators()
                     .ownerDocuments(QStringLiteral("users/%1/workspaces").arg(user.uid))
                     .isEmpty());
    }

    // Single writes of a visit and a bookmark, and the delete of a bookmark.
    void singleWrites() {
        Profile profile;
        const AuthUser user = zoda::test::signInNewUser();
        // Single writes take no uid; they act for the user currently signed in to AuthService.
        await(profile.sync.syncHistoryEntry(HistoryModel{.url = QStringLiteral("http://one.test/"),
                                                         .title = QStringLiteral("One"),
                                                         .workspaceId = QStringLiteral("w1")}));
        await(profile.sync.syncBookmark(
            QStringLiteral("Saved"), QStringLiteral("http://saved.test/"), QStringLiteral("w2")));
        const QString bookmarks = QStringLiteral("users/%1/bookmarks").arg(user.uid);
        QCOMPARE(
            emulators().ownerDocuments(QStringLiteral("users/%1/history").arg(user.uid)).size(), 1);
        const QList<QJsonObject> saved = emulators().ownerDocuments(bookmarks);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(stringField(saved.first(), "workspaceId"), QStringLiteral("w2"));
        // The delete is keyed by URL alone, matching the document id derived from it.
        await(profile.sync.deleteBookmarkFromCloud(QStringLiteral("http://saved.test/")));
        QVERIFY(emulators().ownerDocuments(bookmarks).isEmpty());
    }

    // A guest's calls touch neither the cloud nor the local store.
    void guestTouchesNothing() {
        Profile profile;
        const AuthUser user = zoda::test::signInNewUser();
        seed(profile, user.uid);
        // After signing out, the local rows still carry the user's uid, while every call now runs
        // as a guest.
        zoda::test::signOutUser();
        const int before = profile.historyRows(user.uid);
        await(profile.sync.syncAllToCloud());
        await(profile.sync.restoreFromCloud());
        await(profile.sync.syncHistoryEntry(
            HistoryModel{.url = QStringLiteral("http://guest.test/")}));
        await(profile.sync.syncBookmark(QStringLiteral("G"), QStringLiteral("http://guest.test/"),
                                        "default"));
        await(profile.sync.deleteBookmarkFromCloud(QStringLiteral("http://docs.test/")));
        QCOMPARE(profile.historyRows(user.uid), before);
        // No collection under the former user's path received any document.
        for (const char* collection : {"history", "bookmarks", "speed_dial", "workspaces"})
            QVERIFY(emulators()
                        .ownerDocuments(QStringLiteral("users/%1/%2").arg(user.uid, collection))
                        .isEmpty());
    }

    // A fresh profile gets the cloud copy back; signing in again doubles nothing and leaves
    // the counts where they were.
    void restoreIsIdempotent() {
        Profile first;
        const QString email = zoda::test::uniqueEmail();
        const AuthUser user = zoda::test::signInNewUser(email);
        seed(first, user.uid);
        await(first.sync.syncAllToCloud());

        // A second profile, with an empty local store but the same signed-in user, stands for
        // another install.
        Profile fresh;
        // Each of three rounds restores and then uploads; the counts must stay fixed, so restores
        // match existing rows instead of inserting new ones.
        for (int signIn = 0; signIn < 3; ++signIn) {
            await(fresh.sync.restoreFromCloud());
            await(fresh.sync.syncAllToCloud());
            QCOMPARE(fresh.historyRows(user.uid), 4);
            QCOMPARE(
                fresh.count(QStringLiteral("SELECT COUNT(*) AS n FROM bookmarks WHERE user_id = ?"),
                            {user.uid}),
                2);
            // The cloud counts of 3 and 1 are taken over as they are, not added again on each
            // restore.
            QCOMPARE(fresh.speedDialCount(user.uid, QStringLiteral("http://dial.test/")), 3);
            QCOMPARE(fresh.speedDialCount(user.uid, QStringLiteral("http://once.test/")), 1);
        }
        // A local entry keeps its own count against the cloud's.
        await(fresh.database.updateSpeedDial(QStringLiteral("http://dial.test/"),
                                             QStringLiteral("Dial"), std::nullopt, user.uid));
        await(fresh.sync.restoreFromCloud());
        // The cloud's 3 plus this local visit gives 4, and the following restore leaves it at 4.
        QCOMPARE(fresh.speedDialCount(user.uid, QStringLiteral("http://dial.test/")), 4);
        // The restored visits keep their times.
        const QList<HistoryModel> visits = await(fresh.database.getAllHistory(10, user.uid));
        // The first visit returned is site2, seeded two minutes after the base time, and it keeps
        // that exact time.
        QCOMPARE(visits.first().url, QStringLiteral("http://site2.test/"));
        QCOMPARE(visits.first().visitedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 2)));
    }

    // Visit times another client wrote with microseconds come back exactly, in the local store
    // and, after the next upload, in the cloud; restoring again doubles nothing.
    void restoreKeepsMicroseconds() {
        Profile profile;
        const AuthUser user = zoda::test::signInNewUser();
        const QString history = QStringLiteral("users/%1/history").arg(user.uid);
        // The fractions have six, six, three and six digits, and are written as text with no time
        // zone.
        const QStringList times = {QStringLiteral("2026-03-01T10:00:00.123456"),
                                   QStringLiteral("2026-03-01T10:00:01.000001"),
                                   QStringLiteral("2026-03-01T10:00:02.250"),
                                   QStringLiteral("2026-03-01T10:00:03.999999")};
        // The plugin writes these directly, as another client would, under the ids the service
        // derives from these URLs, so the later upload overwrites the same documents.
        for (int i = 0; i < times.size(); ++i)
            await(
                store().set(history + u'/' +
                                FirestoreSyncService::_generateDocId(
                                    QStringLiteral("http://micro%1.test/").arg(i)),
                            {{QStringLiteral("url"), QStringLiteral("http://micro%1.test/").arg(i)},
                             {QStringLiteral("visitedAt"), times.at(i)}}));
        await(profile.sync.restoreFromCloud());
        // The second restore must not add rows.
        await(profile.sync.restoreFromCloud());
        QCOMPARE(profile.historyRows(user.uid), times.size());
        // Each exact string must match visited_at exactly once, so the local store keeps every
        // digit of the fraction.
        for (const QString& time : times)
            QCOMPARE(
                profile.count(
                    QStringLiteral(
                        "SELECT COUNT(*) AS n FROM history WHERE user_id = ? AND visited_at = ?"),
                    {user.uid, time}),
                1);
        await(profile.sync.syncHistoryToCloud());
        // The upload writes the same documents again, with the same times.
        QStringList uploaded;
        for (const QJsonObject& d : emulators().ownerDocuments(history)) {
            QVERIFY(
                d.value(QStringLiteral("fields")).toObject().contains(QStringLiteral("syncedAt")));
            uploaded << stringField(d, "visitedAt");
        }
        // Sorted so the comparison does not depend on the emulator's order; times is already in
        // ascending order.
        uploaded.sort();
        QCOMPARE(uploaded, times);
    }

    // A value of the wrong type ends that collection's restore with its line; the others go on.
    void wrongTypeEndsOneCollection() {
        Profile profile;
        const AuthUser user = zoda::test::signInNewUser();
        const QString history = QStringLiteral("users/%1/history").arg(user.uid);
        // Three history documents are written: a good one, one whose url is a number, and one
        // whose time cannot be parsed, plus a bookmark with no title.
        await(store().set(
            history + QStringLiteral("/good"),
            {{QStringLiteral("url"), QStringLiteral("http://good.test/")},
             {QStringLiteral("visitedAt"), QStringLiteral("2026-03-01T10:00:00.000")}}));
        await(store().set(
            history + QStringLiteral("/bad"),
            {{QStringLiteral("url"), qint64(42)},
             {QStringLiteral("visitedAt"), QStringLiteral("2026-03-01T09:00:00.000")}}));
        await(store().set(history + QStringLiteral("/unparsed"),
                          {{QStringLiteral("url"), QStringLiteral("http://later.test/")},
                           {QStringLiteral("visitedAt"), QStringLiteral("not a time")}}));
        await(store().set(QStringLiteral("users/%1/bookmarks/b").arg(user.uid),
                          {{QStringLiteral("url"), QStringLiteral("http://kept.test/")}}));
        // Captures stderr so that the restore's error line can be checked.
        zoda::test::StderrCapture capture;
        await(profile.sync.restoreFromCloud());
        QVERIFY2(capture.contains(QStringLiteral("[FirestoreSyncService] History restore failed: "
                                                 "field url holds a number where a text belongs")),
                 qPrintable(capture.text()));
        // The documents before the bad one stay; the unparsable time became the restore's.
        QCOMPARE(profile.historyRows(user.uid), 2);
        const QList<HistoryModel> visits = await(profile.database.getAllHistory(10, user.uid));
        // The visit whose time could not be parsed was given the time of the restore, so it sorts
        // first and lies within 600 seconds of now.
        QCOMPARE(visits.first().url, QStringLiteral("http://later.test/"));
        QVERIFY(visits.first().visitedAt.secsTo(QDateTime::currentDateTime()) < 600);
        // The bookmark restore still ran after history failed, and the missing title became
        // "Untitled".
        QCOMPARE(
            profile.count(
                QStringLiteral(
                    "SELECT COUNT(*) AS n FROM bookmarks WHERE user_id = ? AND title = 'Untitled'"),
                {user.uid}),
            1);
    }

    // Each user reaches only their own tree.
    void rulesKeepUsersApart() {
        // User b writes under their own tree; signing in a second new user then switches the
        // shared auth to someone else.
        const AuthUser b = zoda::test::signInNewUser();
        await(store().set(QStringLiteral("users/%1/history/x").arg(b.uid),
                          {{QStringLiteral("url"), QStringLiteral("b")}}));
        zoda::test::signInNewUser();
        QCOMPARE(
            refusalOf([](zoda::plugins::CloudFirestorePlugin& s, QString uid) -> QCoro::Task<> {
                co_await s.getCollection(QStringLiteral("users/%1/history").arg(uid));
            }(store(), b.uid)),
            QStringLiteral("PERMISSION_DENIED"));
        // Writing into another user's tree is refused as well.
        QCOMPARE(refusalOf(store().set(QStringLiteral("users/%1/history/y").arg(b.uid),
                                       {{QStringLiteral("url"), QStringLiteral("a")}})),
                 QStringLiteral("PERMISSION_DENIED"));
        zoda::test::signOutUser();
        // A guest is refused as well.
        QCOMPARE(refusalOf(store().set(QStringLiteral("users/%1/history/z").arg(b.uid),
                                       {{QStringLiteral("url"), QStringLiteral("g")}})),
                 QStringLiteral("PERMISSION_DENIED"));
    }

    // Feedback: anyone may leave it with exactly its five fields and a rating of 0 to 5, in
    // their own name; nobody reads it back.
    void feedbackRules_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("accepted");
        // Each row sets whether to sign in, which single change to make to the valid five-field
        // record, and whether the write should pass.
        QTest::newRow("guest") << false << "" << true;
        QTest::newRow("user") << true << "" << true;
        QTest::newRow("sixth field") << false << "extra" << false;
        QTest::newRow("rating 9") << false << "rating9" << false;
        QTest::newRow("guest in a user's name") << false << "otherUser" << false;
    }
    void feedbackRules() {
        QFETCH(bool, signedIn);
        QFETCH(QString, change);
        QFETCH(bool, accepted);
        const QString uid =
            signedIn ? zoda::test::signInNewUser().uid : AuthService::kAnonymousUserId;
        const QString id = store().autoId();
        // The five fields the rules accept: created_at is a QDateTime and rating is an integer.
        QVariantMap data{{QStringLiteral("id"), id},
                         {QStringLiteral("user_id"), uid},
                         {QStringLiteral("message"), QStringLiteral("Nice")},
                         {QStringLiteral("rating"), qint64(4)},
                         {QStringLiteral("created_at"), QDateTime::currentDateTime()}};
        if (change == QLatin1String("extra"))
            data.insert(QStringLiteral("email"), QStringLiteral("x@y.z"));
        // insert replaces the value of an existing key, so the record keeps five fields but gets a
        // rating out of range.
        if (change == QLatin1String("rating9")) data.insert(QStringLiteral("rating"), qint64(9));
        if (change == QLatin1String("otherUser"))
            data.insert(QStringLiteral("user_id"), QStringLiteral("someone"));
        const QString refusal = refusalOf(store().set(QStringLiteral("feedback/") + id, data));
        // An accepted row expects an empty status, and a refused row may have any status.
        QCOMPARE(refusal.isEmpty(), accepted);
        // Reading the collection back is refused for every row.
        QCOMPARE(refusalOf([](zoda::plugins::CloudFirestorePlugin& s) -> QCoro::Task<> {
                     co_await s.getCollection(QStringLiteral("feedback"));
                 }(store())),
                 QStringLiteral("PERMISSION_DENIED"));
    }

    // The service stores the record as written: its id field is the document's id.
    void feedbackService() {
        zoda::FeedbackService service;
        QSignalSpy changed(&service, &zoda::FeedbackService::changed);
        // A rating of 0 is the low end of the allowed range, and changed must fire once for the
        // single submission.
        await(service.submitFeedback(AuthService::kAnonymousUserId, QStringLiteral("Great"), 0));
        QCOMPARE(changed.count(), 1);
        const QList<QJsonObject> stored = emulators().ownerDocuments(QStringLiteral("feedback"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stringField(stored.first(), "id"), idOf(stored.first()));
        QCOMPARE(stringField(stored.first(), "user_id"), QStringLiteral("anonymous"));
        // Integer values are strings in REST JSON, so the rating is compared as "0".
        QCOMPARE(stored.first()
                     .value(QStringLiteral("fields"))
                     .toObject()
                     .value(QStringLiteral("rating"))
                     .toObject()
                     .value(QStringLiteral("integerValue"))
                     .toString(),
                 QStringLiteral("0"));
    }
};

// Supplies main and compiles the moc output for the class defined in this file.
ZODA_TEST_MAIN(CloudSyncTest)
#include "tst_cloud_sync.moc"
