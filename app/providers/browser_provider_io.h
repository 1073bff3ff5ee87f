#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

// File and window helpers of the browser state.
namespace zoda {

// Creates or truncates the file and writes bytes. Errors reach the caller.
QCoro::Task<> writeBytesToFile(QString path, QByteArray bytes);
// Creates or truncates the file and writes text as UTF-8. Errors reach the caller.
QCoro::Task<> writeStringToFile(QString path, QString text);
// Creates the folder and any missing parents; an existing folder is no error.
QCoro::Task<> createDirectory(QString path);
// The user's documents folder.
QCoro::Task<QString> getAppDocsPath();

// Locks the window for an exam (on) or gives it back (off) through the window manager. A
// failing call is logged and ends the sequence there; nothing reaches the caller.
QCoro::Task<> setFullscreen(bool on);

}  // namespace zoda
