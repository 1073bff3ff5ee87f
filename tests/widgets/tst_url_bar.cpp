#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>
#include <QtTest>

#include "app/platform/entrance_effect.h"
#include "app/widgets/url_bar.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;

namespace {

// A bar in a shown window, recording what it hands back.
struct ShownBar {
    QWidget window;
    QLineEdit other{&window};
    UrlBar* bar = nullptr;
    QStringList submitted;
    int reloads = 0;
    int stops = 0;
    int bookmarks = 0;

    explicit ShownBar(const QString& url, bool loading = false, bool bookmarked = false) {
        bar = new UrlBar(inputs(url, loading, bookmarked), &window);
        bar->setGeometry(0, 40, 400, bar->height());
        other.setGeometry(0, 0, 100, 30);
        window.resize(400, 120);
        window.show();
        window.activateWindow();
        test::waitUntil(
            [&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    }

    UrlBar::Inputs inputs(const QString& url, bool loading = false, bool bookmarked = false) {
        UrlBar::Inputs in;
        in.url = url;
        in.isLoading = loading;
        in.isBookmarked = bookmarked;
        in.onSubmitted = [this](const QString& text) { submitted << text; };
        in.onReload = [this] { ++reloads; };
        in.onStop = [this] { ++stops; };
        in.onBookmark = [this] { ++bookmarks; };
        return in;
    }

    void focusField() {
        bar->field()->setFocus(Qt::MouseFocusReason);
        QVERIFY(test::waitUntil([&] { return bar->isEditing(); }));
    }
    void focusElsewhere() {
        other.setFocus(Qt::MouseFocusReason);
        QVERIFY(test::waitUntil([&] { return !bar->isEditing(); }));
    }
};

bool shown(QToolButton* button) {
    return button->isVisibleTo(button->parentWidget());
}

}  // namespace

class TstUrlBar : public QObject {
    Q_OBJECT

private slots:
    void displayForm_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("secure");
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("about:blank") << "about:blank"
                                     << "" << false;
        QTest::newRow("secure with web subdomain") << "https://www.example.com/a"
                                                   << "example.com/a" << true;
        QTest::newRow("plain") << "http://example.com/"
                               << "example.com/" << false;
        QTest::newRow("www in the path stays") << "https://example.com/www.page"
                                               << "example.com/www.page" << true;
        // Only a leading one goes: inside a name it is part of that name.
        QTest::newRow("www inside the host stays") << "https://pwww.aypal.com/"
                                                   << "pwww.aypal.com/" << true;
        QTest::newRow("first www only") << "http://www.a.com/www.b"
                                        << "a.com/www.b" << false;
        QTest::newRow("prefixes anywhere") << "ftp://x/?u=https://y"
                                           << "ftp://x/?u=y" << false;
        QTest::newRow("secure scheme checked first") << "http://a/?next=https://b"
                                                     << "a/?next=b" << false;
        QTest::newRow("upper-case scheme stays") << "HTTPS://example.com"
                                                 << "HTTPS://example.com" << false;
        // The site is the host after the user-info, which a page chooses freely.
        QTest::newRow("user-info never shown") << "http://trusted.example@attacker.test/"
                                               << "attacker.test/" << false;
        QTest::newRow("user and password never shown")
            << "https://user:secret@www.example.com:8443/a"
            << "example.com:8443/a" << true;
    }

    // International names: Unicode when the label is one script's and reads as itself; the
    // xn-- form for look-alikes, as Chromium's IDN display rules decide.
    void internationalHosts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("display");
        QTest::newRow("Cyrillic a among Latin") << "https://xn--pple-43d.com/"
                                                << "xn--pple-43d.com/";
        QTest::newRow("all Cyrillic look-alikes") << "https://xn--80ak6aa92e.com/"
                                                  << "xn--80ak6aa92e.com/";
        QTest::newRow("Cyrillic look-alikes mixed with Latin") << "https://xn--l-7sba.com/"
                                                               << "xn--l-7sba.com/";
        QTest::newRow("Greek omicrons") << "https://xn--0xaa.com/"
                                        << "xn--0xaa.com/";
        QTest::newRow("Latin small capital") << "https://xn--ggle-q33a.com/"
                                             << "xn--ggle-q33a.com/";
        QTest::newRow("a symbol for a slash") << "https://xn--ab-c6t.com/"
                                              << "xn--ab-c6t.com/";
        QTest::newRow("German umlaut") << "https://xn--bcher-kva.de/b" << u"bücher.de/b"_qs;
        QTest::newRow("Japanese") << "https://xn--wgv71a119e.jp/" << u"日本語.jp/"_qs;
        QTest::newRow("Cyrillic word under a Cyrillic domain")
            << "https://xn--e1afmkfd.xn--p1ai/" << u"пример.рф/"_qs;
        QTest::newRow("Cyrillic word that reads as itself")
            << "https://xn--e1afmkfd.com/" << u"пример.com/"_qs;
        QTest::newRow("look-alike given in Unicode")
            << u"https://аpple.com/"_qs << "xn--pple-43d.com/";
    }
    void internationalHosts() {
        QFETCH(QString, url);
        QFETCH(QString, display);
        QCOMPARE(UrlBar::_getDisplayUrl(url), display);
        // Editing shows the same host.
        QVERIFY(UrlBar::_getSafeUrl(url).contains(display.section(u'/', 0, 0)));
    }

    // Unfocused, a long address shows its start, host included, not its end.
    void longAddressShowsItsHost() {
        const QString url = QStringLiteral("https://host.example/") + QString(300, u'p');
        ShownBar shownBar(QStringLiteral("https://first.example/"));
        UrlBar* bar = shownBar.bar;
        bar->setInputs(shownBar.inputs(url));
        QCOMPARE(bar->field()->cursorPosition(), 0);
        QVERIFY(bar->field()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 10);
        shownBar.focusField();
        shownBar.focusElsewhere();
        QCOMPARE(bar->field()->text(), UrlBar::_getDisplayUrl(url));
        QCOMPARE(bar->field()->cursorPosition(), 0);
        QVERIFY(bar->field()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 10);
    }

    // The lock is the page's: an https address whose page is not (yet) a committed one the
    // engine accepted shows the open lock.
    void lockFollowsThePageNotTheAddress() {
        ShownBar shownBar(QStringLiteral("https://example.com/"));
        UrlBar* bar = shownBar.bar;
        UrlBar::Inputs in = shownBar.inputs(QStringLiteral("https://example.com/"));
        in.isSecure = false;
        bar->setInputs(in);
        QCOMPARE(bar->statusIcon(), UrlBar::StatusIcon::openLock);
        in.isSecure = true;
        bar->setInputs(in);
        QCOMPARE(bar->statusIcon(), UrlBar::StatusIcon::secureLock);
        in.url = QStringLiteral("http://example.com/");
        bar->setInputs(in);
        QCOMPARE(bar->statusIcon(), UrlBar::StatusIcon::openLock);
    }
    void displayForm() {
        QFETCH(QString, url);
        QFETCH(QString, display);
        QFETCH(bool, secure);
        QCOMPARE(UrlBar::_getDisplayUrl(url), display);
        QCOMPARE(UrlBar::_isSecure(url), secure);
    }

    void statusIconAndButtons_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("bookmark");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("reload");
        const int lock = int(UrlBar::StatusIcon::secureLock);
        const int open = int(UrlBar::StatusIcon::openLock);
        const int search = int(UrlBar::StatusIcon::search);
        QTest::newRow("blank") << "" << false << search << false << false << false;
        QTest::newRow("blank about:blank")
            << "about:blank" << false << search << false << false << false;
        QTest::newRow("blank loading") << "" << true << search << false << true << false;
        QTest::newRow("secure page")
            << "https://example.com" << false << lock << true << false << true;
        QTest::newRow("plain page loading")
            << "http://example.com" << true << open << true << true << false;
    }
    void statusIconAndButtons() {
        QFETCH(QString, url);
        QFETCH(bool, loading);
        QFETCH(int, icon);
        QFETCH(bool, bookmark);
        QFETCH(bool, stop);
        QFETCH(bool, reload);
        ShownBar shownBar(url, loading);
        UrlBar* bar = shownBar.bar;
        QCOMPARE(int(bar->statusIcon()), icon);
        QCOMPARE(shown(bar->bookmarkButton()), bookmark);
        QCOMPARE(shown(bar->stopButton()), stop);
        QCOMPARE(shown(bar->reloadButton()), reload);
        QVERIFY(!shown(bar->clearButton()));
        QCOMPARE(bar->field()->text(), UrlBar::_getDisplayUrl(url));
        QCOMPARE(bar->field()->placeholderText(), QStringLiteral("Search or enter URL"));
        QCOMPARE(bar->bookmarkButton()->toolTip(), QStringLiteral("Bookmark"));
        QCOMPARE(bar->stopButton()->toolTip(), QStringLiteral("Stop"));
        QCOMPARE(bar->reloadButton()->toolTip(), QStringLiteral("Reload"));

        // While editing: no bookmark, stop or reload, a search icon, and the clear button
        // as long as there is text.
        shownBar.focusField();
        QCOMPARE(bar->statusIcon(), UrlBar::StatusIcon::search);
        QVERIFY(!shown(bar->bookmarkButton()));
        QVERIFY(!shown(bar->stopButton()));
        QVERIFY(!shown(bar->reloadButton()));
        QCOMPARE(shown(bar->clearButton()), !bar->field()->text().isEmpty());
    }

    // While a page loads, and from the submit that starts it until that load ends, the bar
    // changes at once: any frame of an animation would redraw the whole window beside the page.
    void changesAtOnceWhileLoading_data() {
        QTest::addColumn<bool>("submitFirst");
        QTest::addColumn<bool>("loadEnded");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("animated");
        QTest::newRow("loading: at once") << false << false << true << false;
        QTest::newRow("idle: animated") << false << false << false << true;
        QTest::newRow("submitted, its load not begun: at once") << true << false << false << false;
        QTest::newRow("submitted, its load ended: animated") << true << true << false << true;
    }
    void changesAtOnceWhileLoading() {
        QFETCH(bool, submitFirst);
        QFETCH(bool, loadEnded);
        QFETCH(bool, loading);
        QFETCH(bool, animated);
        ShownBar shownBar{QString()};
        UrlBar* bar = shownBar.bar;
        auto running = [bar] {
            QList<QVariantAnimation*> found;
            for (QVariantAnimation* a : bar->findChildren<QVariantAnimation*>())
                if (a->state() == QAbstractAnimation::Running) found << a;
            return found;
        };
        if (submitFirst) {
            QTest::mouseClick(bar->field(), Qt::LeftButton);
            QTest::keyClicks(bar->field(), QStringLiteral("example.com"));
            // The clear button's entrance while typing is the user's own.
            QVERIFY(test::waitUntil([&] { return running().isEmpty(); }));
            QTest::keyClick(bar->field(), Qt::Key_Return);
            QCOMPARE(shownBar.submitted, QStringList{QStringLiteral("example.com")});
        }
        if (loadEnded) {
            bar->setInputs(shownBar.inputs(QString(), true));
            bar->setInputs(shownBar.inputs(QString(), false));
        }
        QVERIFY(!shown(bar->bookmarkButton()));
        bar->setInputs(shownBar.inputs(QStringLiteral("https://example.com"), loading));
        QVERIFY(shown(bar->bookmarkButton()));
        QCOMPARE(bar->statusIcon(), UrlBar::StatusIcon::secureLock);
        QCOMPARE(bool(dynamic_cast<EntranceEffect*>(bar->bookmarkButton()->graphicsEffect())),
                 animated);
        QCOMPARE(!running().isEmpty(), animated);
    }

    void buttonsCallTheirActions() {
        ShownBar shownBar(QStringLiteral("https://example.com"), false, true);
        shownBar.bar->reloadButton()->click();
        shownBar.bar->bookmarkButton()->click();
        QCOMPARE(shownBar.reloads, 1);
        QCOMPARE(shownBar.bookmarks, 1);
        shownBar.bar->setInputs(shownBar.inputs(QStringLiteral("https://example.com"), true));
        QVERIFY(shown(shownBar.bar->stopButton()));
        shownBar.bar->stopButton()->click();
        QCOMPARE(shownBar.stops, 1);
    }

    // The focus shows the whole URL, all selected, so typing replaces it.
    void focusSelectsTheFullUrl() {
        ShownBar shownBar(QStringLiteral("https://www.example.com/a"));
        UrlBar* bar = shownBar.bar;
        QCOMPARE(bar->field()->text(), QStringLiteral("example.com/a"));
        QTest::mouseClick(bar->field(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(test::waitUntil([&] { return bar->isEditing(); }));
        // The selection is made again once the click has placed the cursor.
        QVERIFY(
            test::waitUntil([&] { return bar->field()->selectedText() == bar->field()->text(); }));
        QCOMPARE(bar->field()->text(), QStringLiteral("https://www.example.com/a"));
        QTest::keyClicks(bar->field(), QStringLiteral("news"));
        QCOMPARE(bar->field()->text(), QStringLiteral("news"));
        QVERIFY(shown(bar->clearButton()));
        bar->clearButton()->click();
        QCOMPARE(bar->field()->text(), QString());
        QVERIFY(!shown(bar->clearButton()));

        shownBar.focusElsewhere();
        QCOMPARE(bar->field()->text(), QStringLiteral("example.com/a"));
    }

    // A finished load that changes the URL does not overwrite what the user is typing.
    void typedTextSurvivesNewInputs() {
        ShownBar shownBar(QStringLiteral("https://a.test/"));
        UrlBar* bar = shownBar.bar;
        shownBar.focusField();
        bar->field()->setText(QStringLiteral("typed"));
        bar->setInputs(shownBar.inputs(QStringLiteral("https://b.test/")));
        QCOMPARE(bar->field()->text(), QStringLiteral("typed"));
        shownBar.focusElsewhere();
        QCOMPARE(bar->field()->text(), QStringLiteral("b.test/"));
        // Not editing: a new URL shows at once.
        bar->setInputs(shownBar.inputs(QStringLiteral("http://www.c.test/")));
        QCOMPARE(bar->field()->text(), QStringLiteral("c.test/"));
    }

    void submitHandsTheTrimmedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("handed");
        QTest::newRow("blanks around") << "  example.com  "
                                       << "example.com";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
    }
    void submitHandsTheTrimmedText() {
        QFETCH(QString, typed);
        QFETCH(QString, handed);
        ShownBar shownBar(QStringLiteral("https://www.example.org/"));
        UrlBar* bar = shownBar.bar;
        shownBar.focusField();
        bar->field()->setText(typed);
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(shownBar.submitted, QStringList{handed});
        // The field gives up the focus and shows the display form again.
        QVERIFY(!bar->isEditing());
        QVERIFY(!bar->field()->hasFocus());
        QCOMPARE(bar->field()->text(), QStringLiteral("example.org/"));
    }
};

ZODA_TEST_MAIN(TstUrlBar)
#include "tst_url_bar.moc"
