#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>

namespace zoda {

// Tells the user when the browser's data could not be written (a full disk, above all): one
// message while the condition lasts, naming what could not be saved. The condition lasts
// until each store that failed has written again; the stores themselves try again at their
// next write. Callable from any thread; the message shows on the UI thread.
class StorageNotice : public QObject {
    Q_OBJECT
public:
    static StorageNotice& instance();

    // what: the data, as the user knows it ("the history"); error: the system's words.
    static void writeFailed(const QString& what, const QString& error);
    static void writeSucceeded(const QString& what);
    // Whether some store's last write failed: a writer may skip telling its successes else.
    static bool anyFailing() { return pendingFailures_.load() + failingStores_.load() > 0; }

    // The message for a failed write of what.
    static QString messageFor(const QString& what, const QString& error);
    // Whether error says that the disk (or the user's share of it) is full.
    static bool meansDiskFull(const QString& error);

signals:
    // A message was asked for (shown at the bottom of the application's window).
    void noticed(const QString& text);

private:
    StorageNotice();
    void onFailed(const QString& what, const QString& error);
    void onSucceeded(const QString& what);

    // The stores whose last write failed.
    QSet<QString> failing_;
    // Failures reported and not yet taken in on the UI thread, and failing_'s size.
    static inline std::atomic<int> pendingFailures_{0};
    static inline std::atomic<int> failingStores_{0};
};

}  // namespace zoda
