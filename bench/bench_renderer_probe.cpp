// What it costs the UI thread to learn, at the first question of the software-renderer policy,
// which OpenGL renderer draws the windows (an OpenGL context and an offscreen surface made,
// made current and asked for GL_RENDERER): each run is a fresh process on a private X display
// (Xvfb, whose OpenGL is Mesa's llvmpipe), with the application attributes the browser sets.
//   bench_renderer_probe [runs]       (10 by default)
// Needs Xvfb and openbox.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <vector>

#include "bench/bench_builds.h"
#include "bench/bench_real_display.h"
#include "plugins/software_renderer.h"

namespace {

constexpr char kChildFlag[] = "--probe-once";

// In the child: the first question, timed; a second one shows what it costs once known.
int probeOnce(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    const bool active = zoda::SoftwareRendererPolicy::active();
    const double first = timer.nsecsElapsed() / 1e6;
    timer.restart();
    zoda::SoftwareRendererPolicy::active();
    const double again = timer.nsecsElapsed() / 1e6;
    std::printf("%.3f %.4f %d\n", first, again, active ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0) return probeOnce(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    zoda::test::OpenboxDisplay display;
    if (!zoda::bench::startDisplay(display,
                                   "<?xml version=\"1.0\"?>\n"
                                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n"))
        return 1;
    // The switch would answer without the probe.
    unsetenv(zoda::SoftwareRendererPolicy::switchVariable);
    QCoreApplication app(argc, argv);

    std::vector<double> first, again;
    int active = 0;
    for (int i = 0; i < runs + 1; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        child.waitForFinished(30000);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3) {
            std::fprintf(stderr, "run %d gave no figure\n", i);
            continue;
        }
        // The first run warms the disk cache of the GL libraries.
        if (i == 0) continue;
        first.push_back(f[0].toDouble());
        again.push_back(f[1].toDouble());
        active += f[2].toInt();
    }
    std::printf("renderer probe on %s, %zu fresh processes (after one warm-up), median (min-max)\n",
                display.display().constData(), first.size());
    std::printf("  %-40s %s ms\n", "first question (the probe)",
                qPrintable(zoda::bench::stats(first, 1)));
    std::printf("  %-40s %s ms\n", "each question after it",
                qPrintable(zoda::bench::stats(again, 4)));
    std::printf("  policy active in %d of %zu\n", active, first.size());
    return 0;
}
