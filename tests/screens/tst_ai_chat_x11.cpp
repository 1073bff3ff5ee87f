#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/platform/clock.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/chat_bubble.h"
#include "app/screens/chat_history_sheet.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/widgets/markdown_view.h"
#include "tests/support/await.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_chat.h"
#include "tests/support/stall_watch.h"
#include "tests/support/stored_chat.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;
using test::HttpResponse;
using test::ShownChat;
using test::StallWatch;
using test::waitUntil;

namespace {

const QByteArray kChatPath = "/openai/v1/chat/completions";

// Where widget stands in the chat's view, in the view's own coordinates.
QRect inView(const AiAgentScreen& screen, const QWidget* widget) {
    QWidget* viewport = screen.messageList()->viewport();
    return QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
}

bool newestInView(const AiAgentScreen& screen) {
    const ChatBubble* newest = screen.bubbles().isEmpty() ? nullptr : screen.bubbles().last();
    if (!newest) return false;
    const QRect viewport = screen.messageList()->viewport()->rect();
    // Its end shows: the view is at the newest message.
    const QRect at = inView(screen, newest);
    return at.bottom() <= viewport.bottom() + 1 && at.bottom() >= viewport.top();
}

}  // namespace

// The chat in a real window under a window manager, signed in: where the view stays while
// bubbles are built, answers come and the history sheet opens.
class AiChatX11Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::shared_ptr<QTemporaryDir> dir_;
    std::shared_ptr<DatabaseService> database_;
    test::LocalHttpServer groq_;

    QString userId() const { return AuthService::instance().currentUserIdOrAnonymous(); }
    void store(int count) {
        for (int i = 0; i < count; ++i) {
            Clock::setNow(QDateTime::currentDateTime().addSecs(i - count));
            test::await(database_->saveAiMessage(test::storedChatMessage(i), std::nullopt, false,
                                                 i % 2 == 0, userId()));
        }
        Clock::reset();
    }
    std::unique_ptr<ShownChat> openChat() {
        auto chat = std::make_unique<ShownChat>(database_.get());
        chat->root.resize(1000, 720);
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&chat->root)); }();
        chat->waitLoaded();
        return chat;
    }
    bool allBuilt(const AiAgentScreen& screen) {
        for (const ChatBubble* bubble : screen.bubbles()) {
            if (!bubble || (bubble->markdown() && !bubble->markdown()->isRendered())) return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        ZODA_REQUIRE_EMULATORS();
        test::signInNewUser();
        QVERIFY(groq_.listen());
        qputenv("ZODA_GROQ_BASE_URL", groq_.origin().toUtf8());
        qputenv("ZODA_GROQ_API_KEY", "gsk_" + QByteArray(52, 'k'));
    }
    void init() {
        scope_ = std::make_unique<test::ScopedBrowser>();
        test::await(scope_->browser()->initialize());
        dir_ = std::make_shared<QTemporaryDir>();
        database_ = std::make_shared<DatabaseService>(dir_->filePath(u"zoda_browser.db"_qs));
    }
    void cleanup() {
        static std::vector<std::shared_ptr<DatabaseService>> kept;
        static std::vector<std::shared_ptr<QTemporaryDir>> folders;
        kept.push_back(std::move(database_));
        folders.push_back(std::move(dir_));
        scope_.reset();
    }

    // The chat opens at its newest message and stays there while the older bubbles are built
    // above it and laid out.
    void opensAtTheNewest() {
        store(600);
        auto chat = openChat();
        AiAgentScreen& screen = *chat->screen;
        QVERIFY(!screen.isSignInPromptShown());
        QCOMPARE(screen.messages().size(), 500);
        QVERIFY(waitUntil([&] { return newestInView(screen); }));
        // Looked at on every turn until every bubble is built and laid out. A single turn between
        // the list's own layout and the scroll area's resize that follows it may find it moved;
        // two turns in a row away would be a jump the user sees.
        int away = 0;
        int run = 0;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            run = newestInView(screen) ? 0 : run + 1;
            away = std::max(away, run - 1);
        });
        look.start(0);
        QVERIFY(waitUntil([&] { return allBuilt(screen); }, 60000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(waitUntil([&] { return !screen.messageList()->viewport()->isHidden(); }));
        look.stop();
        QCOMPARE(away, 0);
        QVERIFY(newestInView(screen));
        QCOMPARE(screen.messageList()->verticalScrollBar()->value(),
                 screen.messageList()->verticalScrollBar()->maximum());
    }

    // Scrolled up while the older bubbles still come in: the message the user reads stays where
    // it is on screen.
    void keepsWhereTheUserScrolled() {
        store(600);
        auto chat = openChat();
        AiAgentScreen& screen = *chat->screen;
        QVERIFY(waitUntil([&] { return newestInView(screen); }));
        QVERIFY2(screen.bubbles().contains(nullptr), "the older bubbles were all built at once");
        QScrollBar* bar = screen.messageList()->verticalScrollBar();
        bar->setValue(bar->maximum() - 600);
        const ChatBubble* read = nullptr;
        for (const ChatBubble* bubble : screen.bubbles()) {
            if (bubble && inView(screen, bubble).top() >= 0) {
                read = bubble;
                break;
            }
        }
        QVERIFY(read);
        const int top = inView(screen, read).top();
        QVERIFY(waitUntil([&] { return allBuilt(screen); }, 60000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(inView(screen, read).top(), top);
    }

    // A long answer shows its start; scrolled into its middle while it is still laid out, the
    // view stays there.
    void longAnswerShowsItsStart() {
        store(40);
        QByteArray text;
        for (int i = 0; text.size() < 1024 * 1024; ++i)
            text += "## Part " + QByteArray::number(i) +
                    "\\n\\nSome **bold** words, `code` and more words.\\n\\n";
        groq_.route(kChatPath,
                    HttpResponse::text(R"({"choices":[{"message":{"content":")" + text + R"("}}]})",
                                       "application/json"));
        auto chat = openChat();
        AiAgentScreen& screen = *chat->screen;
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"a long one"_qs));
        ChatBubble* answer = screen.bubbles().last();
        QVERIFY(answer->markdown());
        QVERIFY(!answer->markdown()->isRendered());
        // The scroll to it runs its course.
        QVERIFY(waitUntil([&] { return qAbs(inView(screen, answer).top()) <= 8; }));
        QScrollBar* bar = screen.messageList()->verticalScrollBar();
        // Into the middle of what is laid out so far, well above its end.
        QVERIFY(waitUntil([&] { return bar->maximum() - bar->value() > 6000; }, 60000));
        // The parts laid out so far stand where the layout puts them before one is picked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bar->setValue(bar->value() + 3000);
        QVERIFY(bar->value() < bar->maximum());
        const MarkdownPart* reading = nullptr;
        for (const MarkdownPart* part : answer->markdown()->parts()) {
            if (inView(screen, part).bottom() > 0) {
                reading = part;
                break;
            }
        }
        QVERIFY(reading);
        const int top = inView(screen, reading).top();
        QSignalSpy rendered(answer->markdown(), &MarkdownView::rendered);
        QVERIFY(answer->markdown()->isRendered() || rendered.wait(120000));
        QCoreApplication::sendPostedEvents();
        const QString before = u"bar %1/%2, answer at %3 (%4 high), part at %5"_qs.arg(bar->value())
                                   .arg(bar->maximum())
                                   .arg(answer->y())
                                   .arg(answer->height())
                                   .arg(reading->mapTo(answer, QPoint()).y());
        waitUntil([&] { return inView(screen, reading).top() == top; }, 2000);
        const QString after = u"bar %1/%2, answer at %3 (%4 high), part at %5"_qs.arg(bar->value())
                                  .arg(bar->maximum())
                                  .arg(answer->y())
                                  .arg(answer->height())
                                  .arg(reading->mapTo(answer, QPoint()).y());
        QVERIFY2(inView(screen, reading).top() == top, qPrintable(before + u" -> "_qs + after));
    }

    // The history sheet over 500 messages opens without holding the window: no turn of the
    // event loop is kept long while it opens and fills.
    void historySheetOpensAtOnce() {
        store(500);
        auto chat = openChat();
        AiAgentScreen& screen = *chat->screen;
        QVERIFY(waitUntil([&] { return allBuilt(screen); }, 60000));
        StallWatch stalls;
        // A block that starts with the tap counts from a tick before it.
        QVERIFY(waitUntil([&] { return stalls.ticked(); }));
        QElapsedTimer opened;
        opened.start();
        screen.historyButton()->click();
        HistorySheet* sheet = nullptr;
        QVERIFY(
            waitUntil([&] { return (sheet = chat->root.findChild<HistorySheet*>()) != nullptr; }));
        QVERIFY(waitUntil([&] { return sheet->isVisible() && !sheet->tiles().isEmpty(); }));
        const qint64 shownMs = opened.elapsed();
        QSignalSpy built(sheet, &HistorySheet::built);
        QVERIFY(sheet->isBuilt() || built.wait(30000));
        QCOMPARE(sheet->tiles().size(), 500);
        qInfo("sheet shown after %lld ms, longest block %.0f ms", shownMs, stalls.longestMs());
        // Generous for a loaded machine; a sheet built in one go holds the window for seconds.
        QVERIFY2(stalls.longestMs() < 250, qPrintable(QString::number(stalls.longestMs())));
    }
};

ZODA_X11_TEST_MAIN(AiChatX11Test,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_ai_chat_x11.moc"
