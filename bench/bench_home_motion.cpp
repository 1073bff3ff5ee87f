// What the new-tab home page's motion costs, on a real X display (a private Xvfb with openbox,
// started and stopped here; its OpenGL is Mesa's llvmpipe) with real input (xdotool):
//   1. the home page at rest after start: the UI thread's CPU time (and the whole process's)
//      over 10 s, as a share of one core, while its dots pulse;
//   2. "+": the same over the 2 s from a click on the tab bar's new-tab button (the new tab's
//      chip and its home page come in);
//   3. the new tab's home page at rest: the same over the next 10 s.
//   bench_home_motion [repetitions] [build folder ...]
// Every given build folder (the one this program belongs to by default) runs in each
// repetition, in a shuffled order, after one warm-up run; figures are medians with min-max.
// Needs Xvfb, openbox, xdotool and xwininfo.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "bench/bench_builds.h"
#include "bench/bench_fresh_home.h"
#include "bench/bench_real_display.h"
#include "tests/support/openbox_display.h"

namespace {

using zoda::bench::click;
using zoda::bench::findWindow;
using zoda::bench::processCpuMs;
using zoda::bench::stats;
using zoda::bench::uiThreadCpuMs;
using zoda::bench::waitUntil;
using zoda::bench::Window;

const QByteArray kOpenboxConfig =
    "<?xml version=\"1.0\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
    "</openbox_config>\n";

// Time for the start's own work (the speed dial's read, the session's first save) and the
// entrances to end before the page counts as at rest.
constexpr int kSettleMs = 5000;
constexpr int kRestMs = 10000;
constexpr int kPlusMs = 2000;

// Shares of one core, in %: the UI thread's and the process's.
struct Share {
    double ui = 0, process = 0;
};

struct Run {
    bool ok = false;
    Share rest, plus, restAfterPlus;
};

void pause(int ms) {
    waitUntil([] { return false; }, ms, ms);
}

Share shareOver(qint64 pid, int ms) {
    const double ui = uiThreadCpuMs(pid);
    const double process = processCpuMs(pid);
    QElapsedTimer wall;
    wall.start();
    pause(ms);
    const double elapsed = std::max<qint64>(1, wall.elapsed());
    return {100 * (uiThreadCpuMs(pid) - ui) / elapsed,
            100 * (processCpuMs(pid) - process) / elapsed};
}

Run runOnce(const QString& buildDir) {
    Run result;
    QTemporaryDir home;
    QProcessEnvironment env = zoda::bench::freshHomeEnvironment(home.path());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    zoda::bench::BrowserProcess child(buildDir, env, home.filePath(QStringLiteral("browser.log")));
    auto fail = [&](const char* what) {
        const QString log = child.keepLog(QStringLiteral("bench_home_motion_failed.log"));
        std::fprintf(stderr, "%s: %s (log in %s)\n", qPrintable(buildDir), what, qPrintable(log));
        return result;
    };

    if (!child.start()) return fail("did not start");
    const qint64 pid = child.process().processId();
    std::optional<Window> window;
    // Ready: the current tab's chip shows its gold globe.
    if (!waitUntil(
            [&] {
                window = findWindow(QStringLiteral("ZODA Browser"));
                return window && window->area.width() >= 1000 &&
                       zoda::bench::near(
                           zoda::bench::pixel(window->area.x() + 25, window->area.y() + 20),
                           0xffc140, 30);
            },
            60000, 20))
        return fail("never ready");

    pause(kSettleMs);
    result.rest = shareOver(pid, kRestMs);
    click(window->area.topLeft() + QPoint(window->area.width() - 25, 20));
    result.plus = shareOver(pid, kPlusMs);
    result.restAfterPlus = shareOver(pid, kRestMs);
    child.stop();
    result.ok = true;
    return result;
}

struct Figures {
    std::vector<double> restUi, restProcess, plusUi, plusProcess, afterUi, afterProcess;
    int failed = 0;
};

}  // namespace

int main(int argc, char** argv) {
    auto [reps, builds] = zoda::bench::buildsToRun(argc, argv, 5);
    zoda::test::OpenboxDisplay display;
    if (!zoda::bench::startDisplay(display, kOpenboxConfig)) return 1;
    QApplication app(argc, argv);
    zoda::bench::orOwnBuild(builds);

    std::printf(
        "home page motion on a real X display (%s, openbox), %d repetitions after a "
        "warm-up\n",
        display.display().constData(), reps);
    for (const QString& build : std::as_const(builds)) runOnce(build);
    std::map<QString, Figures> figures;
    std::mt19937 shuffle(3317);
    for (int rep = 0; rep < reps; ++rep) {
        QStringList order = builds;
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const QString& build : std::as_const(order)) {
            Figures& f = figures[build];
            const Run r = runOnce(build);
            if (!r.ok) {
                ++f.failed;
                continue;
            }
            f.restUi.push_back(r.rest.ui);
            f.restProcess.push_back(r.rest.process);
            f.plusUi.push_back(r.plus.ui);
            f.plusProcess.push_back(r.plus.process);
            f.afterUi.push_back(r.restAfterPlus.ui);
            f.afterProcess.push_back(r.restAfterPlus.process);
            std::printf(
                "  rep %d %s: rest %.1f / %.1f %%, \"+\" 2 s %.1f / %.1f %%, rest after "
                "\"+\" %.1f / %.1f %% (UI thread / process)\n",
                rep + 1, qPrintable(build), r.rest.ui, r.rest.process, r.plus.ui, r.plus.process,
                r.restAfterPlus.ui, r.restAfterPlus.process);
            std::fflush(stdout);
        }
    }
    std::printf("\n%-46s %s\n", "median (min-max), % of a core", "UI thread / process");
    for (const auto& [build, f] : figures) {
        std::printf("%s (%zu runs, %d failed)\n", qPrintable(build), f.restUi.size(), f.failed);
        std::printf("  %-44s %s / %s\n", "home page at rest, 10 s", qPrintable(stats(f.restUi, 1)),
                    qPrintable(stats(f.restProcess, 1)));
        std::printf("  %-44s %s / %s\n", "\"+\" -> 2 s after it", qPrintable(stats(f.plusUi, 1)),
                    qPrintable(stats(f.plusProcess, 1)));
        std::printf("  %-44s %s / %s\n", "the new tab's home page at rest, 10 s",
                    qPrintable(stats(f.afterUi, 1)), qPrintable(stats(f.afterProcess, 1)));
    }
    return 0;
}
