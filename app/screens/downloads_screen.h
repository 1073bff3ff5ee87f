#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QWidget>

#include "app/models/download_item.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zoda {

class DownloadItemCard;
class DownloadManager;

// The current user's downloads with their live progress: cancel a running one, open a finished
// file with its default application, delete a record, clear the finished records. It keeps no
// state of its own and follows every notification of the download manager and of the
// sign-in state. The screen of the route "/downloads".
class DownloadsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DownloadsScreen(QWidget* parent = nullptr);

    // "0 B", "1023 B", "1.5 KB", "1024.0 KB", "1.0 MB", "1.0 GB": steps of 1024, one decimal
    // rounded half up.
    static QString _formatBytes(qint64 bytes);
    // The line under a finished, failed, cancelled or pending record.
    static QString _getStatusText(const DownloadItem& item);
    // The line under a running record: "42% • 1.5 MB / 3.6 MB".
    static QString _getProgressText(const DownloadItem& item);
    // Whose downloads are shown (and whose new downloads are): the signed-in user's uid, or
    // "anonymous" for a guest.
    static QString currentUserId();

    // The system's answer to opening a file: done, or not with a message.
    struct OpenAnswer {
        bool done = false;
        QString message;
    };
    // Asks the system to open the file with its default application and waits for its answer.
    static QCoro::Task<OpenAnswer> openWithDefaultApplication(QString path);

    // The title bar's "Clear completed" action; shown while a completed record is listed.
    QAbstractButton* clearCompletedButton() const;
    // One card per listed record, in list order.
    QList<DownloadItemCard*> cards() const { return cards_; }
    // The "No downloads yet" view, current while the list is empty.
    QWidget* emptyView() const { return empty_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildAppBar();
    QWidget* _buildEmptyState();
    void _rebuild();
    // The "OPEN" button: checks the file, asks the system to open it, and explains a refusal.
    QCoro::Task<> _openFile(DownloadItem item);
    // A tap on a completed card: opens at once, and only logs a refusal.
    QCoro::Task<> _openFileDirectly(DownloadItem item);

    DownloadManager* manager_ = nullptr;
    QPushButton* back_ = nullptr;
    QToolButton* clear_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QList<DownloadItemCard*> cards_;
};

}  // namespace zoda
