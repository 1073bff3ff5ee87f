// The program `browser`: opens the top-level window, which starts the engine with the
// application library from data/, and runs the event loop.
#include <QApplication>
#include <QTextStream>
#include <cstdio>

#include "engine/engine_project.h"
#include "host/common/host_description.h"
#include "host_application.h"
#include "zedud_window.h"

int main(int argc, char** argv) {
    // Qt WebEngine is loaded later with app.so; it needs shared GL contexts set up front.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The window is composed through the GPU from its first frame, as it must be once a web view
    // is in it: otherwise the first view that comes in makes the window be made again and its
    // drawing be set up anew while the user's page waits. QT_WIDGETS_RHI=0 keeps the old way.
    if (!qEnvironmentVariableIsSet("QT_WIDGETS_RHI") &&
        qgetenv("QT_QPA_PLATFORM") != "offscreen")
        qputenv("QT_WIDGETS_RHI", "1");
    HostApplication application(argc, argv);

    // Lets the desktop match the window to the installed zoda-browser.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zoda-browser"));

    namespace host = zoda::host;
    auto project = zoda::engine::EngineProject::forFolder(QLatin1String(host::kProjectFolder));
    const auto arguments = host::applicationArguments<QString>(
        QCoreApplication::arguments(), [](const QString& argument) { return argument; });
    project.entrypointArguments = QStringList(arguments.begin(), arguments.end());

    auto window = std::make_unique<ZedudWindow>(project);
    if (!window->open(QLatin1String(host::kWindowTitle), QPoint(host::kWindowX, host::kWindowY),
                      QSize(host::kWindowWidth, host::kWindowHeight))) {
        std::fprintf(stderr, "browser: cannot start: %s\n", qPrintable(window->errorString()));
        return 1;
    }
    window->setExitOnClose(true);
    application.setQuitOnLastWindowClosed(true);
    const int code = application.exec();
    window.reset();
    return code == 0 ? 0 : code;
}
