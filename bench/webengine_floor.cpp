// The floor of the browser benchmark: a bare Qt WebEngine program with no application around
// it. It loads one page into each of N views of a stacked widget, switches between them and
// reports the same figures as the browser's run: process start to the first page loaded, the
// tab switch time and the PSS of its process tree.
//   webengine_floor N BASE_URL   (pages BASE_URL/page0 .. page<N-1>)
// With --input it is the floor of bench_main_road instead: an address field and a tab bar above
// one warm view (about:blank loaded, then "READY" on standard output). The first Return loads
// the address typed into that view, each later one into a new view in a tab of its own (a new
// view on a warm engine); the tabs' places are printed as "TABRECT i x y w h".
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <cstdio>

#include "bench_process_tree.h"

namespace {

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int runInput(QApplication& app) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("webengine floor"));
    window.resize(1280, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(&window);
    auto* tabs = new QTabBar(&window);
    tabs->setExpanding(false);
    auto* stack = new QStackedWidget(&window);
    layout->addWidget(field);
    layout->addWidget(tabs);
    layout->addWidget(stack, 1);
    QObject::connect(tabs, &QTabBar::currentChanged, stack, &QStackedWidget::setCurrentIndex);
    auto addView = [&]() {
        auto* view = new QWebEngineView(stack);
        stack->addWidget(view);
        tabs->addTab(QStringLiteral("tab %1").arg(tabs->count() + 1));
        return view;
    };
    // Where each tab is, in window coordinates, for the benchmark's clicks.
    auto printTabs = [&] {
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            const QPoint at = tabs->mapTo(&window, r.topLeft());
            std::printf("TABRECT %d %d %d %d %d\n", i, at.x(), at.y(), r.width(), r.height());
        }
        std::fflush(stdout);
    };
    QWebEngineView* first = addView();
    bool ready = false;
    QObject::connect(first, &QWebEngineView::loadFinished, &app, [&ready](bool) {
        if (ready) return;
        ready = true;
        std::printf("READY\n");
        std::fflush(stdout);
    });
    // The first address goes into the warm view; every later one into a new view of its own
    // tab, on the warm engine.
    bool firstUsed = false;
    QObject::connect(field, &QLineEdit::returnPressed, &app, [&] {
        const QUrl url = QUrl::fromUserInput(field->text());
        field->clear();
        QWebEngineView* view = firstUsed ? addView() : first;
        firstUsed = true;
        tabs->setCurrentIndex(stack->indexOf(view));
        view->load(url);
        QTimer::singleShot(0, &app, printTabs);
    });
    window.show();
    first->load(QUrl(QStringLiteral("about:blank")));
    return app.exec();
}

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--input") return runInput(app);
    const int n = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1;
    const QString base = argc > 2 ? QString::fromLatin1(argv[2]) : QString();

    QStackedWidget stack;
    stack.resize(1280, 720);
    stack.show();
    QList<QWebEngineView*> views;
    int loaded = 0;
    double firstLoadedMs = 0;
    double loadStartMs = 0;
    for (int i = 0; i < n; ++i) {
        auto* view = new QWebEngineView(&stack);
        stack.addWidget(view);
        views << view;
        QObject::connect(view, &QWebEngineView::loadFinished, &app, [&, i](bool) {
            if (i == 0 && firstLoadedMs == 0) firstLoadedMs = zoda::bench::msSinceProcessStart();
            ++loaded;
        });
    }
    loadStartMs = zoda::bench::msSinceProcessStart();
    views[0]->load(QUrl(base + QStringLiteral("/page0")));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (loaded >= 1) loop.quit();
    });
    poll.start(1);
    loop.exec();
    for (int i = 1; i < n; ++i) views[i]->load(QUrl(base + QStringLiteral("/page%1").arg(i)));
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (loaded >= n) loop.quit();
    });
    if (loaded < n) loop.exec();

    double switchTotal = 0;
    double switchMax = 0;
    int switches = 0;
    if (n > 1) {
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < n; ++i) {
                QElapsedTimer timer;
                timer.start();
                stack.setCurrentIndex(i);
                QCoreApplication::processEvents();
                const double ms = timer.nsecsElapsed() / 1e6;
                switchTotal += ms;
                switchMax = std::max(switchMax, ms);
                ++switches;
            }
        }
    }
    // The renderers settle before their memory is read.
    waitMs(1500);
    int processes = 0;
    const qint64 pss = zoda::bench::treePssKb(QCoreApplication::applicationPid(), &processes);
    std::printf("start_to_loaded_ms %.1f\n", firstLoadedMs);
    std::printf("load_to_loaded_ms %.1f\n", firstLoadedMs - loadStartMs);
    if (switches > 0) {
        std::printf("switch_mean_ms %.2f\n", switchTotal / switches);
        std::printf("switch_max_ms %.2f\n", switchMax);
    }
    std::printf("pss_kb %lld\n", static_cast<long long>(pss));
    std::printf("processes %d\n", processes);
    return 0;
}
