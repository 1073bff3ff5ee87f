#pragma once

// What the benchmarks that run several builds of the browser side by side on a private X
// display share: their command line, "[repetitions] [build folder ...]", and the display.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/support/openbox_display.h"

namespace zoda::bench {

struct BuildsToRun {
    int repetitions = 5;
    QStringList builds;
};

inline BuildsToRun buildsToRun(int argc, char** argv, int repetitions) {
    BuildsToRun run{repetitions, {}};
    for (int i = 1; i < argc; ++i) {
        bool isNumber = false;
        const int n = QByteArray(argv[i]).toInt(&isNumber);
        if (isNumber)
            run.repetitions = std::max(1, n);
        else
            run.builds << QDir(QString::fromLocal8Bit(argv[i])).absolutePath();
    }
    return run;
}

// None given: the build this program belongs to (once the application exists).
inline void orOwnBuild(QStringList& builds) {
    if (builds.isEmpty())
        builds
            << QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
}

// Starts the display and points Qt at it, before the application exists; false, with the
// reason printed, when it cannot.
inline bool startDisplay(zoda::test::OpenboxDisplay& display, const QByteArray& openboxConfig) {
    QString error;
    if (!display.start(openboxConfig, &error)) {
        std::fprintf(stderr, "no display: %s\n", qPrintable(error));
        return false;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

// The browser of one build as a child process in a home folder of its own, its log kept there;
// stopped when it goes.
class BrowserProcess {
public:
    BrowserProcess(const QString& buildDir, const QProcessEnvironment& env, const QString& log)
        : log_(log) {
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(buildDir);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(log);
        program_ = buildDir + QStringLiteral("/browser");
    }
    ~BrowserProcess() { stop(); }

    bool start() {
        process_.start(program_, {});
        return process_.waitForStarted(10000);
    }
    QProcess& process() { return process_; }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Stops it and keeps a copy of its log in the temporary folder; gives the copy's path.
    QString keepLog(const QString& name) {
        stop();
        const QString copy = QDir::tempPath() + QLatin1Char('/') + name;
        QFile::remove(copy);
        QFile::copy(log_, copy);
        return copy;
    }

private:
    QProcess process_;
    QString program_;
    QString log_;
};

}  // namespace zoda::bench
