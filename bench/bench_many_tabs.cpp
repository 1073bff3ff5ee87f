// The browser with many tabs, as a user meets it, on a real X display (a private Xvfb with
// openbox, started and stopped here), with real input (xdotool, through XTest):
//   1. restore: a stored session of 24 tabs against one of a single tab, each run from a fresh
//      home folder: start -> the current tab's page drawn on screen (read back pixel by pixel);
//   2. "+": a click on the tab bar's new-tab button, as the CPU time (all its threads) the
//      browser process spent in the 2 s after it, and then over 10 s of the home page at rest
//      (its dots pulse without end), as a share of one core;
//   3. close: Alt+F4 -> the process gone, and the session it saved read back from its file;
//   4. memory: the process tree's PSS with 20 loaded tabs, and 5 s and 30 s after 19 of them
//      are closed with their chips' close buttons.
// The pages come from a local server; each reports its onload there, so the order in which the
// tabs load is known too.
//   bench_many_tabs [repetitions] [build folder ...]
// Every given build folder (the one this program belongs to by default) runs in each
// repetition, in a shuffled order, after one warm-up run; figures are medians with min-max.
// Needs Xvfb, openbox, xdotool and xwininfo.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "bench/bench_builds.h"
#include "bench/bench_fresh_home.h"
#include "bench/bench_process_tree.h"
#include "bench/bench_real_display.h"
#include "tests/support/local_http_server.h"
#include "tests/support/openbox_display.h"

namespace {

using zoda::bench::click;
using zoda::bench::findWindow;
using zoda::bench::processCpuMs;
using zoda::bench::stats;
using zoda::bench::waitUntil;
using zoda::bench::Window;
using zoda::bench::xdotool;
using zoda::test::HttpRequest;
using zoda::test::HttpResponse;

constexpr int kManyTabs = 24;
constexpr int kCurrentOfMany = 11;  // neither the first nor the last
constexpr int kPluses = 2;
constexpr int kMemoryTabs = 20;
const QString kDeviceId = QStringLiteral("device_bench_many_tabs");

const QByteArray kOpenboxConfig =
    "<?xml version=\"1.0\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
    "  <keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>\n"
    "</openbox_config>\n";

QElapsedTimer gClock;

double now() {
    return gClock.nsecsElapsed() / 1e6;
}

QRgb pixelAt(const QPoint& at) {
    return zoda::bench::pixel(at.x(), at.y());
}

bool sameColour(QRgb a, QRgb b) {
    return zoda::bench::near(a, b, 10);
}

// Bright colours that nothing of the browser's own dark chrome has.
QRgb colourOfTab(int tab) {
    return QColor::fromHsv((tab * 37) % 360, 200, 240).rgb() & 0xFFFFFF;
}

// Waits until the process has spent less than 5% of a core over a whole second (a home page's
// dots pulse without end); gives the CPU time it spent from the call until that quiet second
// began, or none within timeoutMs.
std::optional<double> cpuUntilIdle(qint64 pid, int timeoutMs, double* wallMs = nullptr) {
    constexpr int kSampleMs = 100;
    constexpr int kQuietSamples = 10;
    constexpr double kQuietCpuMs = 50;
    const double start = processCpuMs(pid);
    const double t0 = now();
    std::vector<std::pair<double, double>> samples{{t0, start}};  // (time, cpu)
    while (now() - t0 < timeoutMs) {
        waitUntil([] { return false; }, kSampleMs, kSampleMs);
        const double cpu = processCpuMs(pid);
        if (cpu < 0) return std::nullopt;
        samples.emplace_back(now(), cpu);
        if (samples.size() > kQuietSamples) {
            const auto& begin = samples[samples.size() - 1 - kQuietSamples];
            if (cpu - begin.second < kQuietCpuMs) {
                if (wallMs) *wallMs = begin.first - t0;
                return begin.second - start;
            }
        }
    }
    return std::nullopt;
}

// The CPU time the process spends over the next ms.
double cpuOver(qint64 pid, int ms) {
    const double start = processCpuMs(pid);
    waitUntil([] { return false; }, ms, ms);
    return processCpuMs(pid) - start;
}

// When each tab's page was first asked for and when its onload reported, in ms.
struct Timeline {
    std::map<int, double> requested;
    std::map<int, double> loaded;
};

int tabOf(const HttpRequest& request) {
    return QUrlQuery(QString::fromLatin1(request.target.mid(request.path.size() + 1)))
        .queryItemValue(QStringLiteral("i"))
        .toInt();
}

// A page with a style sheet and six images, painted in its tab's colour; onload reports to
// /loaded with the tab's number.
void servePages(zoda::test::LocalHttpServer& server, Timeline& timeline) {
    server.route("/tab.html", [&timeline](const HttpRequest& request) {
        const int tab = tabOf(request);
        if (!timeline.requested.count(tab)) timeline.requested[tab] = now();
        const QByteArray colour = QColor(colourOfTab(tab)).name().toLatin1();
        return HttpResponse::text(
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>tab " +
                QByteArray::number(tab) +
                "</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
                "<body style=\"background:" +
                colour +
                "\"><h1>A restored tab</h1><p>Served from 127.0.0.1.</p><main>"
                "<img src=\"img1.png\"><img src=\"img2.png\"><img src=\"img3.png\">"
                "<img src=\"img4.png\"><img src=\"img5.png\"><img src=\"img6.png\"></main>"
                "<script>window.addEventListener('load', function () {"
                " fetch('/loaded?i=" +
                QByteArray::number(tab) + "', {cache: 'no-store'}); });</script></body></html>",
            "text/html; charset=utf-8");
    });
    server.route("/style.css", HttpResponse::text("body{font-family:sans-serif;margin:24px}"
                                                  "main{max-width:600px;display:grid;"
                                                  "grid-template-columns:repeat(3,1fr);gap:12px}"
                                                  "main img{width:100%;border-radius:8px}",
                                                  "text/css"));
    for (int i = 1; i <= 6; ++i) {
        const QByteArray png = zoda::bench::pagePicture(i);
        server.route("/img" + QByteArray::number(i) + ".png", HttpResponse::text(png, "image/png"));
    }
    server.route("/loaded", [&timeline](const HttpRequest& request) {
        const int tab = tabOf(request);
        if (!timeline.loaded.count(tab)) timeline.loaded[tab] = now();
        return HttpResponse::withStatus(204);
    });
}

QString tabUrl(const zoda::test::LocalHttpServer& server, int tab) {
    return server.origin() + QStringLiteral("/tab.html?i=%1").arg(tab);
}

// A later start's preferences with a stored session of tabs tabs, the current one selected.
void writePreferences(const QString& home, const zoda::test::LocalHttpServer& server, int tabs,
                      int current) {
    QJsonArray list;
    for (int i = 0; i < tabs; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("tab-%1").arg(i)},
                                {QStringLiteral("url"), tabUrl(server, i)},
                                {QStringLiteral("title"), QStringLiteral("tab %1").arg(i)}});
    const QJsonObject session{{QStringLiteral("currentWorkspace"), QStringLiteral("default")},
                              {QStringLiteral("workspaces"),
                               QJsonObject{{QStringLiteral("default"),
                                            QJsonObject{{QStringLiteral("currentIndex"), current},
                                                        {QStringLiteral("tabs"), list}}}}}};
    const QJsonObject prefs{
        {QStringLiteral("first_launch_completed"), true},
        {QStringLiteral("app_locale"), QStringLiteral("en")},
        {QStringLiteral("welcome_popup_seen_anonymous"), true},
        {QStringLiteral("zoda_device_id"), kDeviceId},
        {QStringLiteral("browser_session_") + kDeviceId,
         QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact))}};
    QFile file(home + QStringLiteral("/share/ZODA/browser/shared_preferences.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(prefs).toJson());
}

// The tab URLs of the session saved under home, or none when there is none.
std::optional<QStringList> savedTabs(const QString& home) {
    QFile file(home + QStringLiteral("/share/ZODA/browser/shared_preferences.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject prefs = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue text = prefs.value(QStringLiteral("browser_session_") + kDeviceId);
    if (!text.isString()) return std::nullopt;
    const QJsonObject session = QJsonDocument::fromJson(text.toString().toUtf8()).object();
    QStringList urls;
    const QJsonArray tabs = session.value(QStringLiteral("workspaces"))
                                .toObject()
                                .value(QStringLiteral("default"))
                                .toObject()
                                .value(QStringLiteral("tabs"))
                                .toArray();
    for (const QJsonValue& tab : tabs)
        urls << tab.toObject().value(QStringLiteral("url")).toString();
    return urls;
}

struct Run {
    bool ok = false;
    double drawnMs = 0;             // start -> the current tab's page on screen
    int othersBeforeDrawn = 0;      // other tabs whose page had been asked for by then
    double allLoadedMs = 0;         // start -> the last tab's onload
    std::vector<double> plusCpu;    // "+" -> 2 s after it, CPU ms of the browser process
    std::vector<double> restShare;  // the 10 s after that, share of a core in %
    double closeMs = 0;             // Alt+F4 -> process gone
    bool sessionSaved = false;
    // With tabs closed: the tree's PSS with every tab loaded, 5 s and 30 s after, in MiB.
    double pssLoaded = 0, pss5 = 0, pss30 = 0;
};

double treePssMiB(qint64 pid) {
    return zoda::bench::treePssKb(pid) / 1024.0;
}

// One start of the browser in buildDir with tabs restored tabs; with pluses, that many new tabs
// are opened with "+" once the page is drawn; with closing, every tab but one is closed once
// all have loaded, the first tab shown, whose chip's close button then stays in one place.
Run runOnce(const QString& buildDir, int tabs, int pluses, zoda::test::LocalHttpServer& server,
            Timeline& timeline, bool closing = false) {
    Run result;
    QTemporaryDir home;
    QProcessEnvironment env = zoda::bench::freshHomeEnvironment(home.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const int current = tabs == 1 || closing ? 0 : kCurrentOfMany;
    writePreferences(home.path(), server, tabs, current);
    timeline = Timeline();
    const std::map<int, double>& loaded = timeline.loaded;

    // Its log stays with the home folder; a failed run names the copy it keeps.
    zoda::bench::BrowserProcess child(buildDir, env, home.filePath(QStringLiteral("browser.log")));
    auto fail = [&](const char* what) {
        const QString shot = QDir::tempPath() + QStringLiteral("/bench_many_tabs_failed.png");
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        const QString log = child.keepLog(QStringLiteral("bench_many_tabs_failed.log"));
        std::fprintf(stderr, "%d tabs: %s (screen in %s, log in %s)\n", tabs, what,
                     qPrintable(shot), qPrintable(log));
        return result;
    };

    const double t0 = now();
    if (!child.start()) return fail("did not start");
    const qint64 pid = child.process().processId();

    std::optional<Window> window;
    if (!waitUntil(
            [&] { return (window = findWindow(QStringLiteral("ZODA Browser"))).has_value(); },
            60000, 10))
        return fail("no window");
    // In the page area, below the bars and right of the page's images.
    const QPoint probe = window->area.topLeft() + QPoint(window->area.width() - 200, 400);
    if (!waitUntil([&] { return sameColour(pixelAt(probe), colourOfTab(current)); }, 60000, 2))
        return fail("the current page was never drawn");
    result.drawnMs = now() - t0;
    for (const auto& [tab, at] : timeline.requested)
        if (tab != current) ++result.othersBeforeDrawn;

    if (!waitUntil([&] { return int(loaded.size()) == tabs; }, 120000, 20))
        return fail("not every tab loaded");
    double last = 0;
    for (const auto& [tab, at] : loaded) last = std::max(last, at);
    result.allLoadedMs = last - t0;

    // "+" on a window that has settled, each time.
    const QPoint plus = window->area.topLeft() + QPoint(window->area.width() - 25, 20);
    for (int i = 0; i < pluses; ++i) {
        if (!cpuUntilIdle(pid, 30000)) return fail("the window never settled before \"+\"");
        click(plus);
        result.plusCpu.push_back(cpuOver(pid, 2000));
        result.restShare.push_back(cpuOver(pid, 10000) / 100);
    }

    int left = tabs + pluses;
    if (closing) {
        if (!cpuUntilIdle(pid, 30000)) return fail("the window never settled before the closes");
        result.pssLoaded = treePssMiB(pid);
        // The current chip is the first, as wide as its shortest: its close button is 8 px
        // from its right edge; the next tab comes in its place.
        const QPoint close = window->area.topLeft() + QPoint(8 + 100 - 8 - 7, 20);
        for (; left > 1; --left) {
            const QRgb before = pixelAt(probe);
            click(close);
            if (!waitUntil([&] { return !sameColour(pixelAt(probe), before); }, 10000, 5))
                return fail("a tab did not close");
        }
        const double closed = now();
        waitUntil([&] { return now() - closed >= 5000; }, 6000, 50);
        result.pss5 = treePssMiB(pid);
        waitUntil([&] { return now() - closed >= 30000; }, 31000, 50);
        result.pss30 = treePssMiB(pid);
    }

    // Close as a user does: the window manager's Alt+F4 on the focused window.
    if (!cpuUntilIdle(pid, 30000)) return fail("the window never settled before closing");
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window->id});
    const double tClose = now();
    xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    if (!child.process().waitForFinished(30000)) return fail("did not exit after Alt+F4");
    result.closeMs = now() - tClose;
    const std::optional<QStringList> saved = savedTabs(home.path());
    result.sessionSaved = saved && saved->size() == left &&
                          (closing || saved->value(current) == tabUrl(server, current));
    if (!result.sessionSaved)
        std::fprintf(stderr, "%d tabs: the saved session is not the one left: %s\n", tabs,
                     saved ? qPrintable(saved->join(u' ')) : "none");
    result.ok = true;
    return result;
}

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll().trimmed());
}

// Every value, in the order measured.
QString each(const std::vector<double>& values) {
    QStringList all;
    for (double value : values) all << QString::number(value, 'f', 0);
    return all.join(QLatin1Char(' '));
}

struct Figures {
    std::vector<double> one, many, ratio, othersBefore, allLoaded, plusCpu, restShare, close1,
        close24, pssLoaded, pss5, pss30;
    int unsaved = 0;
    int failed = 0;
};

}  // namespace

int main(int argc, char** argv) {
    auto [reps, builds] = zoda::bench::buildsToRun(argc, argv, 5);
    zoda::test::OpenboxDisplay display;
    if (!zoda::bench::startDisplay(display, kOpenboxConfig)) return 1;
    QApplication app(argc, argv);
    gClock.start();
    zoda::bench::orOwnBuild(builds);

    zoda::test::LocalHttpServer server;
    Timeline timeline;
    if (!server.listen()) return 1;
    servePages(server, timeline);

    std::printf(
        "many tabs on a real X display (%s, openbox), %d repetitions after a warm-up; "
        "load before: %s\n",
        display.display().constData(), reps, qPrintable(loadAverage()));
    for (const QString& build : std::as_const(builds)) {
        runOnce(build, 1, 0, server, timeline);
        runOnce(build, kManyTabs, 0, server, timeline);
    }
    std::map<QString, Figures> figures;
    std::mt19937 shuffle(2612);
    for (int rep = 0; rep < reps; ++rep) {
        QStringList order = builds;
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const QString& build : std::as_const(order)) {
            Figures& f = figures[build];
            const Run one = runOnce(build, 1, kPluses, server, timeline);
            const Run many = runOnce(build, kManyTabs, 0, server, timeline);
            const Run closed = runOnce(build, kMemoryTabs, 0, server, timeline, true);
            if (!one.ok || !many.ok || !closed.ok) {
                ++f.failed;
                continue;
            }
            f.one.push_back(one.drawnMs);
            f.many.push_back(many.drawnMs);
            f.ratio.push_back(many.drawnMs / one.drawnMs);
            f.othersBefore.push_back(many.othersBeforeDrawn);
            f.allLoaded.push_back(many.allLoadedMs);
            f.plusCpu.insert(f.plusCpu.end(), one.plusCpu.begin(), one.plusCpu.end());
            f.restShare.insert(f.restShare.end(), one.restShare.begin(), one.restShare.end());
            f.close1.push_back(one.closeMs);
            f.close24.push_back(many.closeMs);
            f.pssLoaded.push_back(closed.pssLoaded);
            f.pss5.push_back(closed.pss5);
            f.pss30.push_back(closed.pss30);
            f.unsaved += (one.sessionSaved ? 0 : 1) + (many.sessionSaved ? 0 : 1) +
                         (closed.sessionSaved ? 0 : 1);
            std::printf(
                "  rep %d %s: drawn %.0f / %.0f ms (1 / 24 tabs), others asked for first %d,"
                " \"+\" CPU %s ms, at rest %s %%, close %.0f / %.0f ms, PSS %.0f / %.0f /"
                " %.0f MiB\n",
                rep + 1, qPrintable(build), one.drawnMs, many.drawnMs, many.othersBeforeDrawn,
                qPrintable(each(one.plusCpu)), qPrintable(each(one.restShare)), one.closeMs,
                many.closeMs, closed.pssLoaded, closed.pss5, closed.pss30);
            std::fflush(stdout);
        }
    }
    std::printf("load after: %s\n", qPrintable(loadAverage()));
    int result = 0;
    for (const QString& build : std::as_const(builds)) {
        const Figures& f = figures[build];
        std::printf("\n%s (median (min-max))\n", qPrintable(build));
        std::printf("  start -> current page drawn, 1 tab [ms]        %s\n",
                    qPrintable(stats(f.one)));
        std::printf("  start -> current page drawn, %d tabs [ms]      %s\n", kManyTabs,
                    qPrintable(stats(f.many)));
        std::printf("  %d tabs / 1 tab                                %s\n", kManyTabs,
                    qPrintable(stats(f.ratio, 2)));
        std::printf("  other tabs asked for before the current drawn  %s\n",
                    qPrintable(stats(f.othersBefore)));
        std::printf("  start -> every tab loaded, %d tabs [ms]        %s\n", kManyTabs,
                    qPrintable(stats(f.allLoaded)));
        std::printf("  \"+\" -> 2 s after, CPU of the browser process [ms] %s\n",
                    qPrintable(stats(f.plusCpu)));
        std::printf("  home page at rest, 10 s after that [%% of a core] %s\n",
                    qPrintable(stats(f.restShare, 1)));
        std::printf("  PSS of the process tree, %d tabs loaded [MiB]  %s\n", kMemoryTabs,
                    qPrintable(stats(f.pssLoaded)));
        std::printf("  PSS, 5 s after %d closed [MiB]                 %s\n", kMemoryTabs - 1,
                    qPrintable(stats(f.pss5)));
        std::printf("  PSS, 30 s after %d closed [MiB]                %s\n", kMemoryTabs - 1,
                    qPrintable(stats(f.pss30)));
        std::printf("  Alt+F4 -> exit, 3 tabs [ms]                    %s\n",
                    qPrintable(stats(f.close1)));
        std::printf("  Alt+F4 -> exit, %d tabs [ms]                   %s\n", kManyTabs,
                    qPrintable(stats(f.close24)));
        std::printf("  sessions not saved as left: %d; failed repetitions: %d\n", f.unsaved,
                    f.failed);
        if (f.failed || f.unsaved) result = 2;
    }
    return result;
}
