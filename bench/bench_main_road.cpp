// The main road as a user sees it, beside the floor of the stack (webengine_floor --input: an
// address field above one warm Qt WebEngine view), on a real X display: a private Xvfb with
// openbox, both started and stopped here. Input goes in as real key and mouse events (xdotool,
// through XTest), the page's onload is reported to the local server that serves it (a page with
// a style sheet and seven images), and what is on screen is read back pixel by pixel. Every run
// opens ten tabs (the browser's "+", the floor's new view on each Return) and then switches
// between them by clicking their tabs.
// The two programs run interleaved, in a shuffled order inside every repetition, each in a fresh
// home folder; each figure is printed as its median with min-max, and the ratio per repetition.
//   bench_main_road [repetitions]       (5 by default, after one warm-up run of each)
// Needs Xvfb, openbox, xdotool and xwininfo.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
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

#include "bench/bench_fresh_home.h"
#include "bench/bench_process_tree.h"
#include "bench/bench_real_display.h"
#include "tests/support/local_http_server.h"

namespace {

using zoda::bench::near;
using zoda::bench::pixel;
using zoda::bench::stats;
using zoda::bench::uiThreadCpuMs;
using zoda::bench::waitUntil;
using zoda::test::HttpRequest;
using zoda::test::HttpResponse;

QElapsedTimer gClock;  // every time below is on this clock, in ms

double now() {
    return gClock.nsecsElapsed() / 1e6;
}

void pause(int ms) {
    waitUntil([] { return false; }, ms, ms);
}

QByteArray xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

std::optional<Geometry> windowOf(const QString& title) {
    const QByteArray id =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")})
            .split('\n')
            .value(0)
            .trimmed();
    if (id.isEmpty()) return std::nullopt;
    // xwininfo, not xdotool: under a window manager xdotool reports the frame's offsets.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::fromLatin1(id)});
    info.waitForFinished(10000);
    Geometry g;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.split(':');
        if (kv.size() != 2) continue;
        const QByteArray key = kv[0].trimmed();
        const int v = kv[1].trimmed().toInt();
        if (key == "Absolute upper-left X") g.x = v;
        if (key == "Absolute upper-left Y") g.y = v;
        if (key == "Width") g.w = v;
        if (key == "Height") g.h = v;
    }
    return g;
}

// The times (on gClock) at which the server saw the page's request, its onload and its paint,
// by the page's serial number t.
struct Arrivals {
    std::map<int, double> requested, loaded, painted;
};

int serialOf(const HttpRequest& request) {
    return QUrlQuery(QString::fromLatin1(request.target.mid(request.path.size() + 1)))
        .queryItemValue(QStringLiteral("t"))
        .toInt();
}

// Keeps the first arrival of each serial.
void noteArrival(std::map<int, double>& times, const HttpRequest& request) {
    const int n = serialOf(request);
    if (!times.count(n)) times[n] = now();
}

// The page: a style sheet, six raster images and one vector image; onload calls /loaded, the
// second animation frame after it /painted.
void servePage(zoda::test::LocalHttpServer& server, Arrivals& arrivals) {
    const HttpResponse page =
        HttpResponse::text(R"(<!doctype html><html><head><meta charset="utf-8">
<title>main road</title><link rel="stylesheet" href="style.css">
<script>(function () {
  var m = /[?&]c=(\d+)/.exec(location.search);
  var colours = ['#e8e8e8', '#ff0000', '#00ff00', '#0000ff', '#ffff00', '#ff00ff', '#00ffff',
                 '#800000', '#008000', '#000080', '#808000'];
  document.documentElement.style.background = colours[(m ? +m[1] : 0) % colours.length];
})();</script></head><body>
<header><h1>A page with styles and images</h1><img class="logo" src="img.svg" alt=""></header>
<p>Served from 127.0.0.1; its onload handler reports to the server.</p>
<main><img src="img1.png"><img src="img2.png"><img src="img3.png"><img src="img4.png">
<img src="img5.png"><img src="img6.png"></main>
<script>window.addEventListener('load', function () {
  fetch('/loaded' + location.search, {cache: 'no-store'});
  // The second animation frame after onload: the page has been painted.
  requestAnimationFrame(function () { requestAnimationFrame(function () {
    fetch('/painted' + location.search, {cache: 'no-store'}); }); }); });</script></body></html>)",
                           "text/html; charset=utf-8");
    server.route("/page.html", [&arrivals, page](const HttpRequest& request) {
        noteArrival(arrivals.requested, request);
        return page;
    });
    server.route(
        "/style.css",
        HttpResponse::text(
            "body{font-family:sans-serif;margin:24px;background:transparent}"
            "main{max-width:640px;display:grid;grid-template-columns:repeat(3,1fr);gap:12px}"
            "main img{width:100%;border-radius:8px;box-shadow:0 2px 8px #0004}"
            ".logo{width:64px;height:64px}",
            "text/css"));
    server.route("/img.svg",
                 HttpResponse::text("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                    "<circle cx='5' cy='5' r='4' fill='#fc4'/></svg>",
                                    "image/svg+xml"));
    for (int i = 1; i <= 6; ++i) {
        const QByteArray png = zoda::bench::pagePicture(i);
        server.route("/img" + QByteArray::number(i) + ".png", HttpResponse::text(png, "image/png"));
    }
    server.route("/loaded", [&arrivals](const HttpRequest& request) {
        noteArrival(arrivals.loaded, request);
        return HttpResponse::withStatus(204);
    });
    server.route("/painted", [&arrivals](const HttpRequest& request) {
        noteArrival(arrivals.painted, request);
        return HttpResponse::withStatus(204);
    });
}

struct Run {
    bool ok = false;
    double mapped = 0;         // process start -> its window found on the display
    double firstFrame = 0;     // process start -> its first frame on screen
    double submitRequest = 0;  // Return -> the page's request at the server, first tab
    double submit = 0;         // Return -> onload at the server, first tab
    double submitPainted = 0;  // Return -> the page painted (two frames after onload)
    double laterTabs = 0;      // the same for tabs 2-10 (median of the run)
    double pssMb = 0;          // the process tree, 3 s after the first onload
    double pss10Mb = 0;        // the same with 10 tabs, each shown once
    double switchMs = 0;       // click on a tab -> its page's colour on screen (median of the run)
    double switchMaxMs = 0;
    double idleCpu = -1;  // % of a core on the UI thread, idle home page (browser only)
    double idleCpuEarly = -1;
};

// The colours the page paints for ?c=N, as the screen shows them.
const QRgb kTabColours[] = {0xe8e8e8, 0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0xff00ff,
                            0x00ffff, 0x800000, 0x008000, 0x000080, 0x808000};
constexpr int kTabs = 10;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

enum class Kind { browser, floor };

QString g_build;  // the build folder (parent of bench/)
int g_serial = 0;
// What this benchmark started, stopped if it is interrupted.
volatile pid_t g_started[3] = {0, 0, 0};  // Xvfb, openbox, the program under test

void stopStarted(int signal) {
    for (pid_t pid : g_started)
        if (pid > 0) kill(pid, SIGKILL);
    _exit(128 + signal);
}

Run runOnce(Kind kind, zoda::test::LocalHttpServer& server, Arrivals& arrivals) {
    Run run;
    QTemporaryDir home;
    QProcessEnvironment env = zoda::bench::freshHomeEnvironment(home.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(g_build);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const bool browser = kind == Kind::browser;
    const QString title =
        browser ? QStringLiteral("ZODA Browser") : QStringLiteral("webengine floor");
    const double t0 = now();
    if (browser)
        child.start(g_build + QStringLiteral("/browser"), {});
    else
        child.start(g_build + QStringLiteral("/bench/webengine_floor"),
                    {QStringLiteral("--input")});
    g_started[2] = pid_t(child.processId());
    QByteArray out;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child,
                     [&] { out += child.readAllStandardOutput(); });
    auto stop = [&] {
        child.terminate();
        if (!child.waitForFinished(5000)) {
            child.kill();
            child.waitForFinished(5000);
        }
    };
    auto fail = [&](const char* what) {
        // What the screen showed, for the one who reads the message.
        const QString shot = QDir::tempPath() + QStringLiteral("/bench_main_road_failed.png");
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        std::fprintf(stderr, "%s: %s (screen in %s)\n", qPrintable(title), what, qPrintable(shot));
        stop();
        return run;
    };

    std::optional<Geometry> g;
    if (!waitUntil([&] { return (g = windowOf(title)).has_value(); }, 60000, 5))
        return fail("no window");
    run.mapped = now() - t0;
    // The first frame: the splash's gradient (browser), anything but the black root (floor).
    const QRgb splash = 0x0a1235;
    if (!waitUntil(
            [&] {
                const QRgb p = pixel(g->x + 10, g->y + 10);
                return browser ? near(p, splash) : p != 0;
            },
            60000, 1))
        return fail("no first frame");
    run.firstFrame = now() - t0;

    // Ready: the current tab's gold globe (browser), "READY" after about:blank (floor).
    const bool ready = browser ? waitUntil(
                                     [&] {
                                         g = windowOf(title);
                                         return g && g->w >= 1000 &&
                                                near(pixel(g->x + 25, g->y + 20), 0xffc140, 30);
                                     },
                                     40000, 20)
                               : waitUntil([&] { return out.contains("READY"); }, 40000);
    if (!ready) return fail("never ready");
    const qint64 pid = child.processId();
    if (browser) {
        // While the home page's dots pulse after it appears, then once it has settled.
        double cpu = uiThreadCpuMs(pid);
        pause(2000);
        run.idleCpuEarly = (uiThreadCpuMs(pid) - cpu) / 20.0;
        pause(5000);
        cpu = uiThreadCpuMs(pid);
        pause(3000);
        run.idleCpu = (uiThreadCpuMs(pid) - cpu) / 30.0;
    } else {
        pause(1500);  // the user looks at the window before typing
    }

    // Click into the address field, type, Return; the time from Return to the page's onload.
    struct Submitted {
        double request = 0, onload = 0, painted = 0;
    };
    auto submit = [&](int tab) -> std::optional<Submitted> {
        const int fx = g->x + (browser ? 480 : 300);
        const int fy = g->y + (browser ? 71 : 12);
        xdotool({QStringLiteral("mousemove"), QString::number(fx), QString::number(fy),
                 QStringLiteral("click"), QStringLiteral("1")});
        pause(250);
        const int n = ++g_serial;
        const QString url =
            server.origin() + QStringLiteral("/page.html?t=%1&c=%2").arg(n).arg(tab + 1);
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), url});
        pause(300);
        const double tReturn = now();
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (!waitUntil([&] { return arrivals.loaded.count(n) > 0; }, 30000, 1)) return std::nullopt;
        if (!waitUntil([&] { return arrivals.painted.count(n) > 0; }, 5000, 1)) return std::nullopt;
        return Submitted{arrivals.requested.count(n) ? arrivals.requested[n] - tReturn : 0,
                         arrivals.loaded[n] - tReturn, arrivals.painted[n] - tReturn};
    };
    const std::optional<Submitted> first = submit(0);
    if (!first) return fail("no onload");
    run.submitRequest = first->request;
    run.submit = first->onload;
    run.submitPainted = first->painted;
    pause(3000);
    run.pssMb = zoda::bench::treePssKb(pid) / 1024.0;

    // Tabs 2-10: the browser's "+" and then its address field; the floor makes a new view on
    // each Return.
    std::vector<double> later;
    for (int tab = 1; tab < kTabs; ++tab) {
        if (browser) {
            xdotool({QStringLiteral("mousemove"), QString::number(g->x + 1255),
                     QString::number(g->y + 20), QStringLiteral("click"), QStringLiteral("1")});
            pause(350);
        }
        const std::optional<Submitted> ms = submit(tab);
        if (!ms) return fail("a later tab did not load");
        later.push_back(ms->onload);
        pause(200);
    }
    run.laterTabs = median(later);
    pause(3000);
    run.pss10Mb = zoda::bench::treePssKb(pid) / 1024.0;

    // Tab switches: click a tab, wait for its page's colour in the page area. The browser's
    // chips stand at fixed places; the floor says where its tabs are.
    std::map<int, QPoint> tabAt;
    if (browser) {
        for (int i = 0; i < kTabs; ++i) tabAt[i] = QPoint(int(62 + 104.2 * i), 20);
    } else {
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(' ');
            if (f.size() == 6 && f[0] == "TABRECT")
                tabAt[f[1].toInt()] =
                    QPoint(f[2].toInt() + f[4].toInt() / 2, f[3].toInt() + f[5].toInt() / 2);
        }
    }
    if (int(tabAt.size()) < kTabs) return fail("tabs not found");
    const QPoint probe = browser ? QPoint(1130, 585) : QPoint(1180, 700);
    std::vector<double> switches;
    int current = kTabs - 1;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kTabs; ++i) {
            if (i == current) continue;
            const QPoint at = tabAt[i];
            const QRgb colour = kTabColours[(i + 1) % 11];
            const double tClick = now();
            xdotool({QStringLiteral("mousemove"), QString::number(g->x + at.x()),
                     QString::number(g->y + at.y()), QStringLiteral("click"), QStringLiteral("1")});
            if (!waitUntil([&] { return near(pixel(g->x + probe.x(), g->y + probe.y()), colour); },
                           3000, 0))
                return fail("a tab switch did not show");
            switches.push_back(now() - tClick);
            current = i;
            pause(250);
        }
    }
    run.switchMs = median(switches);
    run.switchMaxMs = *std::max_element(switches.begin(), switches.end());
    run.ok = true;
    stop();
    return run;
}

struct Series {
    std::vector<double> browser, floor, ratio;
};

pid_t spawn(const char* const argv[], int* stdoutFd) {
    int fds[2];
    if (stdoutFd && pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (stdoutFd) {
            dup2(fds[1], 1);
            close(fds[0]);
        }
        setpgid(0, 0);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    if (stdoutFd) {
        close(fds[1]);
        *stdoutFd = fds[0];
    }
    return pid;
}

void stopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The display first: the benchmark itself reads the screen through it.
    const char* xvfbArgs[] = {"Xvfb",         "-displayfd", "1",   "-screen", "0",
                              "1920x1080x24", "-nolisten",  "tcp", nullptr};
    int displayFd = -1;
    const pid_t xvfb = spawn(xvfbArgs, &displayFd);
    char number[32] = {};
    const ssize_t got = xvfb > 0 ? read(displayFd, number, sizeof number - 1) : -1;
    if (got <= 0) {
        std::fprintf(stderr, "Xvfb did not start\n");
        stopProcess(xvfb);
        return 1;
    }
    const QByteArray display = ":" + QByteArray(number).trimmed();
    setenv("DISPLAY", display.constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const char* wmArgs[] = {"openbox", "--sm-disable", nullptr};
    const pid_t wm = spawn(wmArgs, nullptr);
    g_started[0] = xvfb;
    g_started[1] = wm;
    signal(SIGINT, stopStarted);
    signal(SIGTERM, stopStarted);

    int result = 0;
    {
        QApplication app(argc, argv);
        gClock.start();
        g_build =
            QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
        pause(1000);  // the window manager takes the screen
        zoda::test::LocalHttpServer server;
        Arrivals arrivals;
        if (!server.listen()) return 1;
        servePage(server, arrivals);

        std::printf("main road on a real X display (%s, openbox), %d repetitions after a warm-up\n",
                    display.constData(), reps);
        runOnce(Kind::browser, server, arrivals);
        runOnce(Kind::floor, server, arrivals);
        std::map<QString, Series> series;
        std::vector<double> idle, idleEarly;
        std::mt19937 shuffle(12345);
        for (int rep = 0; rep < reps; ++rep) {
            std::vector<Kind> order{Kind::browser, Kind::floor};
            std::shuffle(order.begin(), order.end(), shuffle);
            std::map<Kind, Run> runs;
            for (Kind kind : order) runs[kind] = runOnce(kind, server, arrivals);
            const Run& b = runs[Kind::browser];
            const Run& f = runs[Kind::floor];
            if (!b.ok || !f.ok) {
                std::printf("  repetition %d failed\n", rep + 1);
                result = 2;
                continue;
            }
            auto add = [&](const QString& name, double bv, double fv) {
                Series& s = series[name];
                s.browser.push_back(bv);
                s.floor.push_back(fv);
                s.ratio.push_back(fv > 0 ? bv / fv : 0);
            };
            add(QStringLiteral("0 Return -> request at the server [ms]"), b.submitRequest,
                f.submitRequest);
            add(QStringLiteral("1 Return -> onload, first tab [ms]"), b.submit, f.submit);
            add(QStringLiteral("1b Return -> painted, first tab [ms]"), b.submitPainted,
                f.submitPainted);
            add(QStringLiteral("2 Return -> onload, tabs 2-10 [ms]"), b.laterTabs, f.laterTabs);
            add(QStringLiteral("3 start -> window on the display [ms]"), b.mapped, f.mapped);
            add(QStringLiteral("4 start -> first frame on screen [ms]"), b.firstFrame,
                f.firstFrame);
            add(QStringLiteral("4b first frame (browser) / window (floor)"), b.firstFrame,
                f.mapped);
            add(QStringLiteral("5 PSS of the process tree, 1 tab [MiB]"), b.pssMb, f.pssMb);
            add(QStringLiteral("6 PSS, 10 tabs each shown once [MiB]"), b.pss10Mb, f.pss10Mb);
            add(QStringLiteral("7 tab switch, click -> pixels [ms]"), b.switchMs, f.switchMs);
            add(QStringLiteral("8 tab switch, slowest of the run [ms]"), b.switchMaxMs,
                f.switchMaxMs);
            idle.push_back(b.idleCpu);
            idleEarly.push_back(b.idleCpuEarly);
            std::printf(
                "  rep %d (browser / floor): request %.0f / %.0f ms, onload %.0f / %.0f ms, "
                "painted %.0f / %.0f ms, tabs 2-10 %.0f / %.0f ms, "
                "first frame %.0f / %.0f ms, PSS %.0f / %.0f MiB, 10 tabs %.0f / %.0f MiB, "
                "switch %.1f / %.1f ms\n",
                rep + 1, b.submitRequest, f.submitRequest, b.submit, f.submit, b.submitPainted,
                f.submitPainted, b.laterTabs, f.laterTabs, b.firstFrame, f.firstFrame, b.pssMb,
                f.pssMb, b.pss10Mb, f.pss10Mb, b.switchMs, f.switchMs);
            std::fflush(stdout);
        }
        std::printf("\n%-44s %-22s %-22s %s\n", "median (min-max)", "browser", "floor",
                    "browser/floor per repetition");
        for (const auto& [name, s] : series) {
            QStringList ratios;
            for (double r : s.ratio) ratios << QString::number(r, 'f', 2);
            std::printf("%-44s %-22s %-22s %s  (median %s)\n", qPrintable(name),
                        qPrintable(stats(s.browser)), qPrintable(stats(s.floor)),
                        qPrintable(ratios.join(u' ')), qPrintable(stats(s.ratio, 2)));
        }
        // The main road's goals, on the medians of this loop.
        auto goal = [&](const char* what, const QString& name, double limit, bool additive) {
            const auto found = series.find(name);
            if (found == series.end()) return;
            const double b = median(found->second.browser);
            const double f = median(found->second.floor);
            const double bound = additive ? f + limit : f * limit;
            std::printf("goal %-40s browser %.0f, bound %.0f: %s\n", what, b, bound,
                        b <= bound ? "met" : "not met");
        };
        std::printf("\n");
        goal("request <= floor + 10 ms", QStringLiteral("0 Return -> request at the server [ms]"),
             10, true);
        goal("onload <= 1.10 x floor", QStringLiteral("1 Return -> onload, first tab [ms]"), 1.10,
             false);
        goal("painted <= 1.15 x floor", QStringLiteral("1b Return -> painted, first tab [ms]"),
             1.15, false);
        goal("PSS, 1 tab <= 1.05 x floor", QStringLiteral("5 PSS of the process tree, 1 tab [MiB]"),
             1.05, false);
        std::printf("%-44s %-22s\n", "UI-thread CPU, home page idle [%]",
                    qPrintable(stats(idle, 1)));
        std::printf("%-44s %-22s\n", "  the same while its dots pulse [%]",
                    qPrintable(stats(idleEarly, 1)));
    }
    stopProcess(wm);
    stopProcess(xvfb);
    return result;
}
