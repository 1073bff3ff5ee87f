// The program `browser`: opens the top-level window, which starts the engine with the
// application library from data/, and runs the event loop.
#include <QApplication>
#include <QTextStream>
#include <cstdio>

#include "engine/engine_project.h"
#include "host_application.h"
#include "zedud_window.h"

int main(int argc, char** argv) {
    // Qt WebEngine is loaded later with app.so; it needs shared GL contexts set up front.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HostApplication application(argc, argv);

    auto project = zoda::engine::EngineProject::forFolder(QStringLiteral("data"));
    const QStringList args = QCoreApplication::arguments();
    project.entrypointArguments = args.mid(1);

    auto window = std::make_unique<ZedudWindow>(project);
    if (!window->open(QStringLiteral("browser"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "browser: cannot start: %s\n", qPrintable(window->errorString()));
        return 1;
    }
    window->setExitOnClose(true);
    application.setQuitOnLastWindowClosed(true);
    const int code = application.exec();
    window.reset();
    return code == 0 ? 0 : code;
}
