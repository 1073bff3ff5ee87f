#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/models/extension_model.h"
#include "app/models/history_model.h"
#include "app/models/workspace_model.h"
#include "app/platform/sql_database.h"

namespace zoda {

// The main store "zoda_browser.db": per-user history, bookmarks, speed dial, workspaces and
// their pages, saved offline pages, the catalogue-script cache and the AI chat history. Every
// row carries the user id it belongs to and every query filters on it. Every operation opens
// the file on first use; errors reach the caller through co_await.
class DatabaseService {
public:
    // The process-wide store over databasePath(), created on first use and never closed.
    static DatabaseService& instance();
    // "zoda_browser.db" in the documents folder.
    static QString databasePath();

    // A store over the file at path (the process uses instance(); tests use their own files).
    explicit DatabaseService(QString path);
    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    static constexpr int kVersion = 5;
    const QString& path() const { return mPath; }

    // The open connection; opened, created or upgraded on first use. A file that is not a
    // database, is damaged or fails its creation or upgrade is moved aside as
    // "<name>.corrupt-<time>" and a new store is created in its place; a file that cannot be
    // opened at all is left alone. After a failed open the next call tries again.
    QCoro::Task<std::shared_ptr<sql::Database>> database();
    // What the user should be told about a file that was moved aside; empty when none was.
    const QString& recoveryNotice() const { return recoveryNotice_; }

    // Workspaces: the user's, default first then oldest first; a user without any first gets
    // DefaultWorkspaces::all().
    QCoro::Task<QList<WorkspaceModel>> getWorkspaces(QString userId);

    // Pages added to a workspace, newest first.
    QCoro::Task<sql::Rows> getWorkspacePages(QString workspaceId, QString userId);
    // Replaces a page already there for the same URL, workspace and user.
    QCoro::Task<qint64> addWorkspacePage(QString title, QString url, QString userId,
                                         QString workspaceId);

    // Speed dial: most visited first, then by position; at most 12.
    QCoro::Task<sql::Rows> getSpeedDial(QString userId);
    // Counts a visit of url: a known URL gets visit_count + 1 and a new last_visited (its title
    // and icon stay); a new one is added with visit_count 1.
    QCoro::Task<> updateSpeedDial(QString url, QString title, std::optional<QString> iconUrl,
                                  QString userId);
    struct RestoredSpeedDial {
        QString url;
        QString title;
        std::optional<QString> iconUrl;
        qint64 visitCount = 0;
    };
    // Speed-dial entries brought back from the cloud, all in one transaction: each is added with
    // its visitCount (at least 1) when its url is not there yet; an entry already there keeps its
    // own count. How many it added.
    QCoro::Task<int> restoreSpeedDials(QList<RestoredSpeedDial> entries, QString userId);

    // Bookmarks of a workspace, newest first.
    QCoro::Task<sql::Rows> getBookmarks(QString userId, QString workspaceId);
    // The default workspace's; an overload rather than a default argument, which would be built
    // inside the caller's co_await operand (GCC 12).
    QCoro::Task<sql::Rows> getBookmarks(QString userId);
    // The id of the bookmark of url in that workspace; added when there is none.
    QCoro::Task<qint64> addBookmark(std::optional<QString> faviconUrl, QString title, QString url,
                                    QString userId, QString workspaceId);
    struct NewBookmark {
        std::optional<QString> faviconUrl;
        QString title;
        QString url;
        QString workspaceId;
    };
    // addBookmark for each, all in one transaction; the ids in the same order.
    QCoro::Task<QList<qint64>> addBookmarks(QList<NewBookmark> bookmarks, QString userId);
    QCoro::Task<bool> isBookmarked(QString url, QString userId, QString workspaceId);
    QCoro::Task<int> deleteBookmark(qint64 id, QString userId);

    // The latest visit of each URL, newest first, at most limit.
    // Its statement (bound: user id, limit), read from the history indexes.
    static QString latestVisitsQuery();
    QCoro::Task<QList<HistoryModel>> getAllHistory(int limit, QString userId);
    // Stores model for userId (always a new row); its row id.
    QCoro::Task<qint64> addHistory(HistoryModel model, QString userId);
    // Adds each visit unless the user has one of the same URL at the same time (so a restore run
    // twice stores each visit once), all in one transaction; how many it added.
    QCoro::Task<int> addHistoryBatchIfNew(QList<HistoryModel> models, QString userId);
    QCoro::Task<int> deleteHistory(qint64 id, QString userId);
    QCoro::Task<int> clearHistory(QString userId);
    // Deletes every history row of the user in one step and gives the screenshot paths those
    // rows held (each once), so that no visit can gain one in between unseen.
    QCoro::Task<QStringList> clearHistoryListingScreenshots(QString userId);
    // Gives the user's visit id the screenshot at path when it has none yet; the number of
    // rows changed (0 when the visit is gone).
    QCoro::Task<int> setHistoryScreenshot(qint64 id, QString userId, QString path);

    // Saved offline pages, newest first. Deleting a row leaves its files to the caller.
    QCoro::Task<qint64> savePage(QString htmlPath, std::optional<QString> screenshotPath,
                                 QString title, QString url, QString userId);
    QCoro::Task<sql::Rows> getSavedPages(QString userId);
    QCoro::Task<int> deleteSavedPage(qint64 id, QString userId);

    // Catalogue-script cache. A script id has one row: caching it for another user moves it.
    QCoro::Task<QList<ExtensionModel>> getEnabledExtensions(QString userId);
    QCoro::Task<QList<ExtensionModel>> getCachedExtensions(QString userId);
    QCoro::Task<> cacheExtension(ExtensionModel model, QString userId);
    QCoro::Task<> toggleExtension(qint64 id, bool enabled, QString userId);

    // AI chat messages; the table and its image_url column are made sure of before each use.
    QCoro::Task<> ensureAiChatTable();
    // The user's newest 500 messages, oldest first.
    QCoro::Task<sql::Rows> getAiMessages(QString userId);
    QCoro::Task<qint64> saveAiMessage(QString content, std::optional<QString> imageUrl,
                                      bool isError, bool isUser, QString userId);
    QCoro::Task<int> clearAiMessages(QString userId);
    QCoro::Task<int> deleteAiMessage(qint64 id, QString userId);

private:
    static QCoro::Task<> _onCreate(sql::DatabaseExecutor& db, int version);
    static QCoro::Task<> _onUpgrade(sql::DatabaseExecutor& db, int oldVersion, int newVersion);

    static std::unique_ptr<DatabaseService> _instance;

    static sql::OpenOptions openOptions();
    static bool isUnusableFile(const sql::SqlException& error);
    void _moveAside(const sql::SqlException& error);

    QString mPath;
    std::shared_ptr<sql::Database> _database;
    bool movedAside_ = false;
    QString recoveryNotice_;
};

}  // namespace zoda
