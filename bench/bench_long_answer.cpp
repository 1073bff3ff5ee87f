// A long AI answer in the chat as a user meets it: signed in (the Firebase emulators), in a
// real window on a private X display with openbox, over 40 stored messages, the answer served
// by a local stand-in of the chat service. From the moment the answer's bubble is made it
// counts until the answer's first screen is painted and until its end, scrolled to as soon as
// it is there, is painted; meanwhile it types into the chat field every 16 ms and reports how
// long a key press waited at most and at the median, and the longest UI-thread block.
//   bench_long_answer [repetitions]   (3 by default); each figure is the median with min-max.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/clock.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/chat_bubble.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/widgets/markdown_view.h"
#include "bench/bench_private_display.h"
#include "tests/support/await.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/key_probe.h"
#include "tests/support/local_http_server.h"
#include "tests/support/paint_watch.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_chat.h"
#include "tests/support/stall_watch.h"
#include "tests/support/stored_chat.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::PaintWatch;
using test::waitUntil;

namespace {

const QByteArray kChatPath = "/openai/v1/chat/completions";

// Markdown as an assistant writes it, about size bytes, escaped for a JSON string.
QByteArray answerOf(qsizetype size) {
    QByteArray text;
    for (int i = 0; text.size() < size; ++i) {
        text += "## Part " + QByteArray::number(i) +
                "\\n\\nSome **bold** words, `code`, a [link](https://example.test/" +
                QByteArray::number(i) + ") and more words about foxes and their dens.\\n\\n";
        if (i % 20 == 0)
            text += "```\\nlet x = " + QByteArray::number(i) + "; // a line of code\\n```\\n\\n";
    }
    return text;
}

struct Figures {
    double firstScreenMs = -1;
    double endDrawnMs = -1;
    double longestBlockMs = 0;
    double longestKeyMs = 0;
    double medianKeyMs = 0;
};

Figures runOnce(test::LocalHttpServer& service, qsizetype size) {
    Figures figures;
    test::ScopedBrowser scope;
    test::await(scope.browser()->initialize());
    QTemporaryDir dir;
    DatabaseService database(dir.filePath(QStringLiteral("zoda_browser.db")));
    const QString userId = AuthService::instance().currentUserIdOrAnonymous();
    for (int i = 0; i < 40; ++i) {
        Clock::setNow(QDateTime::currentDateTime().addSecs(i - 40));
        test::await(database.saveAiMessage(test::storedChatMessage(i), std::nullopt, false,
                                           i % 2 == 0, userId));
    }
    Clock::reset();
    service.route(kChatPath, HttpResponse::text(R"({"choices":[{"message":{"content":")" +
                                                    answerOf(size) + R"("}}]})",
                                                "application/json"));
    {
        test::ShownChat chat(&database);
        chat.root.resize(1280, 800);
        waitUntil(
            [&] { return chat.root.windowHandle() && chat.root.windowHandle()->isExposed(); });
        chat.waitLoaded();
        AiAgentScreen& screen = *chat.screen;
        chat.choose(AiModelType::groq);
        // Everything stored is built and placed before the answer is asked for.
        waitUntil([&] { return !screen.bubbles().contains(nullptr); }, 60000);

        QElapsedTimer clock;
        ChatBubble* answer = nullptr;
        PaintWatch first;
        QObject context;
        QObject::connect(&screen, &AiAgentScreen::messagesChanged, &context, [&] {
            if (answer || screen.bubbles().isEmpty()) return;
            ChatBubble* newest = screen.bubbles().last();
            if (!newest || !newest->markdown() ||
                screen.messages().last().content.size() < size / 2)
                return;
            answer = newest;
            clock.start();
            answer->markdown()->parts().first()->viewport()->installEventFilter(&first);
        });
        QLineEdit* field = screen.inputField();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("a long one"));
        test::StallWatch stalls;
        QTest::keyClick(field, Qt::Key_Return);
        // What the user types next, while the answer comes and is laid out.
        test::KeyProbe keys(field);
        if (!waitUntil([&] { return answer != nullptr; }, 30000)) {
            std::fprintf(stderr, "no answer came\n");
            return figures;
        }
        waitUntil([&] { return first.painted; }, 60000);
        figures.firstScreenMs = clock.nsecsElapsed() / 1e6;
        // The user goes to the end as soon as there is one.
        waitUntil([&] { return answer->markdown()->isRendered(); }, 120000, 1);
        PaintWatch last;
        QWidget* end = answer->markdown()->parts().last()->viewport();
        end->installEventFilter(&last);
        QScrollArea* list = screen.messageList();
        QScrollBar* bar = list->verticalScrollBar();
        waitUntil(
            [&] {
                if (!last.painted) bar->setValue(bar->maximum());
                const QRect shown(end->mapTo(list->viewport(), QPoint()), end->size());
                return last.painted && shown.bottom() <= list->viewport()->height() + 1 &&
                       shown.bottom() >= 0;
            },
            120000, 1);
        figures.endDrawnMs = clock.nsecsElapsed() / 1e6;
        figures.longestBlockMs = stalls.longestMs();
        figures.longestKeyMs = keys.longestMs();
        figures.medianKeyMs = keys.medianMs();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    test::OpenboxDisplay display;
    if (!bench::startPrivateDisplay(display)) return 1;
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        test::FirebaseEmulators& emulators = test::FirebaseEmulators::shared();
        if (!emulators.ready()) {
            std::fprintf(stderr, "%s\n", qPrintable(emulators.error()));
            return 1;
        }
        test::signInNewUser();
        test::LocalHttpServer service;
        if (!service.listen()) return 1;
        qputenv("ZODA_GROQ_BASE_URL", service.origin().toUtf8());
        qputenv("ZODA_GROQ_API_KEY", "gsk_" + QByteArray(52, 'k'));
        for (const qsizetype size : {qsizetype(20 * 1024), qsizetype(1024 * 1024)}) {
            std::map<std::string, std::vector<double>> values;
            for (int i = 0; i < repetitions; ++i) {
                const Figures f = runOnce(service, size);
                if (f.endDrawnMs < 0) result = 1;
                values["first screen painted, ms"].push_back(f.firstScreenMs);
                values["end scrolled to and painted, ms"].push_back(f.endDrawnMs);
                values["longest UI-thread block, ms"].push_back(f.longestBlockMs);
                values["longest key press wait, ms"].push_back(f.longestKeyMs);
                values["median key press wait, ms"].push_back(f.medianKeyMs);
            }
            std::printf("answer of %lld KB in the signed-in chat, 1280x800, %d runs:\n",
                        static_cast<long long>(size / 1024), repetitions);
            for (const char* name : {"first screen painted, ms", "end scrolled to and painted, ms",
                                     "longest UI-thread block, ms", "longest key press wait, ms",
                                     "median key press wait, ms"})
                bench::printMedian(name, values[name]);
        }
        std::printf(
            "(before this change, 1 MB: first screen 117 ms, end 3.2 s, a key press waiting 179 "
            "ms; goal: first screen 300 ms or less, end 2 s or less, no key press waiting over "
            "100 ms)\n");
        emulators.stop();
    }
    display.stop();
    return result;
}
