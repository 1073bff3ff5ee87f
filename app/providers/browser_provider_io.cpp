/*
 * Writes files on a worker thread, creates private folders, and locks or unlocks the window for
 * exam mode. A write runs `writeFile` through QtConcurrent, gets back an error text, and turns a
 * non-empty one into a `std::runtime_error` for the caller. `setFullscreen` gets the window
 * manager, waits for it to initialize, then awaits each step of the lock or unlock sequence in
 * turn. Any exception is logged and swallowed, so the steps after a failing one are skipped.
 */
#include "browser_provider_io.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <stdexcept>

#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/platform/paths.h"
#include "app/platform/private_files.h"
#include "app/utils/window_manager_access.h"
#include "plugins/window_manager/window_manager_channel.h"

namespace zoda {

namespace {

// Writes on a worker thread: a saved page with its images inlined runs to megabytes. The
// error text comes back empty on success.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate makes a shorter new content replace the old file whole, with no old tail left
    // behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QStringLiteral("Cannot open file '%1': %2").arg(path, file.errorString());
    }
    // A partial write counts as a failure, and the flush makes buffered write errors show up here
    // rather than at close.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        return QStringLiteral("Cannot write file '%1': %2").arg(path, file.errorString());
    }
    return QString();
}

QCoro::Task<> writeInBackground(QString path, QByteArray bytes) {
    // The lambda holds its own copies of path and bytes, so the worker thread does not depend on
    // the coroutine's frame.
    auto work = [path, bytes] { return writeFile(path, bytes); };
    QFuture<QString> future = QtConcurrent::run(work);
    // The coroutine resumes once the worker has finished and its error text is ready.
    const QString error = co_await future;
    // An empty text means success; any other text is rethrown so that errors reach the caller as
    // exceptions.
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

QCoro::Task<> lockWindow(plugins::WindowManagerChannel* wm) {
    // Each step is awaited before the next, so the window is locked in this fixed order and a
    // failure stops the sequence there.
    co_await wm->setTitleBarStyle(plugins::TitleBarStyle::hidden, true);
    co_await wm->setPreventClose(true);
    co_await wm->setClosable(false);
    co_await wm->setMinimizable(false);
    co_await wm->setMaximizable(false);
    co_await wm->setFullScreen(true);
    co_await wm->setAlwaysOnTop(true);
    debugPrint(
        QStringLiteral("[Lockdown] Exam lockdown enabled (all buttons disabled, fullscreen)"));
}

QCoro::Task<> unlockWindow(plugins::WindowManagerChannel* wm) {
    // Fullscreen is left first, then the title bar, closing and resizing are restored, and
    // always-on-top is dropped near the end.
    co_await wm->setFullScreen(false);
    co_await wm->setTitleBarStyle(plugins::TitleBarStyle::normal, true);
    const QString title = QStringLiteral("ZODA Browser");
    co_await wm->setTitle(title);
    co_await wm->setPreventClose(false);
    co_await wm->setClosable(true);
    co_await wm->setMinimizable(true);
    co_await wm->setMaximizable(true);
    co_await wm->setAlwaysOnTop(false);
    co_await wm->unmaximize();
    debugPrint(QStringLiteral("[Lockdown] Exam lockdown disabled, title bar restored"));
}

}  // namespace

QCoro::Task<> writeBytesToFile(QString path, QByteArray bytes) {
    co_await writeInBackground(std::move(path), std::move(bytes));
}

QCoro::Task<> writeStringToFile(QString path, QString text) {
    QByteArray bytes = text.toUtf8();
    co_await writeInBackground(std::move(path), std::move(bytes));
}

QCoro::Task<> createDirectory(QString path) {
    // Saved pages and their screenshots: for the user alone.
    if (!paths::makePrivateFolder(path)) {
        throw std::runtime_error(
            QStringLiteral("Cannot create directory '%1'").arg(path).toStdString());
    }
    co_return;
}

QCoro::Task<QString> getAppDocsPath() {
    co_return paths::documentsDirectory();
}

QCoro::Task<> setFullscreen(bool on) {
    debugPrint(QStringLiteral("[Lockdown] setFullscreen called with: ") +
               (on ? QStringLiteral("true") : QStringLiteral("false")));
    // Catches a missing window manager, a failed initialization and a failed step alike; nothing
    // propagates to the caller.
    try {
        plugins::WindowManagerChannel* wm = requireWindowManager();
        co_await wm->ensureInitialized();
        if (on) {
            co_await lockWindow(wm);
        } else {
            co_await unlockWindow(wm);
        }
    } catch (...) {
        debugPrint(QStringLiteral("[Lockdown] Error: ") +
                   describeException(std::current_exception()));
    }
}

}  // namespace zoda
