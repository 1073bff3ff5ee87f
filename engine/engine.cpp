/*
 * Loads the application library, resolves its entry point and calls it from the event loop. It
 * also places a single root widget inside a host view and runs a one-shot next-frame callback once
 * that root has been laid out. Qt application state changes are forwarded as lifecycle states, and
 * SIGTERM or SIGINT first delivers detached and then exits. The call order matters: load before
 * run, and setView before setRootWidget.
 */
#include "engine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <csignal>

#include "plugin_registrar.h"

namespace zoda::engine {

namespace {

// The most recently constructed engine; the signal path shuts this one down.
Engine* gCurrent = nullptr;
// End 0 is written by the signal handler and end 1 is read on the UI thread by the notifier.
int gSignalFds[2] = {-1, -1};

void onTerminateSignal(int) {
    char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] auto n = ::write(gSignalFds[0], &byte, 1);
}

// SIGTERM and SIGINT become "detached, then quit" on the UI thread.
void installQuitSignals() {
    // Installed at most once per process. If socketpair fails the flag stays false, so a later
    // engine tries again.
    static bool installed = false;
    if (installed) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0) return;
    installed = true;
    auto* notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(gSignalFds[1], &byte, 1);
        if (gCurrent) gCurrent->shutDown();
        // Ending the process is no close request: quit() would ask the windows first, and a
        // locked window refuses.
        QCoreApplication::exit(0);
    });
    // SA_RESTART resumes system calls that the signal interrupted, rather than failing them with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

Engine::Engine(EngineProject project, QObject* parent)
    : QObject(parent), project_(std::move(project)) {
    gCurrent = this;
    // Only a GUI application gets lifecycle forwarding and the quit signals; under a plain
    // QCoreApplication neither is set up.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &Engine::onApplicationStateChanged);
        installQuitSignals();
    }
}

Engine::~Engine() {
    shutDown();
    if (gCurrent == this) gCurrent = nullptr;
}

Engine* Engine::current() {
    return gCurrent;
}

bool Engine::load() {
    const QString path = EngineProject::resolve(project_.aotLibraryPath);
    if (!QFileInfo::exists(path)) {
        error_ = QStringLiteral("The application library %1 was not found").arg(path);
        return false;
    }
    library_ = std::make_unique<QLibrary>(path);
    if (!library_->load()) {
        error_ = QStringLiteral("The application library %1 could not be loaded: %2")
                     .arg(path, library_->errorString());
        return false;
    }
    // An empty entry point name in the project falls back to kDefaultEntryPoint.
    const QByteArray symbol = project_.dartEntrypoint.isEmpty() ? QByteArray(kDefaultEntryPoint)
                                                                : project_.dartEntrypoint.toUtf8();
    entry_ = reinterpret_cast<AppEntryPoint>(library_->resolve(symbol.constData()));
    if (!entry_) {
        error_ = QStringLiteral("The application library %1 has no entry point %2")
                     .arg(path, QString::fromUtf8(symbol));
        return false;
    }
    return true;
}

void Engine::run() {
    if (!entry_) return;
    // argStorage_ is filled completely before any c_str pointer is taken, so the pointers in argv_
    // stay valid. argv_ ends with nullptr, like a C argv.
    argStorage_.clear();
    argv_.clear();
    for (const auto& arg : project_.entrypointArguments) argStorage_.push_back(arg.toStdString());
    for (const auto& arg : argStorage_) argv_.push_back(arg.c_str());
    argv_.push_back(nullptr);
    // Deferred to the event loop, so run returns before the entry point starts. The count passed
    // excludes the nullptr terminator.
    QTimer::singleShot(0, this,
                       [this] { entry_(static_cast<int>(argStorage_.size()), argv_.data()); });
}

PluginRegistrar* Engine::registrarForPlugin(const QString& pluginName) {
    // Registrars are cached by plugin name, so repeated calls for the same name return the same
    // registrar.
    auto it = registrars_.find(pluginName);
    if (it != registrars_.end()) return *it;
    auto* registrar = new PluginRegistrar(this, pluginName);
    registrars_.insert(pluginName, registrar);
    return registrar;
}

void Engine::setView(QWidget* view) {
    view_ = view;
    // A layout is added only if the view has none yet; with zero margins and spacing the root
    // fills the view.
    if (view_ && !view_->layout()) {
        auto* layout = new QVBoxLayout(view_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
}

void Engine::setRootWidget(QWidget* root) {
    // Without a view the root is ignored entirely and is not reparented.
    if (!view_) return;
    // A different previous root is removed and deleted later; setting the same root again only
    // adds it back.
    if (root_ && root_ != root) {
        view_->layout()->removeWidget(root_);
        root_->deleteLater();
    }
    root_ = root;
    root->setParent(view_);
    view_->layout()->addWidget(root);
    root->show();
    scheduleFrame();
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    nextFrame_ = std::move(callback);
    scheduleFrame();
}

void Engine::forceRedraw() {
    if (view_) view_->update();
    scheduleFrame();
}

// Only repaints the view; nothing else is reloaded.
void Engine::reloadSystemFonts() {
    if (view_) view_->update();
}

void Engine::scheduleFrame() {
    // Several requests made before the queued frame runs collapse into one. Nothing is queued
    // without a callback and a root.
    if (frameScheduled_ || !nextFrame_ || !root_) return;
    frameScheduled_ = true;
    QTimer::singleShot(0, this, &Engine::drawFrame);
}

void Engine::drawFrame() {
    // The flag is cleared first, so a frame can be scheduled again from within the callback.
    frameScheduled_ = false;
    if (!view_ || !root_ || !nextFrame_) return;
    // The content is laid out before the window is shown, so that its first paint is the
    // first frame; the window paints it itself, nothing is rendered beforehand.
    view_->ensurePolished();
    if (auto* layout = view_->layout()) layout->activate();
    // The callback is taken out and cleared before it runs, so a new next-frame callback set
    // during the call is kept rather than wiped.
    auto callback = std::move(nextFrame_);
    nextFrame_ = nullptr;
    callback();
}

void Engine::onApplicationStateChanged(Qt::ApplicationState state) {
    // After shutdown, state changes are dropped, so detached stays the last state delivered.
    if (shutDown_) return;
    switch (state) {
        case Qt::ApplicationActive:
            Lifecycle::instance()->deliver(AppLifecycleState::resumed);
            break;
        case Qt::ApplicationInactive:
            Lifecycle::instance()->deliver(AppLifecycleState::inactive);
            break;
        case Qt::ApplicationHidden:
            Lifecycle::instance()->deliver(AppLifecycleState::hidden);
            break;
        case Qt::ApplicationSuspended:
            Lifecycle::instance()->deliver(AppLifecycleState::paused);
            break;
    }
}

void Engine::shutDown() {
    // Both the destructor and the signal path call this; the guard delivers detached only once.
    if (shutDown_) return;
    shutDown_ = true;
    Lifecycle::instance()->deliver(AppLifecycleState::detached);
}

}  // namespace zoda::engine
