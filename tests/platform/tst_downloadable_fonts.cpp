#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include "app/config/zoda_fonts.h"
#include "app/config/zoda_theme.h"
#include "app/platform/downloadable_fonts.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using zoda::DownloadableFonts;
using zoda::ZODAFonts;
using zoda::test::HttpResponse;
using zoda::test::LocalHttpServer;

namespace {

// The family every renamed font claims and the CSS names; the cases compare the resolved family
// against it to tell a downloaded font from the fallback.
const QString kFamily = QStringLiteral("Space Grotesk");
const QString kSystemFonts = QStringLiteral("/usr/share/fonts/truetype/manrope/");

// The distribution's OFL font of each weight, which stands in for the downloaded files.
QString sourceFile(int weight) {
    // Weights 300 to 600 each map to their own file; any other weight, 700 included, takes the
    // Bold file.
    switch (weight) {
        case 300:
            return kSystemFonts + QStringLiteral("Manrope-Light.ttf");
        case 400:
            return kSystemFonts + QStringLiteral("Manrope-Regular.ttf");
        case 500:
            return kSystemFonts + QStringLiteral("Manrope-Medium.ttf");
        case 600:
            return kSystemFonts + QStringLiteral("Manrope-SemiBold.ttf");
        default:
            return kSystemFonts + QStringLiteral("Manrope-Bold.ttf");
    }
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable or missing file yields an empty array, which renamedFont and the comparisons
    // then see as an empty font.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 tableChecksum(const QByteArray& table) {
    // The sfnt table checksum sums the table as big-endian 32-bit words, so a length that is not a
    // multiple of four is padded with zero bytes first; a 6-byte table becomes 8 bytes, summed as
    // two words.
    QByteArray padded = table;
    while (padded.size() % 4) padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += qFromBigEndian<quint32>(padded.constData() + i);
    return sum;
}

// A copy of a TrueType font whose naming table calls it family: what the service would send.
// The new naming table goes at the end of the file and the table directory points at it.
QByteArray renamedFont(const QByteArray& font, const QString& family, const QString& style) {
    const QString fullName = family + u' ' + style;
    // The PostScript name has no spaces: "Space Grotesk" with "Bold" gives "SpaceGrotesk-Bold".
    QString postScript = QString(family).remove(u' ') + u'-' + style;
    // Each pair is a name ID with the string stored under it; the same family and style are
    // written under two IDs each.
    const QList<QPair<quint16, QString>> names = {{1, family},     {2, style},   {4, fullName},
                                                  {6, postScript}, {16, family}, {17, style}};
    QByteArray strings;
    QByteArray records;
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (QChar c : text) {
            char be[2];
            // Strings are stored as big-endian UTF-16, so a record's length is twice its character
            // count: "Space Grotesk" is 26 bytes.
            qToBigEndian<quint16>(c.unicode(), be);
            utf16.append(be, 2);
        }
        char rec[12];
        qToBigEndian<quint16>(3, rec);      // Windows platform
        qToBigEndian<quint16>(1, rec + 2);  // Unicode BMP
        qToBigEndian<quint16>(0x409, rec + 4);
        qToBigEndian<quint16>(id, rec + 6);
        qToBigEndian<quint16>(quint16(utf16.size()), rec + 8);
        // A record's offset counts from the start of the string storage, which is the running size
        // of strings before this one is appended.
        qToBigEndian<quint16>(quint16(strings.size()), rec + 10);
        records.append(rec, 12);
        strings += utf16;
    }
    // The 6-byte table header holds format 0, the record count and the offset of the string
    // storage; with six 12-byte records that offset is 6 + 72 = 78.
    QByteArray table(6, '\0');
    qToBigEndian<quint16>(0, table.data());
    qToBigEndian<quint16>(quint16(names.size()), table.data() + 2);
    qToBigEndian<quint16>(quint16(6 + records.size()), table.data() + 4);
    table += records + strings;

    QByteArray out = font;
    while (out.size() % 4) out.append('\0');
    const quint32 offset = quint32(out.size());
    out += table;
    // numTables sits at byte 4 of the offset table, after the 4-byte version.
    const quint16 tables = qFromBigEndian<quint16>(out.constData() + 4);
    // Directory entries begin at byte 12 and are 16 bytes each: tag, checksum, offset, length.
    // Only the entry tagged "name" is repointed, so the old naming table stays in the file but is
    // no longer referenced.
    for (quint16 i = 0; i < tables; ++i) {
        char* entry = out.data() + 12 + 16 * i;
        if (QByteArray(entry, 4) != "name") continue;
        qToBigEndian<quint32>(tableChecksum(table), entry + 4);
        qToBigEndian<quint32>(offset, entry + 8);
        qToBigEndian<quint32>(quint32(table.size()), entry + 12);
    }
    return out;
}

QString styleName(int weight) {
    switch (weight) {
        case 300:
            return QStringLiteral("Light");
        case 400:
            return QStringLiteral("Regular");
        case 500:
            return QStringLiteral("Medium");
        case 600:
            return QStringLiteral("SemiBold");
        default:
            return QStringLiteral("Bold");
    }
}

// The bytes the fake service serves for a weight; the cases also compare cached files against this
// to prove they hold exactly what was sent.
QByteArray serviceFont(int weight) {
    return renamedFont(readFile(sourceFile(weight)), kFamily, styleName(weight));
}

// The CSS the service answers for the weights a request asks for, with one file per weight.
QByteArray cssFor(const QByteArray& target, const QString& origin) {
    // Weights are read from after "wght@": "/css2?family=Space+Grotesk:wght@500;700" gives "500"
    // and "700", so only the requested weights are answered. A target without "wght@" gets empty
    // CSS.
    const qsizetype at = target.indexOf("wght@");
    const QList<QByteArray> weights = at < 0 ? QList<QByteArray>() : target.mid(at + 5).split(';');
    QByteArray css;
    for (const QByteArray& w : weights) {
        // The url points back at the same server origin, under the path that serveFonts routes for
        // that weight.
        css +=
            "@font-face {\n  font-family: 'Space Grotesk';\n  font-style: normal;\n"
            "  font-weight: " +
            w + ";\n  src: url(" + origin.toUtf8() + "/s/spacegrotesk/" + w +
            ".ttf) format('truetype');\n}\n";
    }
    return css;
}

// A font service on 127.0.0.1 that serves the renamed weights.
void serveFonts(LocalHttpServer& server) {
    const QString origin = server.origin();
    // origin is captured by value so each CSS answer names this server's own font paths.
    server.route("/css2", [origin](const zoda::test::HttpRequest& request) {
        return HttpResponse::text(cssFor(request.target, origin), "text/css; charset=utf-8");
    });
    // One font route per text weight, each serving the renamed copy as font/ttf.
    for (int w : ZODAFonts::textWeights()) {
        server.route("/s/spacegrotesk/" + QByteArray::number(w) + ".ttf",
                     HttpResponse::text(serviceFont(w), "font/ttf"));
    }
}

QString familyDrawnFor(int weight) {
    zoda::TextStyle style;
    style.pixelSize = 16;
    style.weight = weight;
    // QFontInfo reports the family the font actually resolved to, so it tells whether the
    // downloaded font is registered rather than merely asked for.
    return QFontInfo(style.font()).family();
}

QList<int> allWeights() {
    return ZODAFonts::textWeights();
}

QString cacheFolder() {
    // Cached files of this family live in one folder beside the other families, with manifest.json
    // listing the files kept per weight.
    return ZODAFonts::cacheDirectory() + QStringLiteral("/space-grotesk");
}

QJsonObject manifest() {
    // A missing or unparsable manifest yields an empty object, so later lookups find no weights.
    return QJsonDocument::fromJson(readFile(cacheFolder() + QStringLiteral("/manifest.json")))
        .object();
}

using Faces = QList<DownloadableFonts::FontFace>;

QString describe(const Faces& faces) {
    QStringList out;
    for (const auto& f : faces) {
        // One line per face as family|style|min-max|url|format; an empty list joins to an empty
        // string, which the rows that expect no face compare against.
        out << QStringLiteral("%1|%2|%3-%4|%5|%6")
                   .arg(f.family, f.style)
                   .arg(f.minWeight)
                   .arg(f.maxWeight)
                   .arg(f.url.toString(), f.format);
    }
    return out.join(u'\n');
}

}  // namespace

// The text font comes from the web font service once, then from the cache; until then, or
// when the service fails, text is drawn in the shipped fallback, and the caller never waits.
class DownloadableFontsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Both ends of the weight range are checked, 300 and 700, the latter through the Bold
        // default of sourceFile.
        QVERIFY2(QFile::exists(sourceFile(300)) && QFile::exists(sourceFile(700)),
                 "the fallback font package (fonts-manrope) is not installed");
    }

    // Every case starts as a first start would: no cache, no downloaded font registered.
    void init() {
        // Removing the whole cache directory also drops the manifest, so loadLocal finds nothing
        // until a case fetches.
        QDir(ZODAFonts::cacheDirectory()).removeRecursively();
        QFontDatabase::removeAllApplicationFonts();
    }

    // Paths must list weights sorted and once each, escape family characters that would change the
    // query, and leave out ":wght@" when no weights are asked for.
    void cssPath_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QList<int>>("weights");
        QTest::addColumn<QString>("expected");
        QTest::newRow("five weights, any order")
            << kFamily << QList<int>{700, 300, 500, 400, 600}
            << QStringLiteral("/css2?family=Space+Grotesk:wght@300;400;500;600;700");
        QTest::newRow("repeated weight once")
            << kFamily << QList<int>{500, 500}
            << QStringLiteral("/css2?family=Space+Grotesk:wght@500");
        QTest::newRow("no weights")
            << QStringLiteral("Inter") << QList<int>{} << QStringLiteral("/css2?family=Inter");
        // A family name cannot add to or end the query.
        QTest::newRow("query characters are escaped")
            << QStringLiteral("A&b=c:d;e") << QList<int>{400}
            << QStringLiteral("/css2?family=A%26b%3Dc%3Ad%3Be:wght@400");
    }
    void cssPath() {
        QFETCH(QString, family);
        QFETCH(QList<int>, weights);
        QFETCH(QString, expected);
        QCOMPARE(DownloadableFonts::cssPath(family, weights), expected);
    }

    // Rows expect unset style to read normal and unset weight 400, keyword weights to become
    // numbers, a "300 700" weight to become a range, and an empty format when no format() is
    // given.
    void parseFontFaces_data() {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QString>("expected");
        const QString face = QStringLiteral("Space Grotesk|normal|");
        QTest::newRow("service answer")
            << QStringLiteral(
                   "@font-face {\n  font-family: 'Space Grotesk';\n  font-style: normal;\n"
                   "  font-weight: 300;\n  src: url(https://fonts.example/a.ttf) "
                   "format('truetype');\n}\n")
            << face + QStringLiteral("300-300|https://fonts.example/a.ttf|truetype");
        QTest::newRow("quoted address and family")
            << QStringLiteral(
                   "@font-face{font-family:\"Space Grotesk\";font-weight:400;"
                   "src:url(\"https://fonts.example/b c.ttf\") format(\"truetype\")}")
            << face + QStringLiteral("400-400|https://fonts.example/b c.ttf|truetype");
        QTest::newRow("variable weight range")
            << QStringLiteral(
                   "@font-face{font-family:X;font-weight:300 "
                   "700;src:url(https://f.example/v.woff2) format('woff2')}")
            << QStringLiteral("X|normal|300-700|https://f.example/v.woff2|woff2");
        QTest::newRow("weight keywords")
            << QStringLiteral(
                   "@font-face{font-family:X;font-weight:bold;src:url(https://f.example/b.ttf)}"
                   "@font-face{font-family:X;font-weight:normal;src:url(https://f.example/n.ttf)}")
            << QStringLiteral(
                   "X|normal|700-700|https://f.example/b.ttf|\n"
                   "X|normal|400-400|https://f.example/n.ttf|");
        // A local() source is skipped and TrueType wins over woff2 even when listed later.
        QTest::newRow("TrueType preferred among sources")
            << QStringLiteral(
                   "@font-face{font-family:X;src:local('X'), url(https://f.example/a.woff2) "
                   "format('woff2'), url(https://f.example/a.ttf) format('truetype')}")
            << QStringLiteral("X|normal|400-400|https://f.example/a.ttf|truetype");
        QTest::newRow("unreadable formats skipped")
            << QStringLiteral(
                   "@font-face{font-family:X;src:url(https://f.example/a.eot) "
                   "format('embedded-opentype'), url(https://f.example/a.svg) format('svg')}")
            << QString();
        QTest::newRow("relative address resolves against the CSS")
            << QStringLiteral("@font-face{font-family:X;src:url(../files/a.ttf)}")
            << QStringLiteral("X|normal|400-400|https://fonts.example/files/a.ttf|");
        // file: and data: sources produce no face, so nothing outside http(s) is fetched.
        QTest::newRow("only web addresses are fetched")
            << QStringLiteral(
                   "@font-face{font-family:X;src:url(file:///etc/passwd) format('truetype')}"
                   "@font-face{font-family:Y;src:url(data:font/ttf;base64,AAAA)}")
            << QString();
        QTest::newRow("comments and other rules ignored")
            << QStringLiteral(
                   "/* latin */ body{color:red} @font-face{/* x */font-family:X;"
                   "src:url(https://f.example/a.ttf)}")
            << QStringLiteral("X|normal|400-400|https://f.example/a.ttf|");
        QTest::newRow("subsets of one weight")
            << QStringLiteral(
                   "@font-face{font-family:X;font-weight:400;src:url(https://f.example/"
                   "latin.woff2) format('woff2');unicode-range:U+0000-00FF}"
                   "@font-face{font-family:X;font-weight:400;src:url(https://f.example/ext.woff2) "
                   "format('woff2');unicode-range:U+0100-024F}")
            << QStringLiteral(
                   "X|normal|400-400|https://f.example/latin.woff2|woff2\n"
                   "X|normal|400-400|https://f.example/ext.woff2|woff2");
        QTest::newRow("italic kept as such")
            << QStringLiteral(
                   "@font-face{font-family:X;font-style:italic;src:url(https://f.example/i.ttf)}")
            << QStringLiteral("X|italic|400-400|https://f.example/i.ttf|");
        QTest::newRow("no family, no face")
            << QStringLiteral("@font-face{font-weight:400;src:url(https://f.example/a.ttf)}")
            << QString();
        QTest::newRow("bad weight, no face")
            << QStringLiteral(
                   "@font-face{font-family:X;font-weight:heavy;src:url(https://f.example/a.ttf)}")
            << QString();
    }
    void parseFontFaces() {
        QFETCH(QString, css);
        QFETCH(QString, expected);
        // The base is the CSS address itself, against which relative font urls are resolved.
        const QUrl base(QStringLiteral("https://fonts.example/css/css2?family=X"));
        QCOMPARE(describe(DownloadableFonts::parseFontFaces(css, base)), expected);
    }

    // First start: the five weights are fetched, cached and drawn. Second start, with the
    // service gone: the same weights come from the cache, without a request.
    void firstStartFetchesThenCacheServes() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        serveFonts(server);
        // ZODAFonts reads the service origin from this variable, so it talks to the local server.
        qputenv("ZODA_FONT_SERVICE_URL", server.origin().toUtf8());

        {
            ZODAFonts fonts;
            QSignalSpy changed(&fonts, &ZODAFonts::changed);
            // With an empty cache nothing loads synchronously, yet the fallback is already there
            // to draw with.
            QCOMPARE(fonts.loadLocal(), QList<int>());
            QVERIFY(fonts.fallbackAvailable());
            const QList<int> weights = QCoro::waitFor(fonts.load());
            QCOMPARE(weights, allWeights());
            // changed fires once for the whole batch of weights, not once per weight.
            QCOMPARE(changed.count(), 1);
            // One CSS request covers all five weights, sorted in the query.
            QCOMPARE(server.requestCount("/css2"), 1);
            QCOMPARE(server.requests().first().target,
                     QByteArray("/css2?family=Space+Grotesk:wght@300;400;500;600;700"));
            for (int w : allWeights()) QCOMPARE(familyDrawnFor(w), kFamily);
        }

        // On disk: one file per weight, each named in the manifest.
        const QJsonObject byWeight = manifest().value(QStringLiteral("weights")).toObject();
        QCOMPARE(byWeight.size(), 5);
        for (int w : allWeights()) {
            const QJsonArray files = byWeight.value(QString::number(w)).toArray();
            QCOMPARE(files.size(), 1);
            QCOMPARE(readFile(cacheFolder() + u'/' + files[0].toString()), serviceFont(w));
        }

        server.close();
        // Dropping the registered fonts makes the next ZODAFonts behave as in a fresh process, so
        // anything it draws must come from the cache.
        QFontDatabase::removeAllApplicationFonts();  // as a new process starts
        const int requestsBefore = int(server.requests().size());
        ZODAFonts again;
        // The cache alone yields every weight synchronously, before any load.
        QCOMPARE(again.loadLocal(), allWeights());
        for (int w : allWeights()) QCOMPARE(familyDrawnFor(w), kFamily);
        QCOMPARE(QCoro::waitFor(again.load()), allWeights());
        // The server is closed, so an unchanged request log shows load answered from the cache
        // without asking the service.
        QCOMPARE(int(server.requests().size()), requestsBefore);
    }

    // A cache that lacks some weights asks the service for those only.
    void fetchesOnlyWhatIsMissing() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        serveFonts(server);
        qputenv("ZODA_FONT_SERVICE_URL", server.origin().toUtf8());
        {
            ZODAFonts fonts;
            QCOMPARE(QCoro::waitFor(fonts.load()), allWeights());
        }
        // One weight's file gone, one weight dropped from the manifest.
        QJsonObject m = manifest();
        QJsonObject byWeight = m.value(QStringLiteral("weights")).toObject();
        // The 500 file is deleted while its manifest entry stays, and the 700 entry is removed
        // while its file stays; both weights must count as missing.
        QVERIFY(QFile::remove(cacheFolder() + u'/' +
                              byWeight.value(QStringLiteral("500")).toArray()[0].toString()));
        byWeight.remove(QStringLiteral("700"));
        m.insert(QStringLiteral("weights"), byWeight);
        QFile file(cacheFolder() + QStringLiteral("/manifest.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(m).toJson());
        file.close();

        QFontDatabase::removeAllApplicationFonts();
        ZODAFonts fonts;
        // Only weights whose manifest entry names an existing file load from the cache.
        QCOMPARE(fonts.loadLocal(), (QList<int>{300, 400, 600}));
        QCOMPARE(QCoro::waitFor(fonts.load()), allWeights());
        QByteArray cssTarget;
        // The last /css2 request is kept, since the first load in this case also made one.
        for (const auto& r : server.requests()) {
            if (r.path == "/css2") cssTarget = r.target;
        }
        // Only the two missing weights are asked for, in sorted order.
        QCOMPARE(cssTarget, QByteArray("/css2?family=Space+Grotesk:wght@500;700"));
    }

    // Whatever goes wrong, nothing is cached or registered and text keeps the fallback.
    void failingServiceFallsBack_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("service error") << QStringLiteral("css500");
        QTest::newRow("connection refused") << QStringLiteral("refused");
        QTest::newRow("font files missing") << QStringLiteral("font404");
        QTest::newRow("font files are no fonts") << QStringLiteral("html");
        QTest::newRow("font of another family") << QStringLiteral("otherFamily");
        QTest::newRow("empty CSS") << QStringLiteral("emptyCss");
    }
    void failingServiceFallsBack() {
        QFETCH(QString, fault);
        LocalHttpServer server;
        QVERIFY(server.listen());
        serveFonts(server);
        // Faults reroute paths after serveFonts; the case relies on the later route for a path
        // being the one that answers.
        if (fault == u"css500") server.route("/css2", HttpResponse::withStatus(500));
        if (fault == u"emptyCss") server.route("/css2", HttpResponse::text("", "text/css"));
        for (int w : allWeights()) {
            const QByteArray path = "/s/spacegrotesk/" + QByteArray::number(w) + ".ttf";
            if (fault == u"font404") server.route(path, HttpResponse::withStatus(404));
            if (fault == u"html")
                server.route(path, HttpResponse::text("<html>captive</html>", "text/html"));
            // The unrenamed files are valid fonts whose naming table does not claim kFamily, so
            // they must be rejected.
            if (fault == u"otherFamily")
                server.route(path, HttpResponse::text(readFile(sourceFile(w)), "font/ttf"));
        }
        qputenv("ZODA_FONT_SERVICE_URL", server.origin().toUtf8());
        // Closing after the variable is set leaves it pointing at an origin nobody listens on.
        if (fault == u"refused") server.close();

        ZODAFonts fonts;
        QSignalSpy changed(&fonts, &ZODAFonts::changed);
        // Every fault ends with no weights and no changed signal, and no manifest is written.
        QCOMPARE(QCoro::waitFor(fonts.load()), QList<int>());
        QCOMPARE(changed.count(), 0);
        QVERIFY(fonts.fallbackAvailable());
        for (int w : allWeights()) QCOMPARE(familyDrawnFor(w), ZODAFonts::fallbackFamily());
        QVERIFY(!QFile::exists(cacheFolder() + QStringLiteral("/manifest.json")));
    }

    // load() hands control back at once; while the service stalls, text is drawn in the
    // fallback, and a second load waits for the first instead of asking again.
    void loadDoesNotBlock() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        serveFonts(server);
        // held() leaves the CSS request unanswered until release, so the load stays pending for as
        // long as the case wants.
        server.route("/css2", HttpResponse::held());
        qputenv("ZODA_FONT_SERVICE_URL", server.origin().toUtf8());

        ZODAFonts fonts;
        QCoro::Task<QList<int>> first = fonts.load();
        QCoro::Task<QList<int>> second = fonts.load();
        QVERIFY(!first.isReady());
        QVERIFY(!second.isReady());
        // Exactly one held request proves the second load joined the first instead of asking
        // again.
        QVERIFY(zoda::test::waitUntil([&] { return server.heldCount() == 1; }));
        QCOMPARE(familyDrawnFor(400), ZODAFonts::fallbackFamily());

        // The released answer is the CSS for all five weights; the font files come from the routes
        // serveFonts set up.
        server.release(HttpResponse::text(
            cssFor("/css2?family=Space+Grotesk:wght@300;400;500;600;700", server.origin()),
            "text/css"));
        QCOMPARE(QCoro::waitFor(first), allWeights());
        QCOMPARE(QCoro::waitFor(second), allWeights());
        QCOMPARE(server.requestCount("/css2"), 1);
        QCOMPARE(familyDrawnFor(400), kFamily);
    }

    // A weight is had whole or not at all: one missing subset leaves the weight to the fallback.
    void weightWithMissingSubsetIsLeftOut() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QByteArray origin = server.origin().toUtf8();
        // Weight 300 is split into two subsets and 400 has one file; the second 300 subset returns
        // 404.
        server.route(
            "/css2",
            HttpResponse::text(
                "@font-face{font-family:'Space Grotesk';font-weight:300;src:url(" + origin +
                    "/a.ttf) format('truetype');unicode-range:U+0000-00FF}"
                    "@font-face{font-family:'Space Grotesk';font-weight:300;src:url(" +
                    origin +
                    "/b.ttf) format('truetype');unicode-range:U+0100-024F}"
                    "@font-face{font-family:'Space Grotesk';font-weight:400;src:url(" +
                    origin + "/c.ttf) format('truetype')}",
                "text/css"));
        server.route("/a.ttf", HttpResponse::text(serviceFont(300), "font/ttf"));
        server.route("/b.ttf", HttpResponse::withStatus(404));
        server.route("/c.ttf", HttpResponse::text(serviceFont(400), "font/ttf"));

        // DownloadableFonts is used directly, with the service address and cache root that
        // ZODAFonts would otherwise supply.
        DownloadableFonts fonts(server.url(), ZODAFonts::cacheDirectory());
        // 300 is dropped whole because one of its subsets failed, while 400 still loads.
        QCOMPARE(QCoro::waitFor(fonts.load(kFamily, QList<int>{300, 400})), QList<int>{400});
        const QJsonObject byWeight = manifest().value(QStringLiteral("weights")).toObject();
        // Only the complete weight is written to the manifest, so the partial 300 is fetched again
        // next time.
        QCOMPARE(byWeight.keys(), QStringList{QStringLiteral("400")});
    }

    // A cache entry that is damaged or points outside its folder is not used; the weight is
    // fetched again.
    void damagedCacheIsFetchedAgain_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("file is no font") << QStringLiteral("garbage");
        QTest::newRow("name outside the folder") << QStringLiteral("outside");
        QTest::newRow("manifest is no JSON") << QStringLiteral("manifest");
    }
    void damagedCacheIsFetchedAgain() {
        QFETCH(QString, damage);
        LocalHttpServer server;
        QVERIFY(server.listen());
        serveFonts(server);
        {
            DownloadableFonts fonts(server.url(), ZODAFonts::cacheDirectory());
            QCOMPARE(QCoro::waitFor(fonts.load(kFamily, QList<int>{400})), QList<int>{400});
        }
        QJsonObject m = manifest();
        QJsonObject byWeight = m.value(QStringLiteral("weights")).toObject();
        // The manifest lists one file for 400, which each damage below corrupts or bypasses.
        const QString name = byWeight.value(QStringLiteral("400")).toArray()[0].toString();
        QFile manifestFile(cacheFolder() + QStringLiteral("/manifest.json"));
        if (damage == u"garbage") {
            QFile f(cacheFolder() + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a font");
        } else if (damage == u"outside") {
            // A real font one folder up, named through the manifest.
            QFile::copy(cacheFolder() + u'/' + name,
                        ZODAFonts::cacheDirectory() + QStringLiteral("/x.ttf"));
            // "../x.ttf" names a valid font, but one outside the family folder, so it must be
            // refused despite being readable.
            byWeight.insert(QStringLiteral("400"), QJsonArray{QStringLiteral("../x.ttf")});
            m.insert(QStringLiteral("weights"), byWeight);
            QVERIFY(manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            manifestFile.write(QJsonDocument(m).toJson());
        } else {
            QVERIFY(manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            manifestFile.write("{ not json");
        }
        manifestFile.close();

        QFontDatabase::removeAllApplicationFonts();
        // Counting CSS requests before the reload shows the repair costs exactly one more request.
        const int before = server.requestCount("/css2");
        DownloadableFonts fonts(server.url(), ZODAFonts::cacheDirectory());
        // A damaged entry makes the cached load return nothing instead of registering a bad or
        // outside file.
        QCOMPARE(fonts.loadCached(kFamily, QList<int>{400}), QList<int>());
        QCOMPARE(QCoro::waitFor(fonts.load(kFamily, QList<int>{400})), QList<int>{400});
        QCOMPARE(server.requestCount("/css2"), before + 1);
        // And the mended cache serves the next start.
        QFontDatabase::removeAllApplicationFonts();
        DownloadableFonts next(server.url(), ZODAFonts::cacheDirectory());
        // The re-fetched files and rewritten manifest load from the cache in a new instance.
        QCOMPARE(next.loadCached(kFamily, QList<int>{400}), QList<int>{400});
    }

    // Applied to the application, the theme lays text out again when the weights arrive.
    void themeFollowsArrivingWeights() {
        LocalHttpServer server;
        QVERIFY(server.listen());
        serveFonts(server);
        qputenv("ZODA_FONT_SERVICE_URL", server.origin().toUtf8());
        // The theme is applied before the label is styled, so the label picks up the theme's text
        // style and reacts to font changes.
        zoda::ZODATheme::applyTo(qApp);
        QLabel label(QStringLiteral("Space"));
        zoda::ZODATheme::setTextStyle(&label, zoda::TextStyleName::titleLarge);
        label.show();
        // Before any download the shown label is drawn in the fallback.
        QCOMPARE(QFontInfo(label.font()).family(), ZODAFonts::fallbackFamily());
        QCOMPARE(QCoro::waitFor(ZODAFonts::instance()->load()), allWeights());
        QCOMPARE(QFontInfo(label.font()).family(), kFamily);
        // When the family changes on arrival, the text style's pixel size is kept.
        QCOMPARE(label.font().pixelSize(), 18);
    }
};

ZODA_TEST_MAIN(DownloadableFontsTest)
#include "tst_downloadable_fonts.moc"
