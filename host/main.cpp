// The program `browser`: opens the top-level window, which starts the engine with the
// application library from data/, and runs the event loop.
#include <QApplication>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include "engine/channel_registry.h"
#include "engine/engine_project.h"
#include "host/common/host_description.h"
#include "host_application.h"
#include "plugins/instance/instance_channel.h"
#include "single_instance.h"
#include "zedud_window.h"

namespace {

QtMessageHandler gPreviousHandler = nullptr;

// The window system is reached while the application object is made; when it cannot be (no
// display, a display that does not answer) Qt ends the process with abort(). The program
// says why instead, and exits as it does when its window cannot be opened.
void exitWhenNoWindowSystem(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type != QtFatalMsg) {
        if (gPreviousHandler) gPreviousHandler(type, context, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArray where;
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        where = "the window system \"" + platform + "\" could not be started";
    else if (display.isEmpty() && wayland.isEmpty())
        where = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    else if (!display.isEmpty())
        where = "the display \"" + display + "\" could not be opened";
    else
        where = "the Wayland display \"" + wayland + "\" could not be opened";
    std::fprintf(stderr, "browser: cannot start: %s.\n%s\n", where.constData(),
                 qPrintable(message));
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt WebEngine is loaded later with app.so; it needs shared GL contexts set up front.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The window is composed through the GPU from its first frame, as it must be once a web view
    // is in it: otherwise the first view that comes in makes the window be made again and its
    // drawing be set up anew while the user's page waits. QT_WIDGETS_RHI=0 keeps the old way.
    if (!qEnvironmentVariableIsSet("QT_WIDGETS_RHI") && qgetenv("QT_QPA_PLATFORM") != "offscreen")
        qputenv("QT_WIDGETS_RHI", "1");
    gPreviousHandler = qInstallMessageHandler(exitWhenNoWindowSystem);
    HostApplication application(argc, argv);
    qInstallMessageHandler(gPreviousHandler);

    // Lets the desktop match the window to the installed zoda-browser.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zoda-browser"));

    namespace host = zoda::host;
    auto project = zoda::engine::EngineProject::forFolder(QLatin1String(host::kProjectFolder));
    const auto arguments = host::applicationArguments<QString>(
        QCoreApplication::arguments(), [](const QString& argument) { return argument; });
    project.entrypointArguments = QStringList(arguments.begin(), arguments.end());

    // A second start on the profile hands its addresses to the running browser and ends.
    SingleInstance instance(SingleInstance::defaultProfileFolder());
    switch (instance.start(project.entrypointArguments)) {
        case SingleInstance::Start::handedOver:
            return 0;
        case SingleInstance::Start::failed:
            std::fprintf(stderr, "browser: cannot start: %s\n", qPrintable(instance.errorString()));
            return 1;
        case SingleInstance::Start::primary:
            break;
    }
    zoda::plugins::InstanceChannel instanceChannel;
    zoda::engine::ChannelRegistry::instance().publish(zoda::plugins::kInstanceChannel,
                                                      &instanceChannel);

    auto window = std::make_unique<ZedudWindow>(project);
    if (!window->open(QLatin1String(host::kWindowTitle), QPoint(host::kWindowX, host::kWindowY),
                      QSize(host::kWindowWidth, host::kWindowHeight))) {
        std::fprintf(stderr, "browser: cannot start: %s\n", qPrintable(window->errorString()));
        return 1;
    }
    window->setExitOnClose(true);
    ZedudWindow* shown = window.get();
    QObject::connect(&instance, &SingleInstance::activationRequested, shown,
                     [shown, &instanceChannel](const QList<QUrl>& urls) {
                         shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
                         shown->show();
                         shown->raise();
                         shown->activateWindow();
                         emit instanceChannel.openRequested(urls);
                     });
    application.setQuitOnLastWindowClosed(true);
    const int code = application.exec();
    window.reset();
    return code == 0 ? 0 : code;
}
