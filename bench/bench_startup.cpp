// Process start to the first frame of the browser window (the moment the host shows it),
// with the real host, engine, plugins and data/app.so. Prints the figures of several runs
// of a fresh process each.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "host/zedud_window.h"

namespace {

// Milliseconds since this process was started, from the kernel's record of its start.
double msSinceProcessStart() {
    // Reads the whitespace-separated fields of /proc/self/stat one by one and stops after the
    // 22nd, so field holds the process start time, counted in clock ticks since boot.
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    const double startTicks = std::stod(field);
    timespec uptime{};
    // CLOCK_BOOTTIME counts from the same boot as the start time, so the two can be subtracted
    // directly.
    clock_gettime(CLOCK_BOOTTIME, &uptime);
    const double nowMs = uptime.tv_sec * 1000.0 + uptime.tv_nsec / 1e6;
    // Converts ticks to milliseconds and subtracts; for example, 12345 ticks at 100 ticks a second
    // is a start at 123450 ms, so a clock reading of 124000 ms gives 550 ms.
    return nowMs - startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int runOnce(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/../data");
    ZedudWindow window(zoda::engine::EngineProject::forFolder(data));
    if (!window.open(QStringLiteral("browser"), QPoint(10, 10), QSize(1280, 720))) return 1;
    // Checks every millisecond until the window is visible, then prints the age of the process
    // once and quits, so the child's only output is that one number.
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, &app, [&] {
        if (!window.isVisible()) return;
        std::printf("%.1f\n", msSinceProcessStart());
        std::fflush(stdout);
        app.quit();
    });
    poll->start(1);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // The child mode: each run re-executes this binary with --once, so every figure comes from a
    // freshly started process.
    if (argc > 1 && std::string(argv[1]) == "--once") return runOnce(argc, argv);
    const int runs = 5;
    QCoreApplication app(argc, argv);
    std::printf("process start to first frame (ms), %d fresh processes:\n", runs);
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        // A new temporary home for each run, so every child starts with an empty profile.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path() + QStringLiteral("/Documents"));
        // Offscreen is the default; a platform the caller has already set is kept.
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--once")});
        child.waitForFinished(60000);
        // The child's whole output, trimmed, is read as the figure for that run.
        const double ms = child.readAllStandardOutput().trimmed().toDouble();
        total += ms;
        std::printf("  run %d: %.1f\n", i + 1, ms);
    }
    // A plain average over all runs.
    std::printf("  mean: %.1f\n", total / runs);
    return 0;
}
