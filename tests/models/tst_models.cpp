/*
 * Exercises the browser's stored value types: tab title shortening, domain and blank checks, tab
 * keep-alive tokens, and workspace and history rows read from and written to variant maps. It also
 * covers the lenient ISO time reader, the millisecond writer and catalogue script records read
 * from JSON. init pins Clock to fixedNow before every slot and cleanup restores it. As a result
 * every default timestamp equals fixedNow(), and expected ISO texts can be written out literally.
 * Data-driven slots take their rows from the matching *_data table.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "app/models/extension_model.h"
#include "app/models/history_model.h"
#include "app/models/iso_time.h"
#include "app/models/json_type_error.h"
#include "app/models/tab_model.h"
#include "app/models/url_domain.h"
#include "app/models/workspace_model.h"
#include "app/platform/clock.h"
#include "app/platform/format_exception.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

// The time is local so toIsoString needs no zone conversion, and the non-zero milliseconds make
// the writer's .zzz part visible.
QDateTime fixedNow() {
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::LocalTime);
}

// Entries go through QVariantMap::insert, so a repeated key keeps its last value, and the map
// keeps its keys sorted.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries) {
    QVariantMap m;
    for (const auto& [key, value] : entries) m.insert(key, value);
    return m;
}

// Malformed text becomes an empty map, because a null QJsonDocument gives an empty object.
QVariantMap fromJsonText(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
}

}  // namespace

// The browser's value types: tabs, workspaces, history and catalogue-script records, and the
// text form of their times.
class ModelsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test slot. Without it, default times would follow the real clock and the
    // literal expectations below would fail.
    void init() { Clock::setNow(fixedNow()); }
    void cleanup() { Clock::reset(); }

    void displayTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // A null title is shown as the placeholder rather than as empty text.
        QTest::newRow("empty") << QString() << QStringLiteral("New Tab");
        QTest::newRow("short") << QStringLiteral("Example") << QStringLiteral("Example");
        QTest::newRow("30 chars") << QString(30, u'a') << QString(30, u'a');
        // Past 30 units the title is cut to 27 and given three dots, so the result is still 30
        // long. For example, 31 b's become 27 b's followed by "...".
        QTest::newRow("31 chars") << QString(31, u'b') << QString(27, u'b') + QStringLiteral("...");
        // The first 27 of the 40 digits are kept: "0123456789" twice, then "0123456".
        QTest::newRow("40 chars") << QStringLiteral("0123456789").repeated(4)
                                  << QStringLiteral("012345678901234567890123456...");
        // Lengths count UTF-16 code units: 15 emoji are 30 units.
        QTest::newRow("15 emoji") << QStringLiteral("😀").repeated(15)
                                  << QStringLiteral("😀").repeated(15);
    }
    void displayTitle() {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(TabModel(QStringLiteral("t"), title, QStringLiteral("about:blank")).displayTitle(),
                 shown);
    }

    void domain_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("domain");
        QTest::newRow("www. prefix")
            << QStringLiteral("https://www.example.com/path?q=1") << QStringLiteral("example.com");
        QTest::newRow("upper case host")
            << QStringLiteral("https://WWW.Example.COM/") << QStringLiteral("example.com");
        QTest::newRow("no www") << QStringLiteral("https://sub.example.com:8080/x")
                                << QStringLiteral("sub.example.com");
        QTest::newRow("www. inside the host")
            << QStringLiteral("https://shop.www.example.com") << QStringLiteral("shop.example.com");
        QTest::newRow("after other letters")
            << QStringLiteral("https://awww.b.com") << QStringLiteral("ab.com");
        QTest::newRow("first occurrence only")
            << QStringLiteral("http://www.www.example.com") << QStringLiteral("www.example.com");
        QTest::newRow("four w") << QStringLiteral("http://wwww.example.com")
                                << QStringLiteral("wexample.com");
        // "www" must be followed by a dot to be removed.
        QTest::newRow("www without dot")
            << QStringLiteral("http://wwwexample.com") << QStringLiteral("wwwexample.com");
        // A URL with no host, such as about:blank, the empty text or text with no scheme, gives an
        // empty domain.
        QTest::newRow("about:blank") << QStringLiteral("about:blank") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no scheme") << QStringLiteral("example.com") << QString();
        // When the URL does not parse, the input comes back unchanged instead of becoming empty.
        QTest::newRow("does not parse")
            << QStringLiteral("http://exa mple.com") << QStringLiteral("http://exa mple.com");
    }
    void domain() {
        QFETCH(QString, url);
        QFETCH(QString, domain);
        // The tab, the history entry and the free function domainOf must agree on every row.
        QCOMPARE(TabModel(QStringLiteral("t"), QString(), url).domain(), domain);
        // History entries use the same rule.
        QCOMPARE(
            (HistoryModel{.url = url, .title = QString(), .workspaceId = QStringLiteral("default")}
                 .domain()),
            domain);
        QCOMPARE(domainOf(url), domain);
    }

    void isBlank_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("about:blank") << QStringLiteral("about:blank") << true;
        // Only the exact texts "" and "about:blank" count as blank, so a fragment or extra letters
        // make the page not blank.
        QTest::newRow("about:blank#x") << QStringLiteral("about:blank#x") << false;
        QTest::newRow("about:blankx") << QStringLiteral("about:blankx") << false;
        QTest::newRow("page") << QStringLiteral("https://example.com") << false;
    }
    void isBlank() {
        QFETCH(QString, url);
        QFETCH(bool, blank);
        QCOMPARE(TabModel(QStringLiteral("t"), QString(), url).isBlank(), blank);
    }

    void aNewTabStartsIdleWithItsOwnKeepAliveToken() {
        TabModel tab(QStringLiteral("id-1"), QStringLiteral("Title"),
                     QStringLiteral("about:blank"));
        TabModel other(QStringLiteral("id-2"), QStringLiteral("Title"),
                       QStringLiteral("about:blank"));
        QVERIFY(!tab.isLoading);
        QCOMPARE(tab.progress, 0.0);
        QVERIFY(!tab.canGoBack && !tab.canGoForward);
        // Both times come from Clock, which init pinned to fixedNow.
        QCOMPARE(tab.createdAt, fixedNow());
        QCOMPARE(tab.lastAccessedAt, fixedNow());
        QVERIFY(!tab.faviconUrl && !tab.screenshotPath);
        QVERIFY(tab.controller.isNull());
        // Each new tab gets a live token of its own.
        QVERIFY(tab.keepAlive && other.keepAlive);
        QVERIFY(!tab.keepAlive->isNull());
        QVERIFY(!tab.keepAlive->id().isEmpty());
        // Two tabs with equal title and URL still hold different tokens.
        QVERIFY(!(*tab.keepAlive == *other.keepAlive));
        // Copies of a token share it: the engine hears of the release only when the last copy
        // goes.
        std::optional<TabModel> copy = tab;
        // The copy holds the same token as the original, so both report one id.
        QCOMPARE(copy->keepAlive->id(), tab.keepAlive->id());
        // The object returned by sharedId() is destroyed when the token is released, so counting
        // destroyed counts releases.
        QSignalSpy released(tab.keepAlive->sharedId(), &QObject::destroyed);
        // Dropping the original's handle leaves the copy holding the token, so nothing is released
        // yet.
        tab.keepAlive.reset();
        QCOMPARE(released.count(), 0);
        // Destroying the copy drops the last holder, and destroyed fires exactly once.
        copy.reset();
        QCOMPARE(released.count(), 1);
    }

    void tabEqualityTextAndJson() {
        TabModel a(QStringLiteral("same"), QStringLiteral("A"), QStringLiteral("https://a.com"));
        TabModel b(QStringLiteral("same"), QStringLiteral("B"), QStringLiteral("https://b.com"));
        TabModel c(QStringLiteral("other"), QStringLiteral("A"), QStringLiteral("https://a.com"));
        // Tab equality looks only at the id, so a different title and URL do not matter.
        QVERIFY(a == b);
        QVERIFY(!(a == c));
        QCOMPARE(a.toString(), QStringLiteral("Tab(same: A)"));
        const QVariantMap json = a.toJson();
        // The keys come back in alphabetical order because QVariantMap is sorted. Optional fields
        // are written even when they are empty.
        QCOMPARE(json.keys(),
                 (QStringList{QStringLiteral("created_at"), QStringLiteral("favicon_url"),
                              QStringLiteral("id"), QStringLiteral("last_accessed_at"),
                              QStringLiteral("screenshot_path"), QStringLiteral("title"),
                              QStringLiteral("url")}));
        // An absent favicon is written as an invalid QVariant under a present key.
        QVERIFY(!json.value(QStringLiteral("favicon_url")).isValid());
        // The time is written with three millisecond digits and no zone suffix.
        QCOMPARE(json.value(QStringLiteral("created_at")).toString(),
                 QStringLiteral("2024-03-05T14:07:09.123"));
    }

    void workspaceFromEmptyMap() {
        const WorkspaceModel w = WorkspaceModel::fromJson({});
        QCOMPARE(w.id, QString());
        QCOMPARE(w.name, QString());
        // An empty row falls back to the folder icon, the green colour of the first default
        // workspace and the clock's time.
        QCOMPARE(w.icon, Icons::folder);
        QCOMPARE(w.color.rgba(), 0xFF00FFA3u);
        QVERIFY(!w.isDefault);
        QCOMPARE(w.createdAt, fixedNow());
    }

    void workspaceIsDefault_data() {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<bool>("isDefault");
        // In these rows only a qint64 equal to 1 marks the default workspace. A bool true, the
        // text "1", the int 2, a null value and a missing key all read as false.
        QTest::newRow("stored 1") << map({{QStringLiteral("is_default"),
                                           QVariant::fromValue<qint64>(1)}})
                                  << true;
        QTest::newRow("stored 0") << map({{QStringLiteral("is_default"),
                                           QVariant::fromValue<qint64>(0)}})
                                  << false;
        QTest::newRow("bool true") << map({{QStringLiteral("is_default"), true}}) << false;
        QTest::newRow("text 1") << map({{QStringLiteral("is_default"), QStringLiteral("1")}})
                                << false;
        QTest::newRow("2") << map({{QStringLiteral("is_default"), 2}}) << false;
        QTest::newRow("missing") << QVariantMap() << false;
        QTest::newRow("null") << map({{QStringLiteral("is_default"), QVariant()}}) << false;
    }
    void workspaceIsDefault() {
        QFETCH(QVariantMap, row);
        QFETCH(bool, isDefault);
        QCOMPARE(WorkspaceModel::fromJson(row).isDefault, isDefault);
    }

    void workspaceIconTable_data() {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<int>("glyph");
        // icon_code is looked up in a fixed table of code points to get a glyph.
        QTest::newRow("folder") << qint64(57965) << 0xE2C7;
        QTest::newRow("work") << qint64(59727) << 0xE8F9;
        QTest::newRow("home") << qint64(58251) << 0xE88A;
        QTest::newRow("shopping_cart") << qint64(59556) << 0xE8CC;
        QTest::newRow("music_note") << qint64(58716) << 0xE405;
        QTest::newRow("movie") << qint64(58751) << 0xE02C;
        QTest::newRow("sports_esports") << qint64(59644) << 0xEA28;
        QTest::newRow("school") << qint64(58657) << 0xE80C;
        QTest::newRow("travel_explore") << qint64(60012) << 0xE2DB;
        QTest::newRow("restaurant") << qint64(61548) << 0xE56C;
        QTest::newRow("science") << qint64(59576) << 0xEA4B;
        QTest::newRow("fitness_center") << qint64(58070) << 0xEB43;
        // Codes that are not keys read as the folder.
        QTest::newRow("missing-value code") << qint64(58873) << 0xE2C7;
        // Icons the app itself uses, such as the General workspace's Icons::public_ and
        // Icons::code, are not table keys either, so they also read back as the folder.
        QTest::newRow("public") << qint64(Icons::public_.codePoint) << 0xE2C7;
        QTest::newRow("code") << qint64(Icons::code.codePoint) << 0xE2C7;
        QTest::newRow("unknown") << qint64(1) << 0xE2C7;
    }
    void workspaceIconTable() {
        QFETCH(qint64, code);
        QFETCH(int, glyph);
        const WorkspaceModel w =
            WorkspaceModel::fromJson(map({{QStringLiteral("icon_code"), code}}));
        QCOMPARE(int(w.icon.glyph), glyph);
    }

    void workspaceJsonRoundTrip() {
        // The first default workspace is General, with id "default".
        const WorkspaceModel general = DefaultWorkspaces::all().first();
        QVariantMap json = general.toJson();
        // toJson writes the flag as a bool, which fromJson does not accept as the default marker.
        QCOMPARE(json.value(QStringLiteral("is_default")).typeId(), QMetaType::Bool);
        // The colour is written as a single integer holding the ARGB value.
        QCOMPARE(json.value(QStringLiteral("color")).toLongLong(), 0xFF00FFA3LL);
        QCOMPARE(json.value(QStringLiteral("icon_code")).toInt(), Icons::public_.codePoint);
        QCOMPARE(json.value(QStringLiteral("created_at")).toString(),
                 QStringLiteral("2024-03-05T14:07:09.123"));
        // Read back directly, the boolean does not count as the stored 1.
        QVERIFY(!WorkspaceModel::fromJson(json).isDefault);
        // As the store keeps it (1): id, name, colour and flag survive; the globe does not.
        json.insert(QStringLiteral("is_default"), QVariant::fromValue<qint64>(1));
        // Read back with the flag stored as qint64 1, as the database returns it.
        const WorkspaceModel stored = WorkspaceModel::fromJson(json);
        QCOMPARE(stored.id, QStringLiteral("default"));
        QCOMPARE(stored.name, QStringLiteral("General"));
        QCOMPARE(stored.color.rgba(), 0xFF00FFA3u);
        QVERIFY(stored.isDefault);
        // The globe is not a table key (see the "public" row), so it comes back as the folder.
        QCOMPARE(stored.icon, Icons::folder);
        QCOMPARE(stored.createdAt, general.createdAt);
        // A table icon survives.
        const WorkspaceModel study =
            WorkspaceModel::fromJson(DefaultWorkspaces::all().at(1).toJson());
        QCOMPARE(study.icon, Icons::school);
        // The colour's channels are its four bytes, alpha the highest.
        const WorkspaceModel coloured = WorkspaceModel::fromJson(
            map({{QStringLiteral("color"), QVariant::fromValue<qint64>(0x80112233)}}));
        QCOMPARE(coloured.color.alpha(), 0x80);
        QCOMPARE(coloured.color.red(), 0x11);
        QCOMPARE(coloured.color.green(), 0x22);
        QCOMPARE(coloured.color.blue(), 0x33);
    }

    void workspaceWrongKindIsAnError_data() {
        QTest::addColumn<QVariantMap>("row");
        // Unlike is_default, which falls back to false, a value of the wrong kind in these fields
        // throws instead of being converted.
        QTest::newRow("number as name") << map({{QStringLiteral("name"), 5}});
        QTest::newRow("number as id") << map({{QStringLiteral("id"), 5}});
        QTest::newRow("text as icon")
            << map({{QStringLiteral("icon_code"), QStringLiteral("58657")}});
        QTest::newRow("text as colour") << map({{QStringLiteral("color"), QStringLiteral("red")}});
        QTest::newRow("number as time") << map({{QStringLiteral("created_at"), 5}});
    }
    void workspaceWrongKindIsAnError() {
        QFETCH(QVariantMap, row);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, WorkspaceModel::fromJson(row));
    }

    void workspaceEqualityAndText() {
        WorkspaceModel a;
        a.id = QStringLiteral("study");
        a.name = QStringLiteral("Study");
        WorkspaceModel b;
        b.id = QStringLiteral("study");
        b.name = QStringLiteral("Other");
        // Workspace equality, like tab equality, compares only the id.
        QVERIFY(a == b);
        QCOMPARE(a.toString(), QStringLiteral("Workspace(study: Study)"));
    }

    void defaultWorkspaces() {
        const QList<WorkspaceModel>& all = DefaultWorkspaces::all();
        QCOMPARE(all.size(), 5);
        const QStringList ids = {QStringLiteral("default"), QStringLiteral("study"),
                                 QStringLiteral("coding"), QStringLiteral("entertainment"),
                                 QStringLiteral("work")};
        const QStringList names = {QStringLiteral("General"), QStringLiteral("Study"),
                                   QStringLiteral("Coding"), QStringLiteral("Entertainment"),
                                   QStringLiteral("Work")};
        const QList<QRgb> colours = {0xFF00FFA3, 0xFF4CC9F0, 0xFF9D4EDD, 0xFFFF6B6B, 0xFFFFB703};
        const QList<IconData> icons = {Icons::public_, Icons::school, Icons::code, Icons::movie,
                                       Icons::work};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(all.at(i).id, ids.at(i));
            QCOMPARE(all.at(i).name, names.at(i));
            QCOMPARE(all.at(i).color.rgba(), colours.at(i));
            QCOMPARE(all.at(i).icon, icons.at(i));
            // Only the first entry is marked as the default.
            QCOMPARE(all.at(i).isDefault, i == 0);
            // All five entries share one creation time.
            QCOMPARE(all.at(i).createdAt, all.first().createdAt);
        }
        // Built once: a later clock does not change it.
        Clock::advance(60000);
        // all() keeps returning the same list object, so the advanced clock cannot reach the
        // stored times.
        QCOMPARE(&DefaultWorkspaces::all(), &all);
        QCOMPARE(DefaultWorkspaces::all().first().createdAt, all.first().createdAt);
    }

    void historyFromJson_data() {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("workspaceId");
        QTest::addColumn<QDateTime>("visitedAt");
        const QDateTime stored(QDate(2023, 12, 31), QTime(23, 59, 58, 7), Qt::LocalTime);
        QTest::newRow("stored row")
            << map({{QStringLiteral("workspace_id"), QStringLiteral("work")},
                    {QStringLiteral("visited_at"), QStringLiteral("2023-12-31T23:59:58.007")}})
            << QStringLiteral("work") << stored;
        // Digits past the milliseconds are truncated, not rounded: .007999 reads as 7 ms.
        QTest::newRow("with microseconds")
            << map({{QStringLiteral("visited_at"), QStringLiteral("2023-12-31T23:59:58.007999")}})
            << QStringLiteral("default") << stored;
        // Text that does not parse as a time falls back to the clock's now, which is fixedNow
        // here.
        QTest::newRow("not a date")
            << map({{QStringLiteral("visited_at"), QStringLiteral("not a date")}})
            << QStringLiteral("default") << fixedNow();
        QTest::newRow("missing") << QVariantMap() << QStringLiteral("default") << fixedNow();
        // A null workspace_id is treated like a missing one and gives "default".
        QTest::newRow("null workspace") << map({{QStringLiteral("workspace_id"), QVariant()}})
                                        << QStringLiteral("default") << fixedNow();
    }
    void historyFromJson() {
        QFETCH(QVariantMap, row);
        QFETCH(QString, workspaceId);
        QFETCH(QDateTime, visitedAt);
        const HistoryModel h = HistoryModel::fromJson(row);
        QCOMPARE(h.workspaceId, workspaceId);
        QCOMPARE(h.visitedAt, visitedAt);
        QCOMPARE(h.url, QString());
        QCOMPARE(h.title, QString());
        // Optional fields missing from the row stay empty rather than taking defaults.
        QVERIFY(!h.id && !h.userId && !h.faviconUrl && !h.screenshotPath);
    }

    void historyFullRowAndBack() {
        const QVariantMap row =
            map({{QStringLiteral("id"), QVariant::fromValue<qint64>(12)},
                 {QStringLiteral("user_id"), QStringLiteral("u1")},
                 {QStringLiteral("url"), QStringLiteral("https://www.a.com/x")},
                 {QStringLiteral("title"), QStringLiteral("A")},
                 {QStringLiteral("favicon_url"), QVariant()},
                 {QStringLiteral("screenshot_path"), QStringLiteral("/s/1.jpg")},
                 {QStringLiteral("workspace_id"), QStringLiteral("study")},
                 {QStringLiteral("visited_at"), QStringLiteral("2024-01-02T03:04:05.678")}});
        const HistoryModel h = HistoryModel::fromJson(row);
        // id is read as a 64-bit integer and user_id as text.
        QCOMPARE(h.id, std::optional<qint64>(12));
        QCOMPARE(h.userId, std::optional<QString>(QStringLiteral("u1")));
        QCOMPARE(h.screenshotPath, std::optional<QString>(QStringLiteral("/s/1.jpg")));
        // A null favicon_url becomes an empty optional.
        QVERIFY(!h.faviconUrl);
        QCOMPARE(h.toString(), QStringLiteral("History(12: A)"));
        QCOMPARE(h.domain(), QStringLiteral("a.com"));
        // toJson reproduces the input row key for key, including the null favicon entry.
        QCOMPARE(h.toJson(), row);
        // copyWith replaces only the id and keeps every other field.
        QCOMPARE(h.copyWith(99).id, std::optional<qint64>(99));
        QCOMPARE(h.copyWith(99).url, h.url);
    }

    void historyWithoutIdsLeavesTheKeysOut() {
        const HistoryModel h{.url = QStringLiteral("https://a.com"),
                             .title = QStringLiteral("A"),
                             .workspaceId = QStringLiteral("default")};
        QCOMPARE(h.visitedAt, fixedNow());
        const QVariantMap json = h.toJson();
        // id and user_id are left out of the JSON when absent, but favicon_url is always written,
        // as null when missing.
        QVERIFY(!json.contains(QStringLiteral("id")));
        QVERIFY(!json.contains(QStringLiteral("user_id")));
        QVERIFY(json.contains(QStringLiteral("favicon_url")));
        QVERIFY(!json.value(QStringLiteral("favicon_url")).isValid());
        QCOMPARE(json.value(QStringLiteral("visited_at")).toString(),
                 QStringLiteral("2024-03-05T14:07:09.123"));
        // A missing id is printed as "null" in the text form.
        QCOMPARE(h.toString(), QStringLiteral("History(null: A)"));
    }

    void historyWrongKindIsAnError() {
        // A number as url or text as id throws JsonTypeError. Catalogue records instead accept a
        // numeric id written as text.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                                 HistoryModel::fromJson(map({{QStringLiteral("url"), 3}})));
        QVERIFY_THROWS_EXCEPTION(
            JsonTypeError,
            HistoryModel::fromJson(map({{QStringLiteral("id"), QStringLiteral("3")}})));
    }

    void isoTextIsWrittenWithMilliseconds_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds") << fixedNow() << QStringLiteral("2024-03-05T14:07:09.123");
        QTest::newRow("zero milliseconds")
            << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime)
            << QStringLiteral("2024-01-02T03:04:05.000");
        // The expected text is built in the test machine's own zone, so the row holds under any
        // local time zone.
        QTest::newRow("from UTC, shown local")
            << QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC)
            << QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC)
                   .toLocalTime()
                   .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    }
    void isoTextIsWrittenWithMilliseconds() {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(toIsoString(time), text);
    }

    void isoTextIsReadLeniently_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time");
        const QDate day(2024, 3, 5);
        QTest::newRow("milliseconds") << QStringLiteral("2024-03-05T14:07:09.123") << fixedNow();
        QTest::newRow("microseconds") << QStringLiteral("2024-03-05T14:07:09.123456") << fixedNow();
        // A single fraction digit is tenths of a second, so ".1" is 100 ms.
        QTest::newRow("one digit") << QStringLiteral("2024-03-05T14:07:09.1")
                                   << QDateTime(day, QTime(14, 7, 9, 100), Qt::LocalTime);
        QTest::newRow("no fraction") << QStringLiteral("2024-03-05T14:07:09")
                                     << QDateTime(day, QTime(14, 7, 9), Qt::LocalTime);
        // A space may replace the "T", and missing seconds read as zero.
        QTest::newRow("space") << QStringLiteral("2024-03-05 14:07")
                               << QDateTime(day, QTime(14, 7), Qt::LocalTime);
        QTest::newRow("date only")
            << QStringLiteral("2024-03-05") << QDateTime(day, QTime(0, 0), Qt::LocalTime);
        // The basic format without dashes or colons is also accepted.
        QTest::newRow("compact") << QStringLiteral("20240305T140709")
                                 << QDateTime(day, QTime(14, 7, 9), Qt::LocalTime);
        // Times given in UTC or with an offset are converted to local time. For example,
        // 14:07:09+02:00 is 12:07:09 UTC.
        QTest::newRow("utc") << QStringLiteral("2024-03-05T14:07:09Z")
                             << QDateTime(day, QTime(14, 7, 9), Qt::UTC).toLocalTime();
        QTest::newRow("offset") << QStringLiteral("2024-03-05T14:07:09+02:00")
                                << QDateTime(day, QTime(12, 7, 9), Qt::UTC).toLocalTime();
        QTest::newRow("not a date") << QStringLiteral("not a date") << QDateTime();
        QTest::newRow("empty") << QString() << QDateTime();
        // Impossible days and hours are rejected instead of rolling over into the next month or
        // day.
        QTest::newRow("no such day") << QStringLiteral("2024-02-30T00:00:00") << QDateTime();
        QTest::newRow("no such hour") << QStringLiteral("2024-02-03T25:00:00") << QDateTime();
    }
    void isoTextIsReadLeniently() {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        const std::optional<QDateTime> parsed = parseIsoLenient(text);
        // An invalid expected time stands for "no result", so the reader must then return nullopt.
        QCOMPARE(parsed.has_value(), time.isValid());
        if (parsed) {
            QCOMPARE(*parsed, time);
            // The result is always in local time, whatever zone the text named.
            QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        }
    }

    // A visit time written elsewhere with microseconds comes back as the same text.
    void visitTimeKeepsMicroseconds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("microseconds") << "2024-03-05T14:07:09.123456"
                                      << "2024-03-05T14:07:09.123456";
        QTest::newRow("milliseconds only") << "2024-03-05T14:07:09.123"
                                           << "2024-03-05T14:07:09.123";
        QTest::newRow("one microsecond") << "2024-03-05T14:07:09.000001"
                                         << "2024-03-05T14:07:09.000001";
        // When the digits after the milliseconds are all zero, the text is written with
        // milliseconds only.
        QTest::newRow("zero microseconds") << "2024-03-05T14:07:09.123000"
                                           << "2024-03-05T14:07:09.123";
        // Four fraction digits are padded to six: ".1234" is written as ".123400".
        QTest::newRow("four digits") << "2024-03-05T14:07:09.1234"
                                     << "2024-03-05T14:07:09.123400";
        // Digits past the sixth are truncated, so nanoseconds are written as microseconds.
        QTest::newRow("nanoseconds") << "2024-03-05T14:07:09.123456789"
                                     << "2024-03-05T14:07:09.123456";
    }
    void visitTimeKeepsMicroseconds() {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        const HistoryModel visit =
            HistoryModel::fromJson(map({{QStringLiteral("visited_at"), stored}}));
        QCOMPARE(visit.toJson().value(QStringLiteral("visited_at")).toString(), written);
        // visitedAt itself holds only milliseconds. mid(20, 3) takes the first three fraction
        // digits after the date, "T", time and dot, which are 20 characters. For example,
        // ".000001" gives 0 ms while the written text keeps ".000001".
        QCOMPARE(visit.visitedAt,
                 QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, stored.mid(20, 3).toInt()),
                           Qt::LocalTime));
    }

    void extensionFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("downloads");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("numbers")
            << QByteArray(
                   "{\"id\": 42, \"downloads\": 1200, \"js_code\": \"a()\", \"is_enabled\": true}")
            << qint64(42) << qint64(1200) << QStringLiteral("a()") << true;
        // id and downloads also accept numeric text, and the number 1 counts as enabled.
        QTest::newRow("texts")
            << QByteArray("{\"id\": \"42\", \"downloads\": \"1200\", \"is_enabled\": 1}")
            << qint64(42) << qint64(1200) << QString() << true;
        // Downloads that are not a number read as 0, and the text "1" does not enable the record.
        QTest::newRow("many downloads")
            << QByteArray("{\"id\": 1, \"downloads\": \"many\", \"is_enabled\": \"1\"}")
            << qint64(1) << qint64(0) << QString() << false;
        QTest::newRow("script fallback")
            << QByteArray("{\"id\": 1, \"script\": \"b()\", \"is_enabled\": 0}") << qint64(1)
            << qint64(0) << QStringLiteral("b()") << false;
        // js_code wins over script when both are present. A null js_code falls through to script,
        // as the next row shows.
        QTest::newRow("js_code wins")
            << QByteArray("{\"id\": 1, \"js_code\": \"a()\", \"script\": \"b()\"}") << qint64(1)
            << qint64(0) << QStringLiteral("a()") << false;
        QTest::newRow("null js_code")
            << QByteArray("{\"id\": 1, \"js_code\": null, \"script\": \"b()\"}") << qint64(1)
            << qint64(0) << QStringLiteral("b()") << false;
    }
    void extensionFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, id);
        QFETCH(qint64, downloads);
        QFETCH(QString, code);
        QFETCH(bool, enabled);
        const ExtensionModel e = ExtensionModel::fromJson(fromJsonText(json.constData()));
        QCOMPARE(e.id, id);
        QCOMPARE(e.downloads, downloads);
        QCOMPARE(e.jsCode.value_or(QString()), code);
        QCOMPARE(e.isEnabled, enabled);
        // Missing fields get the defaults "utility", "1.0.0", an empty name and no creation time.
        QCOMPARE(e.category, QStringLiteral("utility"));
        QCOMPARE(e.version, QStringLiteral("1.0.0"));
        QCOMPARE(e.name, QString());
        QVERIFY(!e.createdAt);
    }

    void extensionReadErrors() {
        // A non-numeric or missing id throws FormatException. A name of the wrong kind throws
        // JsonTypeError instead.
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 ExtensionModel::fromJson(fromJsonText("{\"id\": \"abc\"}")));
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 ExtensionModel::fromJson(fromJsonText("{\"name\": \"x\"}")));
        QVERIFY_THROWS_EXCEPTION(
            JsonTypeError, ExtensionModel::fromJson(fromJsonText("{\"id\": 1, \"name\": 5}")));
    }

    void extensionToJsonAndBack() {
        ExtensionModel e = ExtensionModel::fromJson(
            fromJsonText("{\"id\": 7, \"name\": \"Dark\", \"description\": \"d\", \"icon_url\": "
                         "\"https://i\", \"js_code\": \"x\",\n"
                         "                \"category\": \"Appearance\", \"downloads\": 3, "
                         "\"version\": \"2.0\", \"created_at\": \"2024-03-05T14:07:09.123\"}"));
        QCOMPARE(e.createdAt, std::optional<QDateTime>(fixedNow()));
        // The category is matched without regard to case, so "Appearance" gets the palette icon.
        QCOMPARE(e.categoryIcon(), QStringLiteral("🎨"));
        QCOMPARE(e.toString(), QStringLiteral("Extension(7: Dark)"));
        QVERIFY(!e.isEnabled);
        // A record read without is_enabled is disabled, while copyWith() with no argument yields
        // an enabled copy here.
        QVERIFY(e.copyWith().isEnabled);
        const QJsonObject json = e.toJson();
        // toJson writes nine keys and leaves out created_at, so the creation time does not survive
        // a round trip.
        QCOMPARE(json.keys().size(), 9);
        QVERIFY(!json.contains(QStringLiteral("created_at")));
        QCOMPARE(json.value(QStringLiteral("is_enabled")).toBool(), false);
        const ExtensionModel back = ExtensionModel::fromJson(json);
        QVERIFY(back == e);
        QCOMPARE(back.name, e.name);
        QCOMPARE(back.iconUrl, e.iconUrl);
        QCOMPARE(back.jsCode, e.jsCode);
        QCOMPARE(back.category, e.category);
        QCOMPARE(back.downloads, e.downloads);
        QCOMPARE(back.version, e.version);
        QVERIFY(!back.createdAt);
    }

    void categoryIcons_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("icon");
        QTest::newRow("productivity") << QStringLiteral("Productivity") << QStringLiteral("\u26A1");
        QTest::newRow("privacy") << QStringLiteral("privacy") << QStringLiteral("\U0001F6E1\uFE0F");
        QTest::newRow("appearance") << QStringLiteral("APPEARANCE") << QStringLiteral("\U0001F3A8");
        QTest::newRow("social") << QStringLiteral("social") << QStringLiteral("\U0001F4AC");
        // Any category not in the list, such as "utility", gets the wrench icon.
        QTest::newRow("other") << QStringLiteral("utility") << QStringLiteral("\U0001F527");
    }
    void categoryIcons() {
        QFETCH(QString, category);
        QFETCH(QString, icon);
        ExtensionModel e;
        e.category = category;
        QCOMPARE(e.categoryIcon(), icon);
    }
};

ZODA_TEST_MAIN(ModelsTest)
#include "tst_models.moc"
