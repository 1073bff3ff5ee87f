/*
 * Gathers write failures and successes from any thread into one object that lives on the UI
 * thread, and shows one error snack bar when the first store starts failing. writeFailed counts
 * the failure at once and hands it to the UI thread. onFailed records the store and updates the
 * atomic counts that anyFailing reads; only for the first failing store does it log, emit noticed
 * and show the bar. writeSucceeded removes the store, so a new message can appear only after every
 * failing store has succeeded again.
 */
#include "storage_notice.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include "app/config/zoda_theme.h"
#include "debug_log.h"
#include "navigator.h"
#include "overlays.h"
#include "snack_bar_controller.h"

namespace zoda {

namespace {

constexpr int kNoticeMs = 8000;

// On the UI thread, however the call came.
template <typename Call>
void onUiThread(Call call) {
    // A call made on the notice's own thread runs at once; from any other thread it is queued
    // there, with what and error captured by value.
    StorageNotice* notice = &StorageNotice::instance();
    if (QThread::currentThread() == notice->thread()) {
        call(notice);
        return;
    }
    QMetaObject::invokeMethod(
        notice, [notice, call] { call(notice); }, Qt::QueuedConnection);
}

}  // namespace

// Moving it to the application's thread makes queued calls run there, even when another thread
// created it.
StorageNotice::StorageNotice() {
    // Made by whichever thread reports first; it lives where the messages show.
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

StorageNotice& StorageNotice::instance() {
    // Allocated and never deleted, so it is not destroyed at exit.
    static StorageNotice* notice = new StorageNotice;
    return *notice;
}

// Case-insensitive substring checks on the error text; e.g. "database or disk is full" matches the
// first one.
bool StorageNotice::meansDiskFull(const QString& error) {
    return error.contains(QStringLiteral("disk is full"), Qt::CaseInsensitive) ||
           error.contains(QStringLiteral("No space left"), Qt::CaseInsensitive) ||
           error.contains(QStringLiteral("quota exceeded"), Qt::CaseInsensitive);
}

QString StorageNotice::messageFor(const QString& what, const QString& error) {
    if (meansDiskFull(error))
        return QStringLiteral("The disk is full: ") + what +
               QStringLiteral(
                   " could not be saved. Free some space; it is saved again at the "
                   "next change.");
    // Capitalizes only the first character of what; e.g. "the history" with the error "x" gives
    // "The history could not be saved: x".
    return what.left(1).toUpper() + what.mid(1) + QStringLiteral(" could not be saved: ") + error;
}

void StorageNotice::writeFailed(const QString& what, const QString& error) {
    // At once: the successes reported meanwhile from other threads are not skipped.
    ++pendingFailures_;
    onUiThread([what, error](StorageNotice* notice) { notice->onFailed(what, error); });
}

void StorageNotice::writeSucceeded(const QString& what) {
    onUiThread([what](StorageNotice* notice) { notice->onSucceeded(what); });
}

void StorageNotice::onFailed(const QString& what, const QString& error) {
    const bool first = failing_.isEmpty();
    failing_.insert(what);
    // failingStores_ is raised before pendingFailures_ drops, so their sum, which anyFailing
    // reads, never falls to zero while this failure is being taken in.
    failingStores_ = int(failing_.size());
    --pendingFailures_;
    if (!first) return;
    const QString text = messageFor(what, error);
    debugPrint(QStringLiteral("[Storage] ") + text);
    emit noticed(text);
    QWidget* anchor = Navigator::root();
    if (!anchor) anchor = QApplication::activeWindow();
    // Without a window to anchor the bar to, only the log and the noticed signal report the
    // failure.
    if (!anchor) return;
    SnackBar bar;
    bar.text = text;
    bar.backgroundColor = ZODATheme::errorRed;
    bar.textColor = ZODATheme::primaryText;
    bar.durationMs = kNoticeMs;
    showSnackBar(anchor, bar);
}

void StorageNotice::onSucceeded(const QString& what) {
    failing_.remove(what);
    failingStores_ = int(failing_.size());
}

}  // namespace zoda
