/*
 * Checks SiteName, the text shown for a page's host and origin. hostAsShown feeds each host both
 * as written and in the ASCII xn-- form from QUrl::toAce. It expects the lower-cased Unicode host
 * when the name is accepted and the lower-cased xn-- form when it is not. origin checks whole
 * URLs: a leading www label is dropped, a port or IPv6 brackets stay, and a URL without a host
 * gives an empty string.
 */
#include <QtTest>

#include "plugins/site_name.h"

using zoda::plugins::SiteName;

// The name shown for a page's site: look-alikes stay in their xn-- form, real international
// names show in their own letters.
class TstSiteName : public QObject {
    Q_OBJECT

private slots:
    void hostAsShown_data() {
        // unicode is true when the host may be shown in its own letters, false when it must stay
        // in xn-- form.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("unicode");
        // Whole-script look-alikes of Latin names outside their script's countries.
        QTest::newRow("cyrillic google") << u"ԍооԍӏе.com"_qs << false;
        QTest::newRow("cyrillic bob") << u"ьоь.com"_qs << false;
        QTest::newRow("cyrillic apple") << u"аррӏе.com"_qs << false;
        QTest::newRow("cyrillic digits") << u"ззз.com"_qs << false;
        QTest::newRow("cyrillic epic") << u"еріс.net"_qs << false;
        QTest::newRow("greek kiwi") << u"κιωι.com"_qs << false;
        QTest::newRow("armenian nuo") << u"ոսօ.com"_qs << false;
        QTest::newRow("cherokee") << u"ꮯꮎꮯ.com"_qs << false;
        QTest::newRow("lisu") << u"ꓲꓳ.com"_qs << false;
        // Scripts mixed with Latin.
        QTest::newRow("armenian o in google") << u"gօօgle.com"_qs << false;
        QTest::newRow("cyrillic a in paypal") << u"pаypal.com"_qs << false;
        QTest::newRow("greek o in facebook") << u"facebοok.com"_qs << false;
        // Japanese marks that read as a slash or a dash.
        QTest::newRow("no after latin") << u"exampleノcom.com"_qs << false;
        QTest::newRow("long mark after latin") << u"examplーe.com"_qs << false;
        QTest::newRow("one after latin") << u"abc一.com"_qs << false;
        // A dot above a letter that has one.
        QTest::newRow("i with dot above") << u"i̇nstagram.com"_qs << false;
        // Letters shown only under their countries' domains.
        QTest::newRow("thorn in com") << u"þorn.com"_qs << false;
        QTest::newRow("schwa in com") << u"bəli.com"_qs << false;
        // A middle dot is refused even under its own country domain unless it sits between two l
        // letters, as the col·legi row shows.
        QTest::newRow("middle dot alone") << u"a·b.cat"_qs << false;
        // Latin look-alikes of Latin letters and invisible characters.
        QTest::newRow("dotless i") << u"paypıl.com"_qs << false;
        QTest::newRow("script g") << u"ɡoogle.com"_qs << false;
        QTest::newRow("small capital") << u"ᴘaypal.com"_qs << false;
        // Arabic-Indic and ASCII digits mixed in one label.
        QTest::newRow("mixed digits") << u"a١2.com"_qs << false;
        // Real names.
        QTest::newRow("catalan l.l") << u"col·legi.cat"_qs << true;
        QTest::newRow("russian under rus") << u"сахар.рус"_qs << true;
        QTest::newRow("russian under rf") << u"москва.рф"_qs << true;
        QTest::newRow("russian under ru") << u"пример.ru"_qs << true;
        // Under a Cyrillic country domain a whole-Cyrillic name is accepted even when it mimics
        // Latin, unlike the same kind of name under a generic domain.
        QTest::newRow("cyrillic look-alike under ru") << u"сахар.ru"_qs << true;
        // A Cyrillic word that does not read as Latin is accepted even under a generic domain.
        QTest::newRow("russian word under com") << u"яндекс.com"_qs << true;
        QTest::newRow("thorn in is") << u"þorn.is"_qs << true;
        QTest::newRow("schwa in az") << u"bəli.az"_qs << true;
        QTest::newRow("german") << u"münchen.de"_qs << true;
        QTest::newRow("german sharp s") << u"straße.de"_qs << true;
        QTest::newRow("swedish") << u"färgbolaget.se"_qs << true;
        // A Latin letter with a diaeresis is not taken for a look-alike, unlike the dotless i or
        // script g above.
        QTest::newRow("latin diaeresis in com") << u"faceboök.com"_qs << true;
        QTest::newRow("japanese") << u"日本語.jp"_qs << true;
        QTest::newRow("katakana long mark") << u"ラーメン.jp"_qs << true;
        // The same mark that is refused after Latin letters is accepted among kanji.
        QTest::newRow("japanese no among kanji") << u"東京ノ.jp"_qs << true;
        QTest::newRow("chinese") << u"中国.cn"_qs << true;
        QTest::newRow("korean") << u"한국.kr"_qs << true;
        QTest::newRow("greek under gr") << u"ελληνικά.gr"_qs << true;
        QTest::newRow("greek word under com") << u"παράδειγμα.com"_qs << true;
        QTest::newRow("greek look-alike under gr") << u"κιωι.gr"_qs << true;
        QTest::newRow("armenian under am") << u"ոսօ.am"_qs << true;
        // ASCII mixed with Japanese script is accepted, unlike Latin mixed with Cyrillic, Greek or
        // Armenian letters.
        QTest::newRow("japanese with ascii") << u"abc日本.jp"_qs << true;
    }
    void hostAsShown() {
        QFETCH(QString, host);
        QFETCH(bool, unicode);
        // An empty result would mean Qt refused the host, which would leave the row testing
        // nothing.
        const QString ace = QString::fromLatin1(QUrl::toAce(host));
        QVERIFY(!ace.isEmpty());
        // The expectation is lower case either way, so SiteName must lower-case whatever it
        // returns.
        const QString expected = unicode ? host.toLower() : ace.toLower();
        // However the host comes: as the page wrote it or in its xn-- form.
        QCOMPARE(SiteName::host(ace), expected);
        QCOMPARE(SiteName::host(host), expected);
    }

    void origin_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::newRow("leading www goes") << u"https://www.example.com/a"_qs << u"example.com"_qs;
        // Only a whole leading www label goes; pwww is a different label and stays.
        QTest::newRow("inner www stays") << u"https://pwww.aypal.com/"_qs << u"pwww.aypal.com"_qs;
        QTest::newRow("port") << u"http://127.0.0.1:8000/x"_qs << u"127.0.0.1:8000"_qs;
        // A host already in xn-- form is shown as given.
        QTest::newRow("punycode stays")
            << u"https://xn--80ak6aa92e.com/"_qs << u"xn--80ak6aa92e.com"_qs;
        QTest::newRow("real name") << u"https://сахар.рус/"_qs << u"сахар.рус"_qs;
        // An IPv6 literal keeps its brackets, so the port after it stays readable.
        QTest::newRow("ipv6") << u"http://[::1]:81/"_qs << u"[::1]:81"_qs;
        // A file URL has no host, so the origin is an empty string.
        QTest::newRow("no host") << u"file:///tmp/a.html"_qs << QString();
        // The www check ignores case, and the result comes out in lower case.
        QTest::newRow("upper case") << u"https://WWW.Example.COM/"_qs << u"example.com"_qs;
    }
    void origin() {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        QCOMPARE(SiteName::origin(QUrl(url)), origin);
    }
};

QTEST_GUILESS_MAIN(TstSiteName)
#include "tst_site_name.moc"
