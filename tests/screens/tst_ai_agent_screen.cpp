/*
 * Drives the AI chat screen end to end against four local HTTP servers, which environment
 * variables make the text, model and image service clients call. It then checks what is shown,
 * what is sent and what is stored. Every slot gets a fresh browser scope, temporary database and
 * servers from init, and cleanup tears them down while keeping the database and its folder alive.
 * Tests open the screen through ShownChat, choose a model, send text and wait. They then compare
 * the requests the servers recorded and the rows read back from the database with the screen's
 * message list and bubbles.
 */
#include <sys/stat.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/clock.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/chat_bubble.h"
#include "app/screens/chat_history_sheet.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/groq_service.h"
#include "app/widgets/markdown_view.h"
#include "tests/support/await.h"
#include "tests/support/closing_server.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_chat.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpRequest;
using test::HttpResponse;
using test::ShownChat;
using test::waitUntil;

namespace {

// Path both chat-completion servers answer on; groq_ and pollinations_ share it, so only the reply
// text tells which one was asked.
const QByteArray kChatPath = "/openai/v1/chat/completions";
// Model route on bytez_; requestCount on this path proves that the qwen3 row, and the vilt and
// blip rows without an image, reach this one model.
const QByteArray kQwenPath = "/models/v2/Qwen/Qwen3-4B-Instruct-2507";

// Builds a chat-completion JSON body by splicing the raw bytes into the content string with no
// escaping, so callers must pass text already in JSON escape form, as hugeAnswers does with its
// literal backslash-n pairs.
HttpResponse chatReply(const QByteArray& text) {
    return HttpResponse::text(R"({"choices":[{"message":{"content":")" + text + R"("}}]})",
                              "application/json");
}

// A body that is not a JSON object yields an empty object, so later lookups give null values and
// empty strings rather than failing.
QJsonObject bodyOf(const HttpRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Returns the process's resident memory in bytes from the /proc status file, or 0 when the file
// can't be opened or has no VmRSS line.
qint64 residentBytes() {
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   123456 kB" loses its label to mid(6), trimming and splitting
        // leave the kilobyte count first, and times 1024 gives 126418944 bytes.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// A body with a top-level text field returns that field; otherwise the content of the last
// messages entry is used, so context placed in earlier entries is not compared.
QString userPrompt(const HttpRequest& request) {
    const QJsonObject body = bodyOf(request);
    if (body.contains(u"text"_qs)) return body[u"text"_qs].toString();
    const QJsonArray messages = body[u"messages"_qs].toArray();
    return messages.last()[u"content"_qs].toString();
}

}  // namespace

// Qt Test calls init before and cleanup after every private slot, and each slot ending in _data
// feeds its rows to the slot of the same stem.
class AiAgentScreenTest : public QObject {
    Q_OBJECT

private:
    // Its browser is initialized first, so tabs and navigation exist for the link and sign-in
    // tests.
    std::unique_ptr<test::ScopedBrowser> scope_;
    // Shared ownership lets cleanup hand dir_ and database_ to static lists that outlive the test.
    std::shared_ptr<QTemporaryDir> dir_;
    std::shared_ptr<DatabaseService> database_;
    // Two chat-completion servers, the model endpoint on bytez_, and images_, which serves
    // generated-picture URLs.
    std::unique_ptr<test::LocalHttpServer> groq_, pollinations_, bytez_, images_;

    // Rows are kept per user id; a guest falls back to the anonymous id, so the same queries work
    // signed in or not.
    QString userId() const { return AuthService::instance().currentUserIdOrAnonymous(); }
    // Reads every stored chat row for the user synchronously through test::await; routing relies
    // on the user's message coming first in this order.
    sql::Rows storedRows() { return test::await(database_->getAiMessages(userId())); }
    // Blocks until the stored history has loaded, so checks on messages never race the load.
    std::unique_ptr<ShownChat> openChat() {
        auto chat = std::make_unique<ShownChat>(database_.get());
        chat->waitLoaded();
        return chat;
    }

private slots:
    // The browser is initialized before any screen opens, and every server is listening before its
    // origin is written into the environment.
    void init() {
        scope_ = std::make_unique<test::ScopedBrowser>();
        test::await(scope_->browser()->initialize());
        dir_ = std::make_shared<QTemporaryDir>();
        database_ = std::make_shared<DatabaseService>(dir_->filePath(u"zoda_browser.db"_qs));
        groq_ = std::make_unique<test::LocalHttpServer>();
        pollinations_ = std::make_unique<test::LocalHttpServer>();
        bytez_ = std::make_unique<test::LocalHttpServer>();
        images_ = std::make_unique<test::LocalHttpServer>();
        // A server that cannot listen ends init through QVERIFY before any environment variable is
        // set.
        for (auto* server : {groq_.get(), pollinations_.get(), bytez_.get(), images_.get()})
            QVERIFY(server->listen());
        // Set on every init because droppedConnectionAsksOnce overwrites the groq URL for its own
        // run.
        qputenv("ZODA_GROQ_BASE_URL", groq_->origin().toUtf8());
        qputenv("ZODA_GROQ_API_KEY", "gsk_" + QByteArray(52, 'k'));
        qputenv("ZODA_POLLINATIONS_TEXT_URL", pollinations_->origin().toUtf8());
        qputenv("ZODA_POLLINATIONS_IMAGE_URL", images_->origin().toUtf8());
        qputenv("ZODA_BYTEZ_BASE_URL", bytez_->origin().toUtf8());
        qputenv("ZODA_BYTEZ_API_KEY", QByteArray(32, 'a'));
        // Default routes give each service a fixed answer that routing uses to tell which one was
        // asked; single tests reroute kChatPath for held, failing or large replies.
        groq_->route(kChatPath, chatReply("groq answer"));
        pollinations_->route(kChatPath, chatReply("pollinations answer"));
        bytez_->route(kQwenPath, HttpResponse::text(R"({"output":{"content":"qwen answer"}})",
                                                    "application/json"));
        // The image path answers 404, so every generated picture ends in the failed state that
        // routing checks.
        images_->route("/prompt", HttpResponse::withStatus(404));
    }
    // The servers go first, so no held request is answered after the scope is gone; the browser
    // scope goes last.
    void cleanup() {
        groq_.reset();
        pollinations_.reset();
        bytez_.reset();
        images_.reset();
        // A store a closed screen may still write to lives on, as the application's own does.
        static std::vector<std::shared_ptr<DatabaseService>> kept;
        // The folder is kept with the store so the database file stays on disk while the kept
        // service may still write. Both lists grow by one each test and are freed only at process
        // exit.
        static std::vector<std::shared_ptr<QTemporaryDir>> folders;
        kept.push_back(std::move(database_));
        folders.push_back(std::move(dir_));
        scope_.reset();
    }

    // A first opening greets with the long welcome, which is not stored.
    void welcomeOnFirstOpening() {
        auto chat = openChat();
        // The field says what it is for without its changing hint.
        QCOMPARE(chat->screen->inputField()->accessibleName(), u"Message to ZODA AI"_qs);
        // The fresh database from init has no rows for this user, so the welcome alone is listed.
        QCOMPARE(chat->screen->messages().size(), 1);
        QCOMPARE(chat->screen->messages()[0].content, AiAgentScreen::kWelcome);
        QVERIFY(chat->screen->bubbles()[0]->markdown());
        QCOMPARE(storedRows().size(), 0);
        // pollinationsGpt is the default model, and the selector offers 11 entries, so adding a
        // model means changing this count.
        QVERIFY(chat->screen->selectedModel() == AiModelType::pollinationsGpt);
        QCOMPARE(chat->screen->modelSelector()->count(), 11);
    }

    // Which service and model each selection asks; the image models always give a FLUX image.
    void routing_data() {
        // The model is held as an int so it can pass through the test data. The last column is the
        // model name expected in the request body, left empty where none is checked.
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("attach");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");  // groq, pollinations, bytez, image, vqa
        QTest::addColumn<QString>("modelSent");
        QTest::newRow("groq") << int(AiModelType::groq) << false << u"hello"_qs << u"groq"_qs
                              << u"llama-3.3-70b-versatile"_qs;
        // The word "draw" inside "Withdrawal" is enough to turn the text into an image request,
        // even with groq chosen.
        QTest::newRow("groq, DRAWing is an image")
            << int(AiModelType::groq) << false << u"Withdrawal rules"_qs << u"image"_qs
            << QString();
        QTest::newRow("qwen3") << int(AiModelType::qwen3) << false << u"hello"_qs << u"bytez"_qs
                               << QString();
        QTest::newRow("pollinationsGpt") << int(AiModelType::pollinationsGpt) << false
                                         << u"hello"_qs << u"pollinations"_qs << u"openai"_qs;
        QTest::newRow("pollinationsGptFast")
            << int(AiModelType::pollinationsGptFast) << false << u"hello"_qs << u"pollinations"_qs
            << u"openai-fast"_qs;
        QTest::newRow("pollinationsBidara") << int(AiModelType::pollinationsBidara) << false
                                            << u"hello"_qs << u"pollinations"_qs << u"bidara"_qs;
        QTest::newRow("pollinationsMistral") << int(AiModelType::pollinationsMistral) << false
                                             << u"hello"_qs << u"pollinations"_qs << u"mistral"_qs;
        // "Create Image" turns a pollinations chat model into an image request as well.
        QTest::newRow("pollinations, create image")
            << int(AiModelType::pollinationsGpt) << false << u"Create Image of a fox"_qs
            << u"image"_qs << QString();
        // Without an attachment the visual models fall back to the bytez_ text model; with one,
        // they answer kVisualQuestion without asking any server.
        QTest::newRow("vilt without image")
            << int(AiModelType::vilt) << false << u"hello"_qs << u"bytez"_qs << QString();
        QTest::newRow("blip without image")
            << int(AiModelType::blip) << false << u"hello"_qs << u"bytez"_qs << QString();
        QTest::newRow("vilt with image")
            << int(AiModelType::vilt) << true << u"what is it"_qs << u"vqa"_qs << QString();
        QTest::newRow("blip with image")
            << int(AiModelType::blip) << true << u"what is it"_qs << u"vqa"_qs << QString();
        QTest::newRow("sdxl") << int(AiModelType::sdxl) << false << u"a red fox"_qs << u"image"_qs
                              << QString();
        QTest::newRow("openjourney") << int(AiModelType::openjourney) << false << u"a red fox"_qs
                                     << u"image"_qs << QString();
        QTest::newRow("pollinationsFlux") << int(AiModelType::pollinationsFlux) << false
                                          << u"a red fox"_qs << u"image"_qs << QString();
    }
    void routing() {
        QFETCH(int, model);
        QFETCH(bool, attach);
        QFETCH(QString, text);
        QFETCH(QString, service);
        QFETCH(QString, modelSent);
        auto chat = openChat();
        chat->choose(AiModelType(model));
        // The path under the test folder is attached as given; no file is written there first.
        if (attach) chat->screen->attachImage(dir_->filePath(u"photo.png"_qs));
        // send returns once the answer has arrived, so the list then holds exactly the welcome,
        // the question and the answer.
        QVERIFY(chat->send(text));

        const QList<ChatMessage>& messages = chat->screen->messages();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[1].content, text);
        QVERIFY(messages[1].isUser);
        const ChatMessage& answer = messages[2];
        QVERIFY(!answer.isUser);
        QVERIFY(!answer.isError);
        // Counts every text request; the image and vqa rows require 0, proving those answers are
        // made without asking a chat service.
        const int asked =
            groq_->requests().size() + pollinations_->requests().size() + bytez_->requests().size();
        if (service == u"groq") {
            QCOMPARE(answer.content, u"groq answer"_qs);
            QCOMPARE(groq_->requests().size(), 1);
            QCOMPARE(bodyOf(groq_->requests()[0])[u"model"_qs].toString(), modelSent);
            QCOMPARE(userPrompt(groq_->requests()[0]), text);  // a blank tab: no page context
        } else if (service == u"pollinations") {
            QCOMPARE(answer.content, u"pollinations answer"_qs);
            QCOMPARE(pollinations_->requests().size(), 1);
            QCOMPARE(bodyOf(pollinations_->requests()[0])[u"model"_qs].toString(), modelSent);
        } else if (service == u"bytez") {
            QCOMPARE(answer.content, u"qwen answer"_qs);
            // requestCount confirms the exact model path was hit once.
            QCOMPARE(bytez_->requestCount(kQwenPath), 1);
            QCOMPARE(userPrompt(bytez_->requests()[0]), text);
        } else if (service == u"image") {
            QCOMPARE(asked, 0);
            QCOMPARE(answer.content, u"🎨 Generated: \""_qs + text + u'"');
            // The image answer is only a URL on images_: a /prompt/ path carrying the prompt, then
            // fixed query parameters for the model and a 1024 by 1024 size.
            QVERIFY(answer.imageUrl->startsWith(images_->origin() + u"/prompt/"_qs));
            QVERIFY(answer.imageUrl->endsWith(
                u"?model=flux&width=1024&height=1024&nologo=true&enhance=true"_qs));
            // The picture is fetched from its URL; this one cannot be had.
            ChatImageView* image = chat->screen->bubbles()[2]->image();
            QVERIFY(image);
            // The download runs after send returns, so the test polls until the 404 route has
            // driven the view to failed.
            QVERIFY(waitUntil([&] { return image->state() == ChatImageView::State::failed; }));
            QCOMPARE(image->statusText(), u"Failed to load image"_qs);
        } else {
            QCOMPARE(asked, 0);
            QCOMPARE(answer.content, AiAgentScreen::kVisualQuestion);
            // The visual-question answer consumes the attachment: its path is cleared and its
            // strip hidden.
            QVERIFY(!chat->screen->attachedImagePath());
            QVERIFY(chat->screen->attachStrip()->isHidden());
        }
        // Stored: the user's message, and the answer unless it is the visual-question text.
        const sql::Rows rows = storedRows();
        // For vqa only the user's row exists, so rows[1] is read only in the other branch; an
        // answer without imageUrl must store an empty image_url.
        QCOMPARE(rows.size(), service == u"vqa" ? 1 : 2);
        QCOMPARE(rows[0][u"content"_qs].toString(), text);
        QCOMPARE(rows[0][u"is_user"_qs].toInt(), 1);
        if (service != u"vqa") {
            QCOMPARE(rows[1][u"content"_qs].toString(), answer.content);
            QCOMPARE(rows[1][u"is_user"_qs].toInt(), 0);
            QCOMPARE(rows[1][u"image_url"_qs].toString(), answer.imageUrl.value_or(QString()));
        }
        // Sending ends once the reply is handled, whichever path gave it.
        QVERIFY(!chat->screen->isSending());
    }

    // White space, and a second send while an answer is awaited, add nothing.
    void ignoredSends() {
        // A held route keeps the request open until release, so the screen stays in its sending
        // state while the extra sends are tried.
        groq_->route(kChatPath, HttpResponse::held());
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        // Blank input adds no message and sends nothing.
        chat->type(u"   "_qs);
        QCOMPARE(chat->screen->messages().size(), 1);
        chat->type(u"first"_qs);
        // Waiting until the server holds the request proves it went out before the second send is
        // tried.
        QVERIFY(waitUntil([&] { return groq_->heldCount() == 1; }));
        QVERIFY(chat->screen->isSending());
        QVERIFY(!chat->screen->thinkingRow()->isHidden());
        // Ignored while sending: the list keeps the welcome and "first", and after release only
        // one request was made.
        chat->type(u"second"_qs);
        QCOMPARE(chat->screen->messages().size(), 2);
        // The spy exists before release, so the sendFinished signal cannot be missed.
        QSignalSpy finished(chat->screen.data(), &AiAgentScreen::sendFinished);
        groq_->release(chatReply("done"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(chat->screen->messages().size(), 3);
        QCOMPARE(groq_->requests().size(), 1);
        QVERIFY(chat->screen->thinkingRow()->isHidden());
    }

    // A failing service gives a stored error bubble with its text.
    void serviceFailureIsAnErrorBubble() {
        // A 429 status with an empty JSON body maps to the rate-limit text, which the screen shows
        // after an "Error: " prefix.
        groq_->route(kChatPath, HttpResponse::text("{}", "application/json", 429));
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"hi"_qs));
        const ChatMessage& answer = chat->screen->messages().last();
        QVERIFY(answer.isError);
        QCOMPARE(answer.content, u"Error: Exception: Rate limit exceeded - try again later"_qs);
        // Error bubbles hold a child named errorHeader, and the stored answer row has is_error
        // set.
        QVERIFY(chat->screen->bubbles().last()->findChild<QWidget*>(u"errorHeader"_qs));
        const sql::Rows rows = storedRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][u"is_error"_qs].toInt(), 1);
    }

    // An answer that comes after the screen closed is neither shown nor stored.
    void closedScreenDropsLateAnswer() {
        groq_->route(kChatPath, HttpResponse::held());
        {
            auto chat = openChat();
            chat->choose(AiModelType::groq);
            chat->type(u"question"_qs);
            QVERIFY(waitUntil([&] { return groq_->heldCount() == 1; }));
            // Popping the route destroys the screen; the test waits until chat->screen becomes
            // null before the held reply is released.
            chat->navigator->pop();
            QVERIFY(waitUntil([&] { return !chat->screen; }));
        }
        // The route changes before release, so the follow-up request gets "after" and its reply
        // can't be confused with the late one.
        groq_->route(kChatPath, chatReply("after"));
        groq_->release(chatReply("late"));
        // A later request on the same client completes after the late answer was handled.
        QCOMPARE(*test::await(GroqService::instance().chat(u"x"_qs, QString(), 0.1, 1)).content,
                 u"after"_qs);
        // Only the question, stored before the screen closed, exists; the late answer added no
        // row.
        const sql::Rows rows = test::await(database_->getAiMessages(userId()));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][u"content"_qs].toString(), u"question"_qs);
    }

    // Of more than 500 stored messages, the newest 500 are shown, oldest first; a new question
    // and its answer are there again after reopening.
    void fiveHundredMessageLimit() {
        // Six hundred messages one second apart from a fixed Clock time give a strict order, with
        // one flag alternating by parity.
        for (int i = 0; i < 600; ++i) {
            Clock::setNow(QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(i));
            test::await(database_->saveAiMessage(u"m%1"_qs.arg(i), std::nullopt, false, i % 2 == 0,
                                                 userId()));
        }
        // Clock goes back to real time, so the new question sorts after all 600.
        Clock::reset();
        {
            auto chat = openChat();
            // m0 to m99 are dropped: the window is the newest 500, m100 to m599, oldest first,
            // each carrying its stored id.
            QCOMPARE(chat->screen->messages().size(), 500);
            QCOMPARE(chat->screen->messages().first().content, u"m100"_qs);
            QCOMPARE(chat->screen->messages().last().content, u"m599"_qs);
            QVERIFY(chat->screen->messages().first().id.has_value());
            // Every bubble is built in the end, in the messages' order.
            QVERIFY(waitUntil([&] { return !chat->screen->bubbles().contains(nullptr); }));
            QCOMPARE(chat->screen->bubbles().size(), 500);
            // Positions are compared only after layout has run.
            chat->layOutChat();
            QVERIFY(chat->screen->bubbles().first()->y() < chat->screen->bubbles().at(250)->y());
            QVERIFY(chat->screen->bubbles().at(250)->y() < chat->screen->bubbles().last()->y());
            chat->choose(AiModelType::groq);
            QVERIFY(chat->send(u"newest question"_qs));
        }
        // The two new rows push m100 and m101 out, so the window stays at 500, with the question
        // at index 498 and the answer at 499.
        auto chat = openChat();
        QCOMPARE(chat->screen->messages().size(), 500);
        QCOMPARE(chat->screen->messages().at(498).content, u"newest question"_qs);
        QCOMPARE(chat->screen->messages().last().content, u"groq answer"_qs);
        QVERIFY(chat->screen->bubbles().last());
    }

    // An answer that names local files, device files or a pipe as images, stored and shown
    // again: the chat opens, nothing local is read, the alt text stands in.
    void poisonedAnswerReopened() {
        // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends, so
        // reading either while opening the chat would hang it.
        const QString fifo = dir_->filePath(u"pipe"_qs);
        // mkfifo returns 0 on success; mode 0600 limits the pipe to its owner.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        const QString poisoned =
            u"![pipe](%1) ![zero](/dev/zero) ![disk](file:///etc/hostname) done"_qs.arg(fifo);
        test::await(database_->saveAiMessage(poisoned, std::nullopt, false, false, userId()));
        // Two openings: each loads the same stored answer and must render it without reading the
        // named files.
        for (int round = 0; round < 2; ++round) {
            auto chat = openChat();
            QCOMPARE(chat->screen->messages().last().content, poisoned);
            MarkdownView* view = chat->screen->bubbles().last()->markdown();
            QVERIFY(view->isRendered());
            // Each image gives way to its alt text, so only the alt words and "done" remain.
            QCOMPARE(view->renderedText().trimmed(), u"pipe zero disk done"_qs);
            // grab paints the whole window; a non-null pixmap shows painting completed.
            QVERIFY(!chat->root.grab().isNull());
        }
    }

    // An answer of a megabyte is shown whole in bounded memory; one of five megabytes is
    // refused with the client's error.
    void hugeAnswers_data() {
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1 MB") << 1 << true;
        QTest::newRow("5 MB") << 5 << false;
    }
    void hugeAnswers() {
        QFETCH(int, megabytes);
        QFETCH(bool, shown);
        QByteArray text;
        // Appends numbered sections until the text reaches the size, 1048576 bytes for one
        // megabyte; the backslash-n pairs are JSON escapes that chatReply splices in and the
        // client decodes to newlines.
        for (int i = 0; text.size() < megabytes * 1024 * 1024; ++i)
            text += "## Part " + QByteArray::number(i) +
                    "\\n\\nSome **bold** words, `code` and more words.\\n\\n";
        groq_->route(kChatPath, chatReply(text));
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        // Memory is measured across the send and render only, and growth must stay under 1 GiB.
        const qint64 before = residentBytes();
        QVERIFY(chat->send(u"long"_qs));
        const ChatMessage& answer = chat->screen->messages().last();
        QCOMPARE(answer.isError, !shown);
        if (shown) {
            MarkdownView* view = chat->screen->bubbles().last()->markdown();
            QSignalSpy rendered(view, &MarkdownView::rendered);
            // Rendering may finish after send returns, so the test waits up to two minutes for
            // rendered unless it is already done.
            QVERIFY(view->isRendered() || rendered.wait(120000));
            // The last section's ending is present, so the whole answer was rendered, not a cut
            // prefix.
            QVERIFY(view->renderedText().endsWith(u"and more words."_qs));
        } else {
            // Five megabytes exceed the client's reply limit, which shows as an error starting
            // with "Reply larger than".
            QVERIFY2(answer.content.startsWith(u"Error: Exception: Error: Reply larger than"_qs),
                     qPrintable(answer.content));
        }
        QVERIFY(!chat->root.grab().isNull());
        const qint64 grown = residentBytes() - before;
        QVERIFY2(grown < 1024LL * 1024 * 1024, qPrintable(QString::number(grown)));
    }

    // A service whose connection drops after reading the question gets it once; the user sees
    // the network error.
    void droppedConnectionAsksOnce() {
        // heads counts request heads the server read before dropping the connection; one proves
        // the client did not retry.
        test::ClosingServer closing;
        QVERIFY(closing.listen());
        // Only this test points groq here; the next init sets the local origin again.
        qputenv("ZODA_GROQ_BASE_URL", closing.origin().toUtf8());
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"once"_qs));
        QCOMPARE(chat->screen->messages().last().content,
                 u"Error: Exception: Network error - check your connection"_qs);
        QCOMPARE(closing.heads(), 1);
    }

    // Short messages sit on one line as wide as their text, the welcome's heading too; long
    // ones wrap at 85 % of the list's width. "Model:" stands apart from its icon.
    void bubbleWidths_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
        QTest::newRow("1920") << 1920;
    }
    void bubbleWidths() {
        QFETCH(int, windowWidth);
        const QString reply = u"Fine, thank you for asking! I am doing well today."_qs;
        groq_->route(kChatPath, chatReply(reply.toUtf8()));
        auto chat = openChat();
        // The root's width sets the list width that the bubble share is taken of.
        chat->root.resize(windowWidth, 800);
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"Hello there, how are you today?"_qs));
        ChatBubble* welcome = chat->screen->bubbles().at(0);
        ChatBubble* question = chat->screen->bubbles().at(1);
        ChatBubble* answer = chat->screen->bubbles().at(2);
        // The text font comes later than the first layout (from the font service, its cache or
        // the theme) and is wider than the fallback.
        chat->root.setStyleSheet(chat->root.styleSheet() +
                                 u" QWidget { font-size: 17px; letter-spacing: 1px; }"_qs);
        // Lays out again after the font change, so widths are measured with the wider text.
        chat->layOutChat();
        // Under twice the line spacing means one line; wider than 150 px shows the question was
        // not squeezed.
        const int lineSpacing = question->plainText()->fontMetrics().lineSpacing();
        QVERIFY(question->plainText()->width() > 150);
        QVERIFY(question->plainText()->height() < 2 * lineSpacing);
        MarkdownPart* line = answer->markdown()->parts().first();
        QVERIFY2(line->height() < 2 * lineSpacing,
                 qPrintable(u"%1 high, %2 wide"_qs.arg(line->height()).arg(line->width())));
        // The first Markdown part is at least as wide as the reply's advance in its own font, so
        // the reply did not wrap.
        QVERIFY(line->width() >= line->fontMetrics().horizontalAdvance(reply));
        // The welcome's heading, its widest line, on one line.
        QTextDocument* greeting = welcome->markdown()->parts().first()->document();
        // The first block of the welcome's first part is its heading; one layout line means it did
        // not wrap.
        QCOMPARE(greeting->begin().layout()->lineCount(), 1);

        // Two hundred repeats make 2200 characters, wider than the list at any of the three window
        // sizes.
        QVERIFY(chat->send(QString(u"many words "_qs).repeated(200)));
        ChatBubble* longOne = chat->screen->bubbles().at(3);
        chat->layOutChat();
        const int list = chat->screen->messageList()->viewport()->width();
        // With the 85 % share, a 1260 px viewport gives 1071, so the card must be 1070 or 1071
        // wide; the 2 px band absorbs rounding.
        const int widest = int(list * AiAgentScreen::maxBubbleShare);
        QVERIFY2(longOne->card()->width() > widest - 2 && longOne->card()->width() <= widest,
                 qPrintable(u"%1 of %2"_qs.arg(longOne->card()->width()).arg(list)));

        const QList<QLabel*> labels = chat->screen->findChildren<QLabel*>();
        const auto model = std::find_if(labels.begin(), labels.end(),
                                        [](QLabel* l) { return l->text() == u"Model:"_qs; });
        QVERIFY(model != labels.end());
        // The icon is taken to be the QLabel just before "Model:" in findChildren order, and at
        // least 4 px must lie between them.
        QLabel* icon = labels.at(int(model - labels.begin()) - 1);
        QVERIFY2((*model)->x() - (icon->x() + icon->width()) >= 4,
                 qPrintable(u"%1 after %2"_qs.arg((*model)->x()).arg(icon->x() + icon->width())));
    }

    // "Clear Chat?": Cancel keeps everything, Clear empties store and screen; reopening greets
    // anew.
    void clearChat() {
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"one"_qs));
        // The first pass cancels and the second confirms; both open the same dialog, so its title
        // and text are checked twice.
        for (bool confirm : {false, true}) {
            chat->screen->clearButton()->click();
            QVERIFY(waitUntil([&] { return chat->topRoute() != nullptr; }));
            auto* dialog = chat->topRoute()->findChild<AlertDialog*>();
            QVERIFY(dialog);
            QCOMPARE(dialog->titleLabel()->text(), u"Clear Chat?"_qs);
            QCOMPARE(dialog->textLabel()->text(), u"This will delete all chat history."_qs);
            const QString label = confirm ? u"Clear"_qs : u"Cancel"_qs;
            // Clicks the action whose text matches; either choice closes the dialog, as the
            // following wait shows.
            for (QPushButton* action : dialog->actions())
                if (action->text() == label) action->click();
            QVERIFY(waitUntil([&] { return chat->topRoute() == nullptr; }));
            if (!confirm) {
                QCOMPARE(chat->screen->messages().size(), 3);
                QCOMPARE(storedRows().size(), 2);
            }
        }
        // Clearing is asynchronous, so the test waits until the list holds only the kCleared
        // notice, which is not stored.
        QVERIFY(waitUntil([&] { return chat->screen->messages().size() == 1; }));
        QCOMPARE(chat->screen->messages()[0].content, AiAgentScreen::kCleared);
        QCOMPARE(storedRows().size(), 0);
        // With the store empty, reopening greets with kWelcome, not kCleared.
        chat.reset();
        auto again = openChat();
        QCOMPARE(again->screen->messages()[0].content, AiAgentScreen::kWelcome);
    }

    // The history sheet lists the conversation; deleting a message sent in this opening removes
    // its stored row too, so it stays gone after reopening.
    void historySheetDeletesStoredRow() {
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"keep me"_qs));
        QVERIFY(chat->send(u"delete me"_qs));
        // Two exchanges give four rows.
        QCOMPARE(storedRows().size(), 4);
        // The test waits for "delete me" to get its stored id before deleting it.
        QVERIFY(waitUntil([&] { return chat->screen->messages()[3].id.has_value(); }));

        chat->screen->historyButton()->click();
        QVERIFY(waitUntil([&] { return chat->topRoute() != nullptr; }));
        HistorySheet* sheet = chat->topRoute()->findChild<HistorySheet*>();
        QVERIFY(sheet);
        // Five: the unstored welcome plus four sent messages, all dated today.
        QCOMPARE(sheet->countLabel()->text(), u"5 messages"_qs);
        QCOMPARE(sheet->groupKeys(), QStringList{u"Today"_qs});
        QCOMPARE(sheet->tiles().size(), 5);
        // Tile 3 is "delete me", after the welcome, "keep me" and its answer.
        auto* remove = sheet->tiles()[3]->findChild<QToolButton*>(u"deleteMessage"_qs);
        QCOMPARE(remove->toolTip(), u"Delete message"_qs);
        remove->click();
        // Deleting closes the sheet and removes one screen message and one stored row.
        QVERIFY(waitUntil([&] { return chat->topRoute() == nullptr; }));
        QCOMPARE(chat->screen->messages().size(), 4);
        QCOMPARE(storedRows().size(), 3);

        // The welcome message goes from the screen only.
        chat->screen->historyButton()->click();
        QVERIFY(waitUntil([&] { return chat->topRoute() != nullptr; }));
        sheet = chat->topRoute()->findChild<HistorySheet*>();
        // Tile 0 is the welcome: the list shrinks, but storedRows stays at 3.
        sheet->tiles()[0]->findChild<QToolButton*>(u"deleteMessage"_qs)->click();
        QVERIFY(waitUntil([&] { return chat->topRoute() == nullptr; }));
        QCOMPARE(chat->screen->messages().size(), 3);
        QCOMPARE(storedRows().size(), 3);

        chat.reset();
        auto again = openChat();
        QStringList contents;
        for (const ChatMessage& m : again->screen->messages()) contents << m.content;
        // "delete me" is gone but its answer remains, so two "groq answer" rows follow "keep me";
        // no welcome shows because stored rows exist.
        QCOMPARE(contents, (QStringList{u"keep me"_qs, u"groq answer"_qs, u"groq answer"_qs}));
    }

    // After Clear, the only message is the kCleared notice; the sheet still counts it, with the
    // same plural label for one.
    void emptyHistorySheet() {
        auto chat = openChat();
        chat->screen->clearButton()->click();
        QVERIFY(waitUntil([&] { return chat->topRoute() != nullptr; }));
        for (QPushButton* action : chat->topRoute()->findChild<AlertDialog*>()->actions())
            if (action->text() == u"Clear") action->click();
        QVERIFY(
            waitUntil([&] { return chat->screen->messages().size() == 1 && !chat->topRoute(); }));
        chat->screen->historyButton()->click();
        QVERIFY(waitUntil([&] { return chat->topRoute() != nullptr; }));
        HistorySheet* sheet = chat->topRoute()->findChild<HistorySheet*>();
        QCOMPARE(sheet->countLabel()->text(), u"1 messages"_qs);
        // Tapping a tile closes the sheet and scrolls the chat.
        QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton, {}, QPoint(40, 10));
        QVERIFY(waitUntil([&] { return chat->topRoute() == nullptr; }));
    }

    // Keys relative to a fixed now: the same day gives Today, the calendar day before gives
    // Yesterday even at 23:59, within the week a weekday name, and older stamps a day/month/year
    // date without zero padding.
    void dateKeys_data() {
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<QString>("key");
        const QDateTime now(QDate(2025, 3, 8), QTime(10, 30));  // a Saturday
        QTest::newRow("this morning") << QDateTime(QDate(2025, 3, 8), QTime(0, 5)) << u"Today"_qs;
        QTest::newRow("23:59 the day before")
            << QDateTime(QDate(2025, 3, 7), QTime(23, 59)) << u"Yesterday"_qs;
        // Five days before Saturday 8 March is Monday 3 March.
        QTest::newRow("five days old") << now.addDays(-5) << u"Monday"_qs;
        // 28 February is eight days before, past the weekday range, so it gets a date.
        QTest::newRow("eight days old")
            << QDateTime(QDate(2025, 2, 28), QTime(12, 0)) << u"28/2/2025"_qs;
        QTest::newRow("no leading zeros")
            << QDateTime(QDate(2025, 1, 5), QTime(9, 0)) << u"5/1/2025"_qs;
    }
    void dateKeys() {
        QFETCH(QDateTime, stamp);
        QFETCH(QString, key);
        // _formatDateKey takes now as an argument, so these rows need no Clock setting.
        QCOMPARE(HistorySheet::_formatDateKey(stamp, QDateTime(QDate(2025, 3, 8), QTime(10, 30))),
                 key);
    }

    void times() {
        // Times are 24-hour with hours and minutes zero-padded.
        QCOMPARE(HistorySheet::_formatTime(QDateTime(QDate(2025, 1, 1), QTime(7, 5))), u"07:05"_qs);
        QCOMPARE(HistorySheet::_formatTime(QDateTime(QDate(2025, 1, 1), QTime(23, 59))),
                 u"23:59"_qs);
        // preview trims the text and turns each newline into a space, keeping the heading mark: "#
        // Title", two spaces from the blank line, then "line two".
        QCOMPARE(HistorySheet::preview(u"  # Title\n\nline two \n"_qs), u"# Title  line two"_qs);
    }

    // Assistant answers are Markdown; only web links open, in a new tab.
    void markdownAnswerAndLinks() {
        // The Markdown holds one web link and one file link; only the web link may open a tab.
        groq_->route(kChatPath, chatReply("## Head\\n\\n- **bold** [site](https://example.test/) "
                                          "[local](file:///etc/passwd)"));
        auto chat = openChat();
        chat->choose(AiModelType::groq);
        QVERIFY(chat->send(u"links"_qs));
        MarkdownView* view = chat->screen->bubbles().last()->markdown();
        QVERIFY(view);
        // Text in the first part can be selected with the mouse.
        QVERIFY(view->parts().first()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(MarkdownView::isOpenableLink(QUrl(u"https://example.test/"_qs)));
        QVERIFY(!MarkdownView::isOpenableLink(QUrl(u"file:///etc/passwd"_qs)));
        QVERIFY(!MarkdownView::isOpenableLink(QUrl(u"javascript:alert(1)"_qs)));
        // The tab count is taken first: the file link leaves it unchanged, and the web link adds
        // one tab that becomes current.
        const int tabs = scope_->browser()->tabs().size();
        // Emitting linkActivated directly stands for a click on the link.
        emit view->linkActivated(u"file:///etc/passwd"_qs);
        QCOMPARE(scope_->browser()->tabs().size(), tabs);
        emit view->linkActivated(u"https://example.test/"_qs);
        QCOMPARE(scope_->browser()->tabs().size(), tabs + 1);
        QCOMPARE(scope_->browser()->currentTab()->url, u"https://example.test/"_qs);
    }

    // A guest sees the sign-in prompt; its button leads to "/auth".
    void guestSeesSignInPrompt() {
        // Skips when a user is signed in, as the prompt is meant for guests.
        if (AuthService::instance().currentUser()) QSKIP("a user is signed in");
        auto chat = openChat();
        QVERIFY(chat->screen->isSignInPromptShown());
        QVERIFY(chat->screen->signInPrompt()->isVisible());
        QStringList texts;
        for (QLabel* label : chat->screen->signInPrompt()->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(u"Sign in to use ZODA AI"_qs));
        QVERIFY(texts.contains(u"ZODA AI is available for registered users."_qs));
        QVERIFY(texts.contains(u"🔐"_qs));
        QTest::mouseClick(chat->screen->signInButton(), Qt::LeftButton);
        // The sign-in button pushes the /auth route on the screen's navigator.
        QCOMPARE(chat->navigator->currentRouteName(), u"/auth"_qs);
    }
};

// Entry point that runs every slot of this class.
ZODA_TEST_MAIN(AiAgentScreenTest)
#include "tst_ai_agent_screen.moc"
