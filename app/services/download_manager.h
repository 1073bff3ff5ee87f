#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/download_item.h"
#include "app/platform/change_notifier.h"
#include "plugins/webview/webview_channel.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace zoda::sql {
class Database;
}

namespace zoda {

// Fetches what pages offer for download into the user's downloads folder and keeps a record
// of every download in its own database, "downloads.db" in the database layer's folder. It
// notifies on every change, every received chunk included; the table is written only at state
// changes (three writes per download).
//
// Every database step waits until the file has been opened and the stored records loaded, so
// a download started meanwhile keeps its place, its status and its rows. When the file cannot
// be opened the manager goes on in memory only.
class DownloadManager : public ChangeNotifier {
    Q_OBJECT
public:
    // Starts opening the database and loading the stored records without waiting.
    DownloadManager();
    ~DownloadManager() override;

    // Every download of every user: the stored ones in store order, then this run's in the
    // order they were started.
    QList<DownloadItem> downloads() const;
    // The downloads whose userId is userId, in list order.
    QList<DownloadItem> getDownloadsForUser(const QString& userId) const;
    // The first download with id, or nothing.
    std::optional<DownloadItem> download(const QString& id) const;

    // Checks the storage permission and the downloads folder, records a pending download of
    // url under the safe form of fileName for userId, and starts its transfer without waiting
    // for it. Gives the name the file is saved under (cleaned, shortened, or numbered beside a
    // file of that name). A refusal (no permission, no folder) is logged and gives none. The
    // request carries nothing of any page.
    QCoro::Task<std::optional<QString>> startDownload(QString url, QString fileName,
                                                      QString userId);
    // Takes over a download that a page started, which the web view engine fetches itself
    // with the page's own request: accepts it into the downloads folder at once (the engine
    // asks only now) under the safe form of fileName, and keeps its record as startDownload
    // does. Gives the name as startDownload does, or none when there is no downloads folder
    // (the download is then dropped). Without the storage permission the transfer is ended
    // and nothing is recorded.
    std::optional<QString> adoptDownload(plugins::WebViewDownload* download, QString fileName,
                                         QString userId);

    // The name a suggested file name is saved under: its last path component, without
    // control, format (bidi) characters and runs of blanks, without leading or trailing
    // blanks and dots, cut to what the file system takes; "download_" + ms when nothing is left.
    // maxBytes is what the name may take of the file system.
    static QString safeFileName(const QString& suggested, qint64 ms,
                                qsizetype maxBytes = kMaxNameBytes);
    // What a file name may take of the file system: 255 bytes on the common ones.
    static constexpr qsizetype kMaxNameBytes = 255;
    // The download becomes cancelled, whatever its status, and its transfer ends at once.
    // Throws std::out_of_range for an id that no download has.
    QCoro::Task<> cancelDownload(QString id);
    // Forgets every download with id; the file stays on disk.
    QCoro::Task<> removeDownload(QString id);
    // Forgets every completed download of every user; the files stay on disk.
    QCoro::Task<> clearCompleted();

    // Completes once the stored records have been loaded, or the opening has failed.
    QCoro::Task<> whenReady();
    bool isReady() const { return _ready; }
    // Whether the database is open (false until the opening has finished, or when it failed).
    bool isConnected() const { return _database != nullptr; }

signals:
    // The stored records have been loaded, or the opening has failed; once.
    void ready();

private:
    using ItemPtr = std::shared_ptr<DownloadItem>;

    QCoro::Task<> _initDatabase();
    QCoro::Task<> _loadDownloads();
    // Both write the item as it is once the database is ready.
    QCoro::Task<> _saveDownload(ItemPtr item);
    QCoro::Task<> _updateDownload(ItemPtr item);
    // Writes the item with its new status and only then shows that status, with one
    // notification, so that a listener never sees a status that is not stored yet. False when
    // the item was cancelled meanwhile (the cancel stands) or the manager is gone.
    QCoro::Task<bool> _publishStatus(ItemPtr item, DownloadStatus status);
    QCoro::Task<> _deleteRow(QString id);
    QCoro::Task<> _performDownload(ItemPtr item);
    // The transfer of a started item, from the request to the closed file. Throws on errors.
    QCoro::Task<> _transfer(ItemPtr item, QNetworkAccessManager* client);
    // Records an adopted download and follows the engine's transfer to its end.
    QCoro::Task<> _followDownload(ItemPtr item, QPointer<plugins::WebViewDownload> download);
    // The engine's transfer moved: its counts, and its outcome once it has one.
    void _onEngineProgress(const ItemPtr& item, plugins::WebViewDownload* download);
    QCoro::Task<> _finishEngineDownload(ItemPtr item, plugins::WebViewDownload::State state,
                                        QString error);
    // The item's name (of at most maxNameBytes) and path in folder, reserved for it.
    ItemPtr _newDownload(const QString& folder, const QString& url, const QString& fileName,
                         const QString& userId, qsizetype maxNameBytes = kMaxNameBytes);
    // Logs the error and shows the item failed (its row written when it can be).
    QCoro::Task<> _markFailed(ItemPtr item, QString error);
    // Lists a new item and writes its row; on a failed write it is failed and the error thrown.
    QCoro::Task<> _record(ItemPtr item);

    void _markReady();
    QString _uniqueId(qint64 ms) const;
    QString _freeFileName(const QString& folder, const QString& name, qsizetype maxBytes) const;
    bool _isListed(const ItemPtr& item) const;

    QList<ItemPtr> _downloads;
    std::shared_ptr<sql::Database> _database;
    bool _ready = false;
    // The running transfers' replies, so that a cancel can end them at once.
    QHash<const DownloadItem*, QPointer<QNetworkReply>> _replies;
    // The same for the transfers the engine runs.
    QHash<const DownloadItem*, QPointer<plugins::WebViewDownload>> _engineDownloads;
    // Paths handed to downloads of this run whose files may not exist yet.
    QSet<QString> _reservedPaths;
};

}  // namespace zoda
