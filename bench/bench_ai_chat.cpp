// Times the AI chat screen: opening it over 500 stored messages until the first frame that
// shows the list, and rendering one 20-KB Markdown answer in a bubble (parse, layout, paint).
// The chat page shows only to a signed-in user; without one the frame of the chat page is
// rendered from the same widgets (QWidget::grab), which is what a shown window would paint.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "app/models/chat_message.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/chat_bubble.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"

using namespace zoda;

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
        text += QStringLiteral("The page explains **how foxes live** in cities and _why_ they thrive; "
                               "see [the source](https://example.test/%1) for details.\n\n").arg(section);
        for (int i = 1; i <= 5; ++i)
            text += QStringLiteral("- Point %1: a **bold** claim with `inline code` and more words\n").arg(i);
        text += QStringLiteral("\n> A quoted remark from the article, kept short.\n\n"
                               "```\nlet x = %1;\nconsole.log(x * 2);\n```\n\n").arg(section);
    }
    return text;
}

QString storedContent(int i) {
    if (i % 2 == 0) return QStringLiteral("Question %1: what does this page say about foxes?").arg(i);
    return QStringLiteral("## Answer %1\n\nFoxes are **small omnivores**.\n\n- They live in dens\n"
                          "- They eat berries and mice\n- They are active at night\n").arg(i);
}

// Runs the loop until the widget has been painted once more.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void waitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(0);
    if (!done()) loop.exec();
}

double openOnce(DatabaseService& database) {
    QWidget root;
    OverlayHost::markAsOverlayHost(&root);
    auto* layout = new QVBoxLayout(&root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator(&root);
    layout->addWidget(navigator);
    Navigator::setRoot(navigator);
    navigator->push(new QWidget());
    root.resize(1280, 800);
    root.show();
    waitFor([&] { return root.windowHandle() && root.windowHandle()->isExposed(); });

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
    Navigator::setRoot(nullptr);
    return ms;
}

double renderOnce(const QString& markdown) {
    QElapsedTimer timer;
    timer.start();
    ChatBubble bubble(ChatMessage(markdown, false));
    bubble.setMaxBubbleWidth(1088);
    bubble.resize(1280, bubble.heightForWidth(1280) > 0 ? bubble.heightForWidth(1280) : 800);
    bubble.adjustSize();
    const QPixmap frame = bubble.grab();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (frame.isNull()) std::fprintf(stderr, "nothing rendered\n");
    return ms;
}

void report(const char* what, QList<double> runs) {
    const double first = runs.first();
    std::sort(runs.begin(), runs.end());
    std::printf("%s: first %.1f ms, median %.1f ms over %d runs\n", what, first,
                runs[runs.size() / 2], int(runs.size()));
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
        QCoro::waitFor(database.saveAiMessage(storedContent(i), std::nullopt, false, i % 2 == 0, userId));
    }

    QList<double> opens;
    for (int i = 0; i < kRepeats; ++i) opens << openOnce(database);
    report("open chat screen with 500 stored messages, to the first frame with the list", opens);

    const QString markdown = twentyKilobyteAnswer();
    QList<double> renders;
    for (int i = 0; i < kRepeats; ++i) renders << renderOnce(markdown);
    std::printf("markdown answer: %lld bytes\n", static_cast<long long>(markdown.toUtf8().size()));
    report("render one 20-KB Markdown answer (parse, layout, paint)", renders);
    return 0;
}
