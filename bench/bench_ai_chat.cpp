// Times the AI chat screen: opening it over 500 stored messages until the first frame that
// shows the list; a 20-KB Markdown answer in a shown bubble from its arrival until all of it is
// painted; a 1-MB answer the same way: until its first screen is painted and until its end is
// scrolled to and painted, with the longest time the UI thread was blocked meanwhile (measured
// by a timer that should fire every few milliseconds) and the longest wait of a key press
// typed into a field beside it; the chat history
// sheet over the 500 messages, from the tap until its first frame and until every tile is
// built, with the longest UI-thread block meanwhile.
// The chat page shows only to a signed-in user; without one the frame of the chat page is
// rendered from the same widgets (QWidget::grab), which is what a shown window would paint.
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/models/chat_message.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/chat_bubble.h"
#include "app/screens/chat_history_sheet.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/widgets/markdown_view.h"
#include "tests/support/key_probe.h"
#include "tests/support/paint_watch.h"
#include "tests/support/root_navigator.h"
#include "tests/support/stall_watch.h"
#include "tests/support/stored_chat.h"

using namespace zoda;
using test::PaintWatch;
using test::StallWatch;

namespace {

constexpr int kStored = 500;
constexpr int kRepeats = 5;

// About 20 KB of the Markdown an assistant writes: headings, lists, emphasis, code, links.
QString twentyKilobyteAnswer() {
    QString text;
    int section = 0;
    while (text.toUtf8().size() < 20 * 1024) {
        ++section;
        text += QStringLiteral("## Section %1: what the page says\n\n").arg(section);
        text += QStringLiteral(
                    "The page explains **how foxes live** in cities and _why_ they thrive; "
                    "see [the source](https://example.test/%1) for details.\n\n")
                    .arg(section);
        for (int i = 1; i <= 5; ++i)
            text +=
                QStringLiteral("- Point %1: a **bold** claim with `inline code` and more words\n")
                    .arg(i);
        text += QStringLiteral(
                    "\n> A quoted remark from the article, kept short.\n\n"
                    "```\nlet x = %1;\nconsole.log(x * 2);\n```\n\n")
                    .arg(section);
    }
    return text;
}

void waitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(0);
    if (!done()) loop.exec();
}

// A shown window with the root navigator, as the application's, a first screen under the chat.
struct ShownRoot {
    QWidget root;
    Navigator* navigator = nullptr;
    ShownRoot() {
        navigator = test::mountRootNavigator(root);
        navigator->push(new QWidget());
        root.resize(1280, 800);
        root.show();
        waitFor([&] { return root.windowHandle() && root.windowHandle()->isExposed(); });
    }
    ~ShownRoot() { Navigator::setRoot(nullptr); }
};

double openOnce(DatabaseService& database) {
    ShownRoot shown;
    Navigator* navigator = shown.navigator;
    QElapsedTimer timer;
    timer.start();
    auto* screen = new AiAgentScreen(nullptr, &database);
    navigator->push(screen);
    waitFor([&] { return !screen->isLoadingHistory(); });
    if (AuthService::instance().currentUser()) {
        PaintWatch watch;
        screen->messageList()->viewport()->installEventFilter(&watch);
        waitFor([&] { return watch.painted; });
    } else {
        QWidget* page = screen->findChild<QWidget*>(QStringLiteral("aiChat"));
        page->resize(screen->size());
        const QPixmap frame = page->grab();
        if (frame.isNull()) std::fprintf(stderr, "nothing rendered\n");
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    if (screen->messages().size() != kStored)
        std::fprintf(stderr, "expected %d messages, saw %lld\n", kStored,
                     static_cast<long long>(screen->messages().size()));
    return ms;
}

struct Rendered {
    double firstScreenMs = 0;
    double endDrawnMs = 0;
    double longestBlockMs = 0;
    double longestKeyMs = 0;
};

// A bubble in a shown window, as the chat's list holds it, beside a field typed into: from its
// making until its first screen is painted, and until its end is scrolled to and painted.
Rendered renderOnce(const QString& markdown) {
    QWidget window;
    auto* page = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    page->addWidget(field);
    auto* area = new QScrollArea(&window);
    page->addWidget(area, 1);
    area->setWidgetResizable(true);
    auto* list = new QWidget();
    auto* column = new QVBoxLayout(list);
    column->addStretch(1);
    area->setWidget(list);
    window.resize(1280, 800);
    window.show();
    waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    field->setFocus();

    Rendered r;
    StallWatch stalls;
    test::KeyProbe keys(field);
    QElapsedTimer timer;
    timer.start();
    auto* bubble = new ChatBubble(ChatMessage(markdown, false), list);
    bubble->setMaxBubbleWidth(1088);
    column->addWidget(bubble);
    PaintWatch first;
    bubble->markdown()->parts().first()->viewport()->installEventFilter(&first);
    waitFor([&] { return first.painted; });
    r.firstScreenMs = timer.nsecsElapsed() / 1e6;
    // The user goes to the end as soon as there is one.
    waitFor([&] { return bubble->markdown()->isRendered(); });
    PaintWatch last;
    QWidget* end = bubble->markdown()->parts().last()->viewport();
    end->installEventFilter(&last);
    QScrollBar* bar = area->verticalScrollBar();
    waitFor([&] {
        bar->setValue(bar->maximum());
        const QRect shown = QRect(end->mapTo(area->viewport(), QPoint()), end->size());
        return last.painted && shown.bottom() <= area->viewport()->height() + 1;
    });
    r.endDrawnMs = timer.nsecsElapsed() / 1e6;
    r.longestBlockMs = stalls.longestMs();
    r.longestKeyMs = keys.longestMs();
    return r;
}

struct SheetOpened {
    double firstFrameMs = 0;
    double filledMs = 0;
    double longestBlockMs = 0;
};

SheetOpened openHistoryOnce(DatabaseService& database) {
    ShownRoot shown;
    auto* screen = new AiAgentScreen(nullptr, &database);
    shown.navigator->push(screen);
    waitFor([&] { return !screen->isLoadingHistory(); });
    // Every bubble built first, so only the sheet is measured.
    waitFor([&] { return !screen->bubbles().contains(nullptr); });

    StallWatch stalls;
    // A block that starts with the tap counts from a tick before it.
    waitFor([&] { return stalls.ticked(); });
    QElapsedTimer timer;
    timer.start();
    screen->historyButton()->click();
    HistorySheet* sheet = nullptr;
    waitFor([&] { return (sheet = shown.root.findChild<HistorySheet*>()) != nullptr; });
    PaintWatch watch;
    sheet->installEventFilter(&watch);
    for (QWidget* child : sheet->findChildren<QWidget*>()) child->installEventFilter(&watch);
    waitFor([&] { return watch.painted; });
    SheetOpened opened;
    opened.firstFrameMs = timer.nsecsElapsed() / 1e6;
    const qsizetype expected = screen->messages().size();
    waitFor([&] { return sheet->tiles().size() == expected; });
    opened.filledMs = timer.nsecsElapsed() / 1e6;
    opened.longestBlockMs = stalls.longestMs();
    return opened;
}

void report(const char* what, QList<double> runs) {
    const double first = runs.first();
    std::sort(runs.begin(), runs.end());
    std::printf("%s: first %.1f ms, median %.1f ms, range %.1f-%.1f ms over %d runs\n", what, first,
                runs[runs.size() / 2], runs.first(), runs.last(), int(runs.size()));
}

QString megabyteAnswer() {
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        text += QStringLiteral(
                    "## Part %1\n\nSome **bold** words, `code`, a [link](https://example.test/%1)"
                    " and more words about foxes and their dens.\n\n")
                    .arg(i);
        if (i % 20 == 0)
            text += QStringLiteral("```\nlet x = %1; // a line of code\n```\n\n").arg(i);
    }
    return text;
}

void renderReport(const char* what, const QString& markdown, int repeats) {
    QList<double> firsts, ends, blocks, keys;
    for (int i = 0; i < repeats; ++i) {
        const Rendered r = renderOnce(markdown);
        firsts << r.firstScreenMs;
        ends << r.endDrawnMs;
        blocks << r.longestBlockMs;
        keys << r.longestKeyMs;
    }
    std::printf("%s: %lld bytes\n", what, static_cast<long long>(markdown.toUtf8().size()));
    report(QByteArray(what).append(", arrival to its first screen painted").constData(), firsts);
    report(QByteArray(what).append(", arrival to its end scrolled to and painted").constData(),
           ends);
    report(QByteArray(what).append(", longest UI-thread block").constData(), blocks);
    report(QByteArray(what).append(", longest wait of a key press").constData(), keys);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toUtf8());
    QApplication app(argc, argv);

    DatabaseService database(home.filePath(QStringLiteral("zoda_browser.db")));
    const QString userId = AuthService::instance().currentUserIdOrAnonymous();
    for (int i = 0; i < kStored; ++i) {
        QCoro::waitFor(database.saveAiMessage(test::storedChatMessage(i), std::nullopt, false,
                                              i % 2 == 0, userId));
    }

    // "answers": the answers alone.
    if (argc < 2 || QByteArray(argv[1]) != "answers") {
        QList<double> opens;
        for (int i = 0; i < kRepeats; ++i) opens << openOnce(database);
        report("open chat screen with 500 stored messages, to the first frame with the list",
               opens);
        std::printf("(before this change: 752 ms median; goal 200 ms or less)\n");
        std::fflush(stdout);

        QList<double> sheetFrames, sheetFilled, sheetBlocks;
        for (int i = 0; i < kRepeats; ++i) {
            const SheetOpened opened = openHistoryOnce(database);
            sheetFrames << opened.firstFrameMs;
            sheetFilled << opened.filledMs;
            sheetBlocks << opened.longestBlockMs;
        }
        report("history sheet over 500 messages, tap to first frame", sheetFrames);
        report("history sheet over 500 messages, tap to every tile built", sheetFilled);
        report("history sheet over 500 messages, longest UI-thread block", sheetBlocks);
        std::printf(
            "(before this change: first frame 1.3-1.4 s median, every tile with it, a block of "
            "1.2-1.3 s; goal: first frame 100 ms or less, no block over 50 ms)\n");
        std::fflush(stdout);
    }

    renderReport("20-KB Markdown answer", twentyKilobyteAnswer(), kRepeats);
    std::printf("(goal: 150 ms or less to its end)\n");
    renderReport("1-MB Markdown answer", megabyteAnswer(), 3);
    std::printf(
        "(before this change: first screen 115-138 ms, end 2.6-2.9 s, blocks of 56-79 ms; goal: "
        "first screen 300 ms or less, end 2 s or less, no block or key press over 100 ms)\n");
    return 0;
}
