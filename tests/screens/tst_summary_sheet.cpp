/*
 * Tests the page-summary bottom sheet and the chat screen against two local HTTP servers: pages_
 * serves the web pages the browser loads, and groq_ stands in for the chat-completions service,
 * which init reaches by pointing the Groq environment variables at it. Each test routes the reply
 * it wants on kChatPath, calls showPage to load a page in a fresh browser screen, then openSheet,
 * which waits for the sheet's first run to settle. It then checks the sheet's state and widgets,
 * and the JSON body the service received. cleanup tears the screen down before the browser scope
 * and the server, so every test starts from an empty request log.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/overlays.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/browser_screen.h"
#include "app/screens/summarize_bottom_sheet.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/widgets/markdown_view.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

// The chat-completions path under the Groq base URL that init sets; each test routes its canned
// reply here on groq_.
const QByteArray kChatPath = "/openai/v1/chat/completions";

// The text is spliced into the JSON unescaped, so callers pass it already JSON-escaped: "##
// Summary\\nFoxes." becomes the JSON string "## Summary\nFoxes.", which the client decodes to a
// real line break. An unescaped quote in text would make the body invalid JSON.
HttpResponse summaryReply(const QByteArray& text) {
    return HttpResponse::text(R"({"choices":[{"message":{"content":")" + text + R"("}}]})",
                              "application/json");
}

}  // namespace

// The page-summary sheet over the browser screen, on pages served from 127.0.0.1.
class SummarySheetTest : public QObject {
    Q_OBJECT

private:
    // Listens for the whole test case and serves /article and /blank. groq_ is made anew per test
    // so that its routes and recorded requests never carry over.
    test::LocalHttpServer pages_;
    std::unique_ptr<test::LocalHttpServer> groq_;
    // Parented to the test object and published once in initTestCase, so every browser screen made
    // later can find it on the web-view channel.
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    // Made by showPage and reset first in cleanup, before scope_, so the screen goes before the
    // browser state it uses.
    std::unique_ptr<test::ShownBrowserScreen> shown_;

    // Null when the root has no overlay host or nothing is open; tests poll it for null to see
    // that the sheet has closed.
    OverlayRoute* topRoute() {
        OverlayHost* host = OverlayHost::of(&shown_->root);
        return host ? host->topRoute() : nullptr;
    }
    // The browser screen with its current tab on path.
    void showPage(const QByteArray& path, const QString& title) {
        // Each call builds a new 900 by 700 screen. sheetGrowsWithTheSummary derives its height
        // cap from this root height.
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(900, 700));
        Navigator::RouteTable routes = shown_->navigator->routes();
        // "/ai" is replaced by a bare label, so the open-chat button can be checked by route name
        // without building the chat screen.
        routes.insert(u"/ai"_qs, [] {
            auto* stand = new QLabel(u"/ai"_qs);
            return stand;
        });
        shown_->navigator->setRoutes(routes);
        BrowserProvider* browser = shown_->browser();
        // Waits until the first tab has a cached view before any navigation is issued.
        QVERIFY(waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && shown_->screen->cachedView(tab->id);
        }));
        // An empty path leaves the first tab with no page; closeAndNoPage relies on this to get
        // "No page loaded".
        if (path.isEmpty()) return;
        shown_->screen->_navigateToUrl(pages_.url(QString::fromLatin1(path)).toString());
        // The page counts as ready once the tab's title equals the page's <title>, loading has
        // ended and a controller exists. The wait is up to 30 s to allow for web-engine start-up.
        QVERIFY(waitUntil(
            [&] {
                const std::optional<TabModel> tab = browser->currentTab();
                return tab && tab->title == title && !tab->isLoading && tab->controller;
            },
            30000));
    }
    // Opens the sheet as the AI button does and waits for its first run to end.
    SummarizeBottomSheet* openSheet() {
        BrowserProvider* browser = shown_->browser();
        BottomSheetOptions options;
        options.isScrollControlled = true;
        options.topCornerRadius = 24;
        BrowserScreen* screen = shown_->screen;
        openBottomSheet(
            screen, [screen, browser] { return new SummarizeBottomSheet(browser, screen); },
            options);
        // Returns null when no route was pushed, so the caller's QVERIFY(sheet) fails instead of
        // dereferencing.
        if (!topRoute()) return nullptr;
        auto* sheet = topRoute()->findChild<SummarizeBottomSheet*>();
        // The sheet starts its run as soon as it is built. It waits only while that run is still
        // loading; if it has already ended there is nothing to wait for.
        if (sheet && sheet->isLoading())
            QSignalSpy(sheet, &SummarizeBottomSheet::settled).wait(15000);
        return sheet;
    }

private slots:
    void initTestCase() {
        // /article yields the page text "Foxes\n\nFoxes are small omnivores." that the prompt
        // checks expect, and its <title> is what showPage waits for. /blank has an empty body and
        // gives the "Could not read page content" row in failures.
        QVERIFY(pages_.listen());
        pages_.route(
            "/article",
            HttpResponse::text(
                "<!doctype html><html><head><meta charset=utf-8><title>Fox facts</title></head>"
                "<body><h1>Foxes</h1><p>Foxes are small omnivores.</p></body></html>",
                "text/html; charset=utf-8"));
        pages_.route(
            "/blank",
            HttpResponse::text(
                "<!doctype html><html><head><title>Nothing</title></head><body></body></html>",
                "text/html; charset=utf-8"));
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }
    void init() {
        // A fresh browser scope and a fresh service server for each test. The key is 56 characters
        // starting with "gsk_"; the service tests show that an empty key makes the client send
        // nothing.
        scope_ = std::make_unique<test::ScopedBrowser>();
        groq_ = std::make_unique<test::LocalHttpServer>();
        QVERIFY(groq_->listen());
        qputenv("ZODA_GROQ_BASE_URL", groq_->origin().toUtf8());
        qputenv("ZODA_GROQ_API_KEY", "gsk_" + QByteArray(52, 's'));
    }
    void cleanup() {
        shown_.reset();
        // Flushes deleteLater'd widgets of the screen just reset, so they are gone before the
        // browser scope they belong to is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        groq_.reset();
    }

    // The page's text, title and URL go to the service; the answer shows as Markdown, and can
    // be copied or taken on to the chat.
    void summarisesTheCurrentPage() {
        // The escaped "\\n" pairs decode to the line breaks that the summary() comparison below
        // expects.
        groq_->route(kChatPath, summaryReply("## Summary\\nFoxes.\\n\\n## Key Points\\n- small"));
        showPage("/article", u"Fox facts"_qs);
        SummarizeBottomSheet* sheet = openSheet();
        QVERIFY(sheet);
        QVERIFY(!sheet->isLoading());
        QCOMPARE(sheet->summary().value_or(QString()),
                 u"## Summary\nFoxes.\n\n## Key Points\n- small"_qs);
        // Rendered as Markdown: the marks are gone from the shown text.
        QCOMPARE(sheet->summaryView()->renderedText().trimmed(),
                 u"Summary\nFoxes.\nKey Points\nsmall"_qs);
        QVERIFY(sheet->actionRow()->isVisible());

        // Exactly one request. Message 0 holds the system prompt and message 1 the user prompt,
        // which carries the title, URL and page text.
        QCOMPARE(groq_->requests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(groq_->requests()[0].body).object();
        const QString prompt = body[u"messages"_qs].toArray()[1][u"content"_qs].toString();
        const QString url = pages_.url(u"/article"_qs).toString();
        // Checked with startsWith because the prompt goes on with instructions after "Provide a
        // summary".
        QVERIFY2(
            prompt.startsWith(
                u"Please summarize this webpage:\n\n**Title:** Fox facts\n**URL:** "_qs + url +
                u"\n\n**Content:**\nFoxes\n\nFoxes are small omnivores.\n\nProvide a summary"_qs),
            qPrintable(prompt));

        // Cleared first, so the equality below shows that the copy button wrote the summary and it
        // was not left over from before.
        QApplication::clipboard()->clear();
        QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), *sheet->summary());

        // Opening the chat closes the sheet and then navigates to "/ai", the label route set up in
        // showPage.
        QTest::mouseClick(sheet->openChatButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return topRoute() == nullptr; }));
        QCOMPARE(shown_->navigator->currentRouteName(), u"/ai"_qs);
    }

    // The sheet grows with its summary: a short one whole, a long one up to 70 % of the
    // window's height with the rest scrolling.
    void sheetGrowsWithTheSummary_data() {
        // points is the number of key-point lines. capped says whether the sheet should reach its
        // height cap and scroll.
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("capped");
        QTest::newRow("three lines") << 3 << false;
        QTest::newRow("eight lines") << 8 << false;
        // Eighty lines are taller than 70 % of the 700-pixel window, so only this row hits the
        // cap.
        QTest::newRow("longer than the window") << 80 << true;
    }
    void sheetGrowsWithTheSummary() {
        QFETCH(int, points);
        QFETCH(bool, capped);
        // Built with escaped line breaks for summaryReply. Each point adds one bullet line.
        QByteArray markdown = "## Summary\\nFoxes.\\n\\n## Key Points";
        for (int i = 1; i <= points; ++i)
            markdown += "\\n- Point " + QByteArray::number(i) + " about foxes and their dens";
        groq_->route(kChatPath, summaryReply(markdown));
        showPage("/article", u"Fox facts"_qs);
        SummarizeBottomSheet* sheet = openSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->summary());
        MarkdownView* text = sheet->summaryView();
        // The layout depends on the rendered text, so checks wait for the rendered signal unless
        // rendering has already happened.
        if (!text->isRendered()) QVERIFY(QSignalSpy(text, &MarkdownView::rendered).wait(10000));
        OverlayRoute* route = topRoute();
        QVERIFY(route);
        QWidget* panel = sheet->parentWidget();
        auto* scroll = sheet->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // With the 70 % share stated above and the 700-pixel root, cap = int(700 * 0.7) = 490.
        const int cap = int(shown_->root.height() * SummarizeBottomSheet::maxHeightShare);
        // Laid out once the text is: the sheet stands on the window's bottom edge, and only a
        // summary longer than its share of the window scrolls.
        QVERIFY2(waitUntil([&] {
                     // A scroll-bar maximum above zero means the content is taller than the scroll
                     // area's viewport.
                     const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
                     // QRect::bottom() is top + height - 1, so bottom() == route->height() - 1
                     // means the panel sits flush on the route's lower edge.
                     return route->isOpen() && panel->geometry().bottom() == route->height() - 1 &&
                            (capped ? panel->height() == cap && scrolls
                                    : panel->height() < cap && !scrolls);
                 }),
                 qPrintable(QStringLiteral("%1 of %2, scrolls %3")
                                .arg(panel->height())
                                .arg(cap)
                                .arg(scroll->verticalScrollBar()->maximum())));
        // Even a three-line summary keeps the sheet at least leastHeight tall.
        QVERIFY(panel->height() >= SummarizeBottomSheet::leastHeight);
        QVERIFY(sheet->actionRow()->isVisible());
        // The action row must lie wholly inside the sheet, not be pushed below its lower edge.
        QVERIFY(sheet->actionRow()->geometry().bottom() < sheet->height());
    }

    // A summary with tags that have no closing pair is shown to its last word.
    void summaryWithVoidTags() {
        // Mixes <br>, a Markdown table whose cells hold <br> and an unclosed <b>, and an <img>.
        // The checks below require every later word, and the final "END", still to be shown.
        groq_->route(kChatPath,
                     summaryReply("First line<br>second line\\n\\n| a | b |\\n|---|---|\\n"
                                  "| x<br>y | <b>z |\\n\\nparagraph<img src=x.png>\\n\\nEND"));
        showPage("/article", u"Fox facts"_qs);
        SummarizeBottomSheet* sheet = openSheet();
        QVERIFY(sheet);
        const QString shown = sheet->summaryView()->renderedText();
        for (const QString& words : {u"second line"_qs, u"y"_qs, u"z"_qs, u"paragraph"_qs})
            QVERIFY2(shown.contains(words), qPrintable(shown));
        QVERIFY2(shown.trimmed().endsWith(u"END"_qs), qPrintable(shown));
    }

    // A failure shows its text with "Retry" and no actions; the retry then succeeds.
    void retryAfterFailure() {
        // A 429 with an empty JSON body maps to the fixed rate-limit text, whatever the body says.
        groq_->route(kChatPath, HttpResponse::text("{}", "application/json", 429));
        showPage("/article", u"Fox facts"_qs);
        SummarizeBottomSheet* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->error().value_or(QString()), u"Rate limit exceeded - try again later"_qs);
        QCOMPARE(sheet->errorLabel()->text(), u"Rate limit exceeded - try again later"_qs);
        QVERIFY(sheet->retryButton()->isVisible());
        QVERIFY(!sheet->actionRow()->isVisible());

        // The route is replaced before the click, so the retry's request receives the success
        // reply.
        groq_->route(kChatPath, summaryReply("Now it works"));
        // The spy is made before the click so that a settled signal emitted during the retry
        // cannot be missed.
        QSignalSpy settled(sheet, &SummarizeBottomSheet::settled);
        QTest::mouseClick(sheet->retryButton(), Qt::LeftButton);
        // Loading is already true when the click returns, before any reply has arrived.
        QVERIFY(sheet->isLoading());
        QVERIFY(settled.wait(15000));
        QCOMPARE(sheet->summary().value_or(QString()), u"Now it works"_qs);
        QVERIFY(!sheet->error());
        QVERIFY(sheet->actionRow()->isVisible());
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("error");
        // The first row fails on the page itself. The second loads real text but gets an empty
        // content string back from the service.
        QTest::newRow("page without text")
            << QByteArray("/blank") << u"Nothing"_qs << u"Could not read page content"_qs;
        QTest::newRow("succeeds without text")
            << QByteArray("/article") << u"Fox facts"_qs << u"Empty response from Groq"_qs;
    }
    void failures() {
        QFETCH(QByteArray, path);
        QFETCH(QString, title);
        QFETCH(QString, error);
        // Both rows route an empty content reply; the error text shows which step failed.
        groq_->route(kChatPath, summaryReply(""));
        showPage(path, title);
        SummarizeBottomSheet* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->error().value_or(QString()), error);
    }

    // The chat asks about the current tab's page: its title, URL and text go with the prompt.
    void chatSendsThePageAsContext() {
        groq_->route(kChatPath, summaryReply("About foxes"));
        showPage("/article", u"Fox facts"_qs);
        // The chat screen is pushed over the browser, and its stored history must finish loading
        // before input is sent.
        auto* chat = new AiAgentScreen();
        shown_->navigator->push(chat);
        QVERIFY(waitUntil([&] { return !chat->isLoadingHistory(); }));
        QComboBox* selector = chat->modelSelector();
        // Chooses the Groq entry by its item data, so the question goes to groq_.
        selector->setCurrentIndex(selector->findData(int(AiModelType::groq)));
        QSignalSpy finished(chat, &AiAgentScreen::sendFinished);
        chat->inputField()->setText(u"What is this page about?"_qs);
        chat->submitInput();
        QVERIFY(finished.wait(15000));
        QCOMPARE(chat->messages().last().content, u"About foxes"_qs);
        // value(0) gives an empty request when none arrived, so the comparison fails instead of
        // indexing out of range.
        const QJsonObject body = QJsonDocument::fromJson(groq_->requests().value(0).body).object();
        const QString prompt = body[u"messages"_qs].toArray()[1][u"content"_qs].toString();
        // The page's title, URL and text follow the question after a "---" line and a "Page
        // Context" heading.
        QCOMPARE(
            prompt,
            u"What is this page about?\n\n---\n**Page Context:**\n**Page:** Fox facts\n**URL:** "_qs +
                pages_.url(u"/article"_qs).toString() +
                u"\n\nFoxes\n\nFoxes are small omnivores."_qs);
        // Removes the stored chat messages of the current or anonymous user, so later runs start
        // with no history.
        test::await(DatabaseService::instance().clearAiMessages(
            AuthService::instance().currentUserIdOrAnonymous()));
    }

    // The close button closes the sheet; a blank tab has no page to summarise.
    void closeAndNoPage() {
        // No path and no title: the sheet opens over a tab with no page.
        showPage(QByteArray(), QString());
        SummarizeBottomSheet* sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->error().value_or(QString()), u"No page loaded"_qs);
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return topRoute() == nullptr; }));
        // No page means no request is sent to the service.
        QCOMPARE(groq_->requests().size(), 0);
    }
};

ZODA_TEST_MAIN(SummarySheetTest)
#include "tst_summary_sheet.moc"
