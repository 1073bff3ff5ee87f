/*
 * Loads pages from a local HTTP server that try to hand addresses with other schemes (mailto, ssh,
 * tel, smb, a made-up one) to other programs, and checks what reaches the desktop's opener.
 * RecordingOpener puts a shell script named xdg-open first on PATH that appends each address it
 * gets to a log file, so the test reads back exactly what was opened. Each data row loads a page,
 * clicks it or not, and answers the launch question by its object names. Rows whose page keeps
 * trying then wait for the page's request for "/marked". Only after that does the test check that
 * no further question, program or new window came up and that the view stayed on its page.
 */
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

#include "plugins/webview/qt_webview_factory.h"
#include "plugins/webview/webview_channel.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda::plugins;
using zoda::test::HttpResponse;
using zoda::test::waitUntil;

namespace {

// Wraps body in a small UTF-8 HTML document with no body margin, so a full-view link starts at the
// view's top-left corner.
HttpResponse html(const QByteArray& body) {
    return HttpResponse::text(
        "<!doctype html><html><head><meta charset=utf-8></head><body style='margin:0'>" + body +
            "</body></html>",
        "text/html; charset=utf-8");
}

// A link that fills the whole view, so a click anywhere follows it.
QByteArray fullLink(const QByteArray& href, const QByteArray& target = "") {
    return "<a id=l href='" + href + "'" + (target.isEmpty() ? "" : " target='" + target + "'") +
           " style='display:block;width:100vw;height:100vh'>link</a>";
}

// A click in the middle of the page, as the user makes it.
void clickPage(const zoda::test::ShownWebView& view) {
    // Precondition: the created widget holds a QWebEngineView. The click goes to its focus proxy
    // when it has one, else to the view itself.
    auto* engineView = view.created.widget->findChild<QWebEngineView*>();
    QWidget* target = engineView->focusProxy() ? engineView->focusProxy() : engineView;
    // No modifiers; the centre of the target's own rect, which the full-view link covers.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// Stands in for the desktop's opener, xdg-open, first on PATH: it notes each address it is
// asked to open.
class RecordingOpener {
public:
    // PATH is kept as it was so the destructor can put it back.
    RecordingOpener() : path_(qgetenv("PATH")) {
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        // The script appends its first argument and a newline to "opened" beside itself. printf
        // '%s' writes the address as given, even if it holds % or backslashes.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
        script.close();
        // Without the owner's execute bit the shell's PATH lookup would not run the script.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        // The temporary directory goes ahead of the old PATH, so a child process looking up
        // xdg-open finds this script first.
        qputenv("PATH", dir_.path().toUtf8() + ':' + path_);
    }
    // Only PATH is restored here; dir_ is destroyed after this body, and QTemporaryDir removes the
    // script and its log by default.
    ~RecordingOpener() { qputenv("PATH", path_); }
    // Deleting the log resets the record between data rows; a log that is not there yet is fine.
    void clear() { QFile::remove(dir_.filePath(QStringLiteral("opened"))); }
    QStringList opened() const {
        QFile file(dir_.filePath(QStringLiteral("opened")));
        // No log file means nothing has been opened yet: an empty list.
        if (!file.open(QIODevice::ReadOnly)) return {};
        // One entry per line; the trailing newline adds no empty entry.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    // Holds the script and its log for the whole run.
    QTemporaryDir dir_;
    QByteArray path_;
};

// The question about another program shown over the view now, if any.
QWidget* launchQuestion(const zoda::test::ShownWebView& view) {
    // Only a visible widget with this object name counts, so a hidden question left in the widget
    // tree is ignored.
    for (QWidget* question :
         view.created.widget->findChildren<QWidget*>(QStringLiteral("pageLaunchQuestion")))
        if (question->isVisible()) return question;
    return nullptr;
}

// An empty string when the dialog has no label of that name, so the QCOMPARE that uses it reports
// a mismatch.
QString labelText(QWidget* dialog, const QString& name) {
    auto* label = dialog->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

}  // namespace

// Other programs (a mail client, a terminal, a made-up scheme's handler) under a real desktop's
// opener: on the X platform the desktop's services start xdg-open, which the offscreen one
// never does.
class TstWebViewSchemesX11 : public QObject {
    Q_OBJECT

private slots:
    // All routes are set up once. The mark appends an iframe loading "/marked", so a rise in that
    // path's request count shows the script ran past the step before it.
    void initTestCase() {
        QVERIFY(server_.listen());
        // A page that went on after the requests it made so far: its mark.
        const QByteArray mark =
            "var f = document.createElement('iframe'); f.src = '/marked';"
            " document.body.appendChild(f);";
        // Each full-view link leads to another scheme, and the row's click follows it.
        server_.route("/mailto-link", html(fullLink("mailto:someone@example.com")));
        server_.route("/ssh-link", html(fullLink("ssh://host.example")));
        server_.route("/made-up-link", html(fullLink("zoda-made-up:thing")));
        server_.route("/blank-mailto-link", html(fullLink("mailto:someone@example.com", "_blank")));
        // The form submits itself to a tel: action as the page loads, with no click at all, then
        // appends the mark.
        server_.route("/tel-form", html("<form id=f action='tel:123'></form><script>"
                                        "document.getElementById('f').submit();" +
                                        mark + "</script>"));
        // A navigation by script while the page loads, again with no click.
        server_.route("/smb-script",
                      html("<script>location.href = 'smb://host/share';" + mark + "</script>"));
        // One click sets off two navigations 100 ms apart. The "#" href keeps the view on its own
        // page with a fragment, which is why the URL check strips fragments.
        server_.route("/clicked-twice",
                      html(fullLink("#") +
                           "<script>"
                           "document.getElementById('l').onclick = function () {"
                           " location.href = 'ssh://first.example';"
                           " setTimeout(function () { location.href = 'ssh://second.example';" +
                           mark + " }, 100); };</script>"));
        // The navigation comes 2500 ms after the click; its row expects no question, so that delay
        // counts as too long after the click.
        server_.route("/late-script",
                      html(fullLink("#") +
                           "<script>"
                           "document.getElementById('l').onclick = function () {"
                           " setTimeout(function () { location.href = 'ssh://late.example';" +
                           mark + " }, 2500); };</script>"));
        // The target of every mark; only its request count matters.
        server_.route("/marked", html("<p>marked</p>"));
        // One factory serves every row.
        factory_ = std::make_unique<QtWebViewFactory>();
    }
    void cleanupTestCase() { factory_.reset(); }

    // A page's request for a scheme no page shows starts its program only on the user's yes to
    // a question naming the site and the scheme, asked at most once per click and never
    // without one.
    void otherProgramsStartOnlyOnTheUsersYes_data() {
        // asked is the scheme the question must name; empty means no question is allowed. opened
        // is the one address the opener must receive; empty means none.
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("incognito");
        QTest::addColumn<bool>("click");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("opened");
        QTest::newRow("mail link, yes")
            << "/mailto-link" << false << true << "mailto" << true << "mailto:someone@example.com";
        QTest::newRow("ssh link, no") << "/ssh-link" << false << true << "ssh" << false << "";
        QTest::newRow("made-up scheme, yes")
            << "/made-up-link" << false << true << "zoda-made-up" << true << "zoda-made-up:thing";
        QTest::newRow("new-window mail link, yes")
            << "/blank-mailto-link" << false << true << "mailto" << true
            << "mailto:someone@example.com";
        QTest::newRow("private view, yes")
            << "/ssh-link" << true << true << "ssh" << true << "ssh://host.example";
        // Only the first address may be opened; the second navigation comes after the answer and
        // must neither ask nor open.
        QTest::newRow("twice for one click")
            << "/clicked-twice" << false << true << "ssh" << true << "ssh://first.example";
        QTest::newRow("form without a click") << "/tel-form" << false << false << "" << false << "";
        QTest::newRow("script without a click")
            << "/smb-script" << false << false << "" << false << "";
        // Clicked, yet no question is expected.
        QTest::newRow("script long after the click")
            << "/late-script" << false << true << "" << false << "";
    }
    void otherProgramsStartOnlyOnTheUsersYes() {
        QFETCH(QString, page);
        QFETCH(bool, incognito);
        QFETCH(bool, click);
        QFETCH(QString, asked);
        QFETCH(bool, yes);
        QFETCH(QString, opened);
        // The one opener for the whole run; clear() drops what earlier rows recorded.
        RecordingOpener& opener = opener_;
        opener.clear();
        zoda::test::ShownWebView view;
        // A zero-margin layout lets the view fill the 320x240 window, so the page's centre lies on
        // the link.
        view.window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(view.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        WebViewSettings settings;
        settings.incognito = incognito;
        view.created = factory_->createView(view.window.get(), {},
                                            WebViewRequest{server_.url(page), {}}, settings);
        layout->addWidget(view.created.widget);
        view.window->resize(320, 240);
        view.window->show();
        int windows = 0;
        // Counts every new-window request; the expected count is zero even for the "_blank" mail
        // link.
        view.controller()->setNewWindowHandler([&](const WebViewNewWindowRequest&) {
            ++windows;
            return true;
        });
        // Taken before the load, so only marks from this row raise the count later.
        const int marks = server_.requestCount("/marked");
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        if (click) {
            // Before the click, the test waits for a screenshot of the view to complete.
            QCoro::waitFor(view.controller()->takeScreenshot(10));
            clickPage(view);
        }
        if (!asked.isEmpty()) {
            // Waits up to 20 s for a visible question.
            QVERIFY(waitUntil([&] { return launchQuestion(view) != nullptr; }, 20000));
            QWidget* question = launchQuestion(view);
            QCOMPARE(labelText(question, QStringLiteral("pageDialogOrigin")),
                     QStringLiteral("Open the program for ") + asked + QStringLiteral(": links?"));
            QCOMPARE(labelText(question, QStringLiteral("pageDialogMessage")),
                     QStringLiteral("127.0.0.1:%1 wants to open it.").arg(server_.url().port()));
            // OK for a yes, Cancel for a no.
            question
                ->findChild<QPushButton*>(yes ? QStringLiteral("pageDialogOk")
                                              : QStringLiteral("pageDialogCancel"))
                ->click();
        }
        if (!opened.isEmpty()) {
            // Waits for a first entry, then requires exactly the one expected address, so a second
            // launch fails the row.
            QVERIFY(waitUntil([&] { return !opener.opened().isEmpty(); }, 20000));
            QCOMPARE(opener.opened(), QStringList{opened});
        }
        // Whatever else the page asks for after it: no question, no program.
        if (page == u"/clicked-twice" || !click || page == u"/late-script")
            QVERIFY(waitUntil([&] { return server_.requestCount("/marked") > marks; }, 20000));
        // The rows with two navigations, with no click, or with a late script first wait for a new
        // "/marked" request. Only then is it checked that no question is shown, so every attempt
        // the page makes has been seen.
        QVERIFY(!launchQuestion(view));
        // For rows that expect nothing, the log must still be empty.
        if (opened.isEmpty()) QCOMPARE(opener.opened(), QStringList());
        QCOMPARE(windows, 0);
        // The view never left the page: its URL without the fragment still equals the page's own.
        QCOMPARE(view.controller()->getUrl().adjusted(QUrl::RemoveFragment), server_.url(page));
    }

private:
    zoda::test::LocalHttpServer server_;
    std::unique_ptr<QtWebViewFactory> factory_;
    // One for the whole run: the desktop's services keep the opener they found first.
    RecordingOpener opener_;
};

// Runs the test class under openbox with an empty configuration.
ZODA_X11_TEST_MAIN(TstWebViewSchemesX11,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")
#include "tst_webview_schemes_x11.moc"
