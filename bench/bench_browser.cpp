// The browser's main road, measured on the whole application (host, engine, plugins and
// data/app.so) against pages served from 127.0.0.1, each figure beside the same figure of a
// bare one-view Qt WebEngine program (webengine_floor):
//   - process start to the first page loaded, the address submitted as the URL bar does;
//   - the time to switch tabs with 10 kept-alive tabs;
//   - the PSS of the whole process tree with 1 and with 10 tabs.
// Every run is a fresh process with its own home folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/platform/app_scope.h"
#include "app/providers/browser_provider.h"
#include "app/screens/browser_screen.h"
#include "app/screens/splash_screen.h"
#include "app/widgets/url_bar.h"
#include "bench/bench_fresh_home.h"
#include "bench/bench_process_tree.h"
#include "host/zedud_window.h"
#include "tests/support/local_http_server.h"

namespace {

using Figures = QMap<QString, double>;

// This is the tab count of the second measurement. The per-extra-tab row divides by kManyTabs - 1,
// so this value must stay above 1.
constexpr int kManyTabs = 10;

// Runs the event loop until condition holds (checked every millisecond) or timeoutMs passes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
    // A condition that already holds returns at once, without the 1-ms poll.
    if (condition()) return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The timeout is checked only on a poll tick, so a wait can run past timeoutMs by one
        // interval plus the time the condition takes.
        if (condition() || elapsed.elapsed() > timeoutMs) loop.quit();
    });
    poll.start(1);
    loop.exec();
    // The result is the condition checked once more after the loop, so a timeout yields false.
    // waitFor([] { return false; }, 1500) therefore serves as a plain 1.5-s pause.
    return condition();
}

// Returns the first visible BrowserScreen among all widgets, or nullptr until one is shown; the
// caller polls for it.
zoda::BrowserScreen* findBrowserScreen() {
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* screen = qobject_cast<zoda::BrowserScreen*>(widget);
        if (screen && screen->isVisible()) return screen;
    }
    return nullptr;
}

// A tab counts as loaded once its title is the served page's own title, loading has stopped and it
// has a controller.
bool tabLoaded(const zoda::TabModel& tab, const QString& title) {
    return tab.title == title && !tab.isLoading && tab.controller;
}

// The application in this process: it starts, submits page0 in its URL bar, opens the other
// tabs, switches between them and reports its figures on standard output.
int runApplication(int argc, char** argv, int tabs, const QString& base) {
    // Qt WebEngine needs shared OpenGL contexts, and this attribute must be set before the
    // QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/../data");
    ZedudWindow window(zoda::engine::EngineProject::forFolder(data));
    if (!window.open(QStringLiteral("browser"), QPoint(10, 10), QSize(1280, 720))) return 1;

    zoda::BrowserScreen* screen = nullptr;
    // Each failed wait returns its own exit code, 1 to 5, which runChild prints when no figures
    // came back.
    if (!waitFor([&] { return (screen = findBrowserScreen()) != nullptr; })) return 2;
    auto* browser = zoda::AppScope::read<zoda::BrowserProvider>();
    if (!waitFor([&] { return browser->currentTab().has_value(); })) return 3;
    // screen_ms is the time from process start until the browser screen exists and has a current
    // tab.
    const double screenMs = zoda::bench::msSinceProcessStart();

    // As the user does: the address in the field, then Enter.
    QLineEdit* field = screen->urlBar()->field();
    // The text and an Enter key press go to the field as typing would, so the URL bar's own submit
    // path is measured. submitMs is read before the key is sent.
    field->setText(base + QStringLiteral("/page0"));
    const double submitMs = zoda::bench::msSinceProcessStart();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &enter);
    // currentTab() is dereferenced directly because the earlier wait ensured it has a value.
    if (!waitFor([&] { return tabLoaded(*browser->currentTab(), QStringLiteral("page0")); }))
        return 4;
    const double loadedMs = zoda::bench::msSinceProcessStart();

    // page0 is already in the first tab, so this opens page1 to page(tabs-1); with tabs == 1 the
    // loop does nothing.
    for (int i = 1; i < tabs; ++i)
        browser->createNewTab(base + QStringLiteral("/page%1").arg(i), true);
    const bool allLoaded = waitFor([&] {
        const QList<zoda::TabModel> list = browser->tabs();
        int done = 0;
        for (const zoda::TabModel& tab : list)
            done += tab.title.startsWith(u"page") && !tab.isLoading;
        return done >= tabs;
    });
    if (!allLoaded) return 5;

    double switchTotal = 0;
    double switchMax = 0;
    int switches = 0;
    // Switches are timed only with more than one tab, so the 1-tab run prints no switch figures.
    if (tabs > 1) {
        const QList<zoda::TabModel> list = browser->tabs();
        // There are five rounds over the list; with 10 non-blank tabs, 50 switches feed the mean
        // and the max.
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < list.size(); ++i) {
                // Blank tabs are skipped, so they count in neither the mean nor the max.
                if (list[i].isBlank()) continue;
                // The target view is looked up before the timer starts. A switch ends when that
                // exact view is the visible one and is shown.
                QWidget* target = screen->cachedView(list[i].id);
                QElapsedTimer timer;
                timer.start();
                browser->switchToTab(i);
                waitFor([&] { return screen->visibleTabView() == target && target->isVisible(); });
                const double ms = timer.nsecsElapsed() / 1e6;
                switchTotal += ms;
                switchMax = std::max(switchMax, ms);
                ++switches;
            }
        }
    }
    // The renderers settle before their memory is read.
    waitFor([] { return false; }, 1500);
    int processes = 0;
    // The PSS covers the whole tree rooted at this process, and the process count comes back
    // through the pointer.
    const qint64 pss = zoda::bench::treePssKb(QCoreApplication::applicationPid(), &processes);
    // Each figure is printed as one "key value" line, which is the form runChild parses, so keys
    // must not contain spaces.
    std::printf("screen_ms %.1f\n", screenMs);
    std::printf("start_to_loaded_ms %.1f\n", loadedMs);
    std::printf("submit_to_loaded_ms %.1f\n", loadedMs - submitMs);
    if (switches > 0) {
        std::printf("switch_mean_ms %.2f\n", switchTotal / switches);
        std::printf("switch_max_ms %.2f\n", switchMax);
    }
    std::printf("pss_kb %lld\n", static_cast<long long>(pss));
    std::printf("processes %d\n", processes);
    std::fflush(stdout);
    return 0;
}

// Runs program in a fresh home folder, serving the pages meanwhile; its figures.
Figures runChild(const QString& program, const QStringList& arguments) {
    // A new temporary home per run is removed when runChild returns, so no profile or session
    // carries over to the next run.
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = zoda::bench::freshHomeEnvironment(home.path());
    // Offscreen is the default platform, but a QT_QPA_PLATFORM already in the environment is kept.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    // The loop ends when the child exits, on a start error, or after 180 s. While it runs, this
    // loop also handles the local server's requests.
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    child.start(program, arguments);
    loop.exec();
    // A child still running after the timeout is killed and reaped, and its partial output is
    // still parsed.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    Figures figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Only lines of exactly two words become figures: "switch_max_ms 3.41" gives switch_max_ms
        // = 3.41, and other output is ignored.
        if (parts.size() == 2) figures.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    if (figures.isEmpty()) std::fprintf(stderr, "run failed (exit %d)\n", child.exitCode());
    return figures;
}

// Sums each key over the runs, then divides by the number of runs, at least 1. For example, runs
// of {a: 10} and {a: 20} give a = 15.
Figures mean(const QList<Figures>& runs) {
    Figures total;
    for (const Figures& run : runs)
        for (auto it = run.cbegin(); it != run.cend(); ++it) total[it.key()] += it.value();
    for (auto it = total.begin(); it != total.end(); ++it)
        it.value() /= std::max<qsizetype>(1, runs.size());
    return total;
}

// The ratio is app over floor, printed as 0 when the floor figure is 0 or absent; 900 beside 600
// prints x1.50.
void row(const char* what, double app, double floor, const char* unit) {
    std::printf("  %-44s %10.1f %10.1f %6s   x%.2f\n", what, app, floor, unit,
                floor > 0 ? app / floor : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // A child run is recognised by --app, the tab count and the server origin. Any other arguments
    // start the parent, which serves the pages and launches the runs.
    if (argc > 3 && QByteArray(argv[1]) == "--app")
        return runApplication(argc, argv, QString::fromLatin1(argv[2]).toInt(),
                              QString::fromLatin1(argv[3]));

    // The parent shows no window; a QCoreApplication is enough to serve pages and wait on
    // children.
    QCoreApplication app(argc, argv);
    zoda::test::LocalHttpServer server;
    if (!server.listen()) return 1;
    // Serves pages page0 to page9, each titled with its own name, which is what tabLoaded and the
    // tab count in runApplication look for.
    for (int i = 0; i < kManyTabs; ++i) {
        const QByteArray title = "page" + QByteArray::number(i);
        server.route("/" + title, zoda::test::HttpResponse::text(
                                      "<!doctype html><html><head><meta charset=utf-8><title>" +
                                          title + "</title></head><body><h1>" + title +
                                          "</h1><p>A light page.</p></body></html>",
                                      "text/html; charset=utf-8"));
    }
    const QString self = QCoreApplication::applicationFilePath();
    // webengine_floor is expected beside this executable and takes the tab count and the origin.
    // It reports load_to_loaded_ms where the browser reports submit_to_loaded_ms.
    const QString floor =
        QCoreApplication::applicationDirPath() + QStringLiteral("/webengine_floor");
    const QString base = server.origin();
    const int runs = 3;

    QList<Figures> app1, app10, floor1, floor10;
    // The 1-tab figures average three runs each, browser and floor alternating; the 10-tab figures
    // come from a single run each.
    for (int i = 0; i < runs; ++i) {
        app1 << runChild(self, {QStringLiteral("--app"), QStringLiteral("1"), base});
        floor1 << runChild(floor, {QStringLiteral("1"), base});
    }
    app10 << runChild(self, {QStringLiteral("--app"), QString::number(kManyTabs), base});
    floor10 << runChild(floor, {QString::number(kManyTabs), base});
    const Figures a1 = mean(app1), f1 = mean(floor1), a10 = mean(app10), f10 = mean(floor10);

    std::printf("browser beside a bare one-view Qt WebEngine program (%d runs of 1 tab, 1 of %d)\n",
                runs, kManyTabs);
    std::printf("  %-44s %10s %10s %6s   %s\n", "", "browser", "floor", "", "ratio");
    // operator[] on these const maps returns 0 for a key a run never printed.
    row("process start to first page loaded", a1["start_to_loaded_ms"], f1["start_to_loaded_ms"],
        "ms");
    std::printf("    (browser: screen shown at %.1f ms, after the splash's %d-ms wait)\n",
                a1["screen_ms"], zoda::SplashScreen::initialWaitMs);
    // The splash's fixed wait is subtracted from the browser's time only, so this row compares the
    // rest of start-up with the floor.
    row("the same without the splash's wait",
        a1["start_to_loaded_ms"] - zoda::SplashScreen::initialWaitMs, f1["start_to_loaded_ms"],
        "ms");
    row("submit (browser) / load() (floor) to loaded", a1["submit_to_loaded_ms"],
        f1["load_to_loaded_ms"], "ms");
    row("tab switch, 10 kept-alive tabs, mean", a10["switch_mean_ms"], f10["switch_mean_ms"], "ms");
    row("tab switch, 10 kept-alive tabs, max", a10["switch_max_ms"], f10["switch_max_ms"], "ms");
    // PSS arrives in KB and is divided by 1024 to give MB.
    row("PSS of the process tree, 1 tab", a1["pss_kb"] / 1024, f1["pss_kb"] / 1024, "MB");
    row("PSS of the process tree, 10 tabs", a10["pss_kb"] / 1024, f10["pss_kb"] / 1024, "MB");
    // The cost of one extra tab is the 10-tab minus 1-tab difference over 9 tabs: 900 MB and 450
    // MB give 50 MB.
    row("  per extra tab", (a10["pss_kb"] - a1["pss_kb"]) / 1024 / (kManyTabs - 1),
        (f10["pss_kb"] - f1["pss_kb"]) / 1024 / (kManyTabs - 1), "MB");
    std::printf("  processes in the tree: browser %.0f / %.0f, floor %.0f / %.0f\n",
                a1["processes"], a10["processes"], f1["processes"], f10["processes"]);
    return 0;
}
