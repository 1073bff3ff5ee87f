#include "download_manager.h"

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/platform/paths.h"
#include "app/platform/sql_database.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_channel.h"

namespace zoda {

namespace {

const QString kTable = QStringLiteral("downloads");
const QString kDatabaseFile = QStringLiteral("downloads.db");
const QString kById = QStringLiteral("id = ?");
const QString kWentAway = QStringLiteral("The download went away");
constexpr int kDatabaseVersion = 2;
// What the HTTP client may hold of a body before it is written out.
constexpr qint64 kReadBufferSize = 256 * 1024;
// A transfer takes as long as it takes; a cancel ends it.
constexpr std::chrono::milliseconds kNoTimeout{-1};

QCoro::Task<> createTables(sql::DatabaseExecutor& db, int) {
    const QString create = QStringLiteral(
        "CREATE TABLE downloads (id TEXT PRIMARY KEY, url TEXT, filename TEXT, savePath TEXT, "
        "userId TEXT, progress REAL, totalBytes INTEGER, downloadedBytes INTEGER, "
        "status INTEGER, startTime TEXT, completeTime TEXT)");
    co_await db.execute(create);
}

QCoro::Task<> upgradeTables(sql::DatabaseExecutor& db, int oldVersion, int) {
    // Records from before there were accounts belong to the guest.
    if (oldVersion < 2) {
        const QString addUser =
            QStringLiteral("ALTER TABLE downloads ADD COLUMN userId TEXT DEFAULT 'anonymous'");
        co_await db.execute(addUser);
    }
}

sql::OpenOptions openOptions() {
    sql::OpenOptions options;
    options.version = kDatabaseVersion;
    options.onCreate = &createTables;
    options.onUpgrade = &upgradeTables;
    return options;
}

QVariantList idArgument(const QString& id) {
    return QVariantList{id};
}

// A longer "extension" is rather part of the name.
constexpr qsizetype kMaxExtensionBytes = 32;

qsizetype utf8Length(QStringView text) {
    return text.toUtf8().size();
}

// "report.pdf" -> {"report", ".pdf"}; a leading dot starts no extension.
std::pair<QString, QString> splitExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || utf8Length(QStringView(name).mid(dot)) > kMaxExtensionBytes) return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

// stem, cut at a character boundary so that stem + tail fits in maxBytes.
QString fitted(const QString& stem, const QString& tail, qsizetype maxBytes) {
    const qsizetype room = maxBytes - utf8Length(tail);
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < stem.size()) {
        const qsizetype step = stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? 2 : 1;
        const qsizetype size = utf8Length(QStringView(stem).mid(end, step));
        if (bytes + size > room) break;
        bytes += size;
        end += step;
    }
    return stem.left(end) + tail;
}

bool isBlank(QChar c) {
    return c.isSpace() || c.category() == QChar::Separator_Space;
}

}  // namespace

// The last component only, so that nothing lands outside the downloads folder. Control
// characters break every listing; format characters (a right-to-left override, zero-width
// marks) make "invoice\u202Efdp.sh" read "invoicehs.pdf"; a run of blanks pushes the real
// extension out of sight; a leading dot hides the file and may name a shell's start-up file;
// trailing dots and blanks vanish on some file systems.
QString DownloadManager::safeFileName(const QString& suggested, qint64 ms, qsizetype maxBytes) {
    const qsizetype cut = std::max(suggested.lastIndexOf(u'/'), suggested.lastIndexOf(u'\\'));
    QString name;
    const QString last = suggested.mid(cut + 1);
    for (qsizetype i = 0; i < last.size(); ++i) {
        const QChar c = last.at(i);
        const char32_t code = c.isHighSurrogate() && i + 1 < last.size()
                                  ? QChar::surrogateToUcs4(c, last.at(i + 1))
                                  : char32_t(c.unicode());
        const qsizetype units = code > 0xFFFF ? 2 : 1;
        const QChar::Category category = QChar::category(code);
        if (code == 0 || category == QChar::Other_Format) {
            // dropped
        } else if (isBlank(c)) {
            if (!name.isEmpty() && name.back() != u' ') name += u' ';
        } else if (category == QChar::Other_Control) {
            name += u'_';
        } else {
            name += last.mid(i, units);
        }
        i += units - 1;
    }
    auto edge = [](QChar c) { return c == u'.' || c == u' '; };
    qsizetype begin = 0;
    while (begin < name.size() && edge(name.at(begin))) ++begin;
    qsizetype end = name.size();
    while (end > begin && edge(name.at(end - 1))) --end;
    name = name.mid(begin, end - begin);
    if (name.isEmpty()) name = QStringLiteral("download_") + QString::number(ms);
    if (utf8Length(name) > maxBytes) {
        const auto [stem, extension] = splitExtension(name);
        name = fitted(stem, extension, maxBytes);
    }
    return name;
}

namespace {

bool pathTaken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();  // a dangling link counts as taken too
}

// An error that only reports the response's HTTP status: the body still arrived and is kept.
bool isStatusError(const QNetworkReply* reply) {
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
    switch (reply->error()) {
        case QNetworkReply::ContentAccessDenied:
        case QNetworkReply::ContentOperationNotPermittedError:
        case QNetworkReply::ContentNotFoundError:
        case QNetworkReply::AuthenticationRequiredError:
        case QNetworkReply::ContentReSendError:
        case QNetworkReply::ContentConflictError:
        case QNetworkReply::ContentGoneError:
        case QNetworkReply::UnknownContentError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::InternalServerError:
        case QNetworkReply::OperationNotImplementedError:
        case QNetworkReply::ServiceUnavailableError:
        case QNetworkReply::UnknownServerError:
            return true;
        default:
            return false;
    }
}

// The length the server declared for the body as it is saved; 0 when it declared none, or
// when the body arrives content-encoded (the declared length then counts the encoded bytes).
qint64 declaredLength(const QNetworkReply* reply) {
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return 0;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

std::shared_ptr<DownloadItem> newItem(const QString& id, const QString& url,
                                      const QString& filename, const QString& savePath,
                                      const QString& userId) {
    return std::make_shared<DownloadItem>(DownloadItem{
        .id = id, .url = url, .filename = filename, .savePath = savePath, .userId = userId});
}

}  // namespace

DownloadManager::DownloadManager() {
    startWithoutWaiting(_initDatabase());
}

DownloadManager::~DownloadManager() {
    // A transfer must not go on into a manager that is gone: its reply goes quiet, and the
    // clients (children of the manager) end the connections. A wake-up already queued finds
    // the manager gone and ends the transfer.
    for (const QPointer<QNetworkReply>& reply : std::as_const(_replies)) {
        if (reply) reply->disconnect();
    }
}

QList<DownloadItem> DownloadManager::downloads() const {
    QList<DownloadItem> result;
    result.reserve(_downloads.size());
    for (const ItemPtr& item : _downloads) result.append(*item);
    return result;
}

QList<DownloadItem> DownloadManager::getDownloadsForUser(const QString& userId) const {
    QList<DownloadItem> result;
    for (const ItemPtr& item : _downloads) {
        if (item->userId == userId) result.append(*item);
    }
    return result;
}

std::optional<DownloadItem> DownloadManager::download(const QString& id) const {
    for (const ItemPtr& item : _downloads) {
        if (item->id == id) return *item;
    }
    return std::nullopt;
}

QCoro::Task<> DownloadManager::whenReady() {
    // Those waiting go on from the event loop in the order they came, so that their statements
    // are issued in that order; one that comes while they are queued may go first.
    if (!_ready) co_await qCoro(this, &DownloadManager::ready);
}

void DownloadManager::_markReady() {
    _ready = true;
    emit ready();
}

QCoro::Task<> DownloadManager::_initDatabase() {
    std::shared_ptr<sql::Database> db;
    try {
        const QString path = QDir(sql::getDatabasesPath()).filePath(kDatabaseFile);
        const sql::OpenOptions options = openOptions();
        db = co_await sql::openDatabase(path, options);
    } catch (...) {
        // In memory only from here on; the error reaches the top-level guard.
        _markReady();
        throw;
    }
    _database = db;
    try {
        co_await _loadDownloads();
    } catch (...) {
        _markReady();
        throw;
    }
    _markReady();
}

QCoro::Task<> DownloadManager::_loadDownloads() {
    if (!_database) co_return;
    const std::shared_ptr<sql::Database> db = _database;
    const sql::Rows rows = co_await db->query(kTable);

    QList<ItemPtr> stored;
    for (const sql::Row& row : rows) {
        auto item = std::make_shared<DownloadItem>(DownloadItem::fromMap(row));
        if (item->isActive()) {
            // It was running when the program ended.
            item->status = DownloadStatus::failed;
            const QVariantMap values = item->toMap();
            const QVariantList where = idArgument(item->id);
            co_await db->update(kTable, values, kById, where);
        }
        stored.append(item);
    }

    // Downloads started before the records were in follow them; their rows are written only
    // now, so one whose id a stored record already has takes the next free one.
    const QList<ItemPtr> started = std::exchange(_downloads, stored);
    for (const ItemPtr& item : started) {
        item->id = _uniqueId(item->id.toLongLong());
        _downloads.append(item);
    }
    notifyListeners();
}

QCoro::Task<> DownloadManager::_saveDownload(ItemPtr item) {
    co_await whenReady();
    // Removed meanwhile: its delete may have gone first, and the row must not come back.
    if (!_database || !_isListed(item)) co_return;
    const std::shared_ptr<sql::Database> db = _database;
    const QVariantMap values = item->toMap();
    co_await db->insert(kTable, values, sql::ConflictAlgorithm::replace);
}

QCoro::Task<> DownloadManager::_updateDownload(ItemPtr item) {
    co_await whenReady();
    if (!_database) co_return;
    const std::shared_ptr<sql::Database> db = _database;
    const QVariantMap values = item->toMap();
    const QVariantList where = idArgument(item->id);
    co_await db->update(kTable, values, kById, where);
}

QCoro::Task<bool> DownloadManager::_publishStatus(ItemPtr item, DownloadStatus status) {
    co_await whenReady();
    DownloadItem next = *item;
    next.status = status;
    if (status == DownloadStatus::completed) {
        next.progress = 1.0;
        next.completeTime = Clock::now();
    }
    if (_database) {
        const std::shared_ptr<sql::Database> db = _database;
        const QVariantMap values = next.toMap();
        const QVariantList where = idArgument(next.id);
        co_await db->update(kTable, values, kById, where);
    }
    // A cancel that came during the write stands: its own row write follows this one.
    if (item->status == DownloadStatus::cancelled) co_return false;
    item->status = next.status;
    item->progress = next.progress;
    item->completeTime = next.completeTime;
    notifyListeners();
    co_return true;
}

QCoro::Task<> DownloadManager::_deleteRow(QString id) {
    co_await whenReady();
    if (!_database) co_return;
    const std::shared_ptr<sql::Database> db = _database;
    const QVariantList where = idArgument(id);
    co_await db->remove(kTable, kById, where);
}

QString DownloadManager::_uniqueId(qint64 ms) const {
    auto taken = [this](const QString& id) {
        for (const ItemPtr& item : _downloads) {
            if (item->id == id) return true;
        }
        return false;
    };
    while (taken(QString::number(ms))) ++ms;
    return QString::number(ms);
}

QString DownloadManager::_freeFileName(const QString& folder, const QString& name,
                                       qsizetype maxBytes) const {
    auto taken = [&](const QString& candidate) {
        const QString path = folder + u'/' + candidate;
        return _reservedPaths.contains(path) || pathTaken(path);
    };
    if (!taken(name)) return name;
    // "report.pdf" -> "report (1).pdf", shortened where the number would not fit.
    const auto [stem, extension] = splitExtension(name);
    for (int n = 1;; ++n) {
        const QString candidate =
            fitted(stem, QStringLiteral(" (%1)").arg(n) + extension, maxBytes);
        if (!taken(candidate)) return candidate;
    }
}

bool DownloadManager::_isListed(const ItemPtr& item) const {
    return _downloads.contains(item);
}

namespace {

// The storage permission, asked of the permission plugin; no answer counts as denied.
QCoro::Task<bool> storageGranted() {
    auto status = plugins::PermissionStatus::denied;
    if (auto* permissions =
            engine::channel<plugins::PermissionsChannel>(plugins::kPermissionsChannel)) {
        status = co_await permissions->request(plugins::Permission::storage);
    }
    if (status == plugins::PermissionStatus::granted) co_return true;
    debugPrint(QStringLiteral("[DownloadManager] Storage permission denied"));
    co_return false;
}

// The downloads folder, made when missing; empty (and logged) when there is none.
QString downloadsFolder() {
    const QString folder = paths::downloadsDirectory();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        debugPrint(QStringLiteral("[DownloadManager] Could not access downloads directory"));
        return {};
    }
    return folder;
}

}  // namespace

DownloadManager::ItemPtr DownloadManager::_newDownload(const QString& folder, const QString& url,
                                                       const QString& fileName,
                                                       const QString& userId,
                                                       qsizetype maxNameBytes) {
    const qint64 ms = Clock::nowMs();
    const QString name =
        _freeFileName(folder, safeFileName(fileName, ms, maxNameBytes), maxNameBytes);
    ItemPtr item = newItem(_uniqueId(ms), url, name, folder + u'/' + name, userId);
    _reservedPaths.insert(item->savePath);
    return item;
}

QCoro::Task<> DownloadManager::_record(ItemPtr item) {
    _downloads.append(item);
    try {
        co_await _saveDownload(item);
    } catch (...) {
        // Without its row the download does not start; it must not stay pending for ever.
        item->status = DownloadStatus::failed;
        _reservedPaths.remove(item->savePath);
        notifyListeners();
        throw;
    }
    notifyListeners();
}

QCoro::Task<std::optional<QString>> DownloadManager::startDownload(QString url, QString fileName,
                                                                   QString userId) {
    const bool granted = co_await storageGranted();
    if (!granted) co_return std::nullopt;
    const QString folder = downloadsFolder();
    if (folder.isEmpty()) co_return std::nullopt;
    const ItemPtr item = _newDownload(folder, url, fileName, userId);
    co_await _record(item);
    startWithoutWaiting(_performDownload(item));
    // A copy: the task's promise moves from what it is given.
    const std::optional<QString> savedAs = item->filename;
    co_return savedAs;
}

std::optional<QString> DownloadManager::adoptDownload(plugins::WebViewDownload* download,
                                                      QString fileName, QString userId) {
    if (!download) return std::nullopt;
    const QString folder = downloadsFolder();
    if (folder.isEmpty()) return std::nullopt;
    // The engine's working file beside it must fit in the file system too.
    const qsizetype maxNameBytes = kMaxNameBytes - download->workingNameExtraBytes();
    const ItemPtr item =
        _newDownload(folder, download->url().toString(), fileName, userId, maxNameBytes);
    // The engine asks only now; the permission's answer comes later and may still end it.
    download->accept(item->savePath);
    startWithoutWaiting(_followDownload(item, download));
    return item->filename;
}

QCoro::Task<> DownloadManager::_followDownload(ItemPtr item,
                                               QPointer<plugins::WebViewDownload> download) {
    const bool granted = co_await storageGranted();
    if (!granted) {
        _reservedPaths.remove(item->savePath);
        if (download) download->cancel();
        co_return;
    }
    // Before the row is listed: a cancel from the moment it shows ends the engine's transfer.
    _engineDownloads.insert(item.get(), download);
    try {
        co_await _record(item);
    } catch (...) {
        _engineDownloads.remove(item.get());
        if (download) download->cancel();
        throw;
    }
    // Cancelled while its row was written: the cancel ended the transfer and wrote the row.
    if (item->status == DownloadStatus::cancelled) co_return;
    if (!download) {
        _engineDownloads.remove(item.get());
        co_await _markFailed(item, kWentAway);
        co_return;
    }
    const bool started = co_await _publishStatus(item, DownloadStatus::downloading);
    if (!started) co_return;
    if (!download) {
        _engineDownloads.remove(item.get());
        co_await _markFailed(item, kWentAway);
        co_return;
    }
    connect(download, &plugins::WebViewDownload::changed, this,
            [this, item, d = download.data()] { _onEngineProgress(item, d); });
    // It may have moved, even ended, while its record was written.
    _onEngineProgress(item, download);
}

void DownloadManager::_onEngineProgress(const ItemPtr& item, plugins::WebViewDownload* download) {
    if (!_engineDownloads.contains(item.get())) return;  // its outcome is being written
    const plugins::WebViewDownload::State state = download->state();
    if (item->status == DownloadStatus::downloading) {
        item->totalBytes = download->totalBytes();
        item->downloadedBytes = download->receivedBytes();
        item->progress =
            item->totalBytes < 1
                ? 0.0
                : std::min(1.0, double(item->downloadedBytes) / double(item->totalBytes));
    }
    if (state == plugins::WebViewDownload::State::requested ||
        state == plugins::WebViewDownload::State::inProgress) {
        notifyListeners();
        return;
    }
    _engineDownloads.remove(item.get());
    download->disconnect(this);
    startWithoutWaiting(_finishEngineDownload(item, state, download->errorString()));
}

QCoro::Task<> DownloadManager::_finishEngineDownload(ItemPtr item,
                                                     plugins::WebViewDownload::State state,
                                                     QString error) {
    _reservedPaths.remove(item->savePath);
    if (item->status == DownloadStatus::cancelled) co_return;
    if (state == plugins::WebViewDownload::State::completed) {
        const bool shown = co_await _publishStatus(item, DownloadStatus::completed);
        if (!shown) co_return;
        debugPrint(QStringLiteral("[DownloadManager] Download completed: ") + item->filename);
        co_return;
    }
    if (state == plugins::WebViewDownload::State::cancelled) error = QStringLiteral("Cancelled");
    if (error.isEmpty()) error = QStringLiteral("Download interrupted");
    // A named argument: GCC 12 frees a conditional's string in a co_await operand while the
    // callee still holds it.
    co_await _markFailed(item, error);
}

QCoro::Task<> DownloadManager::_markFailed(ItemPtr item, QString error) {
    debugPrint(QStringLiteral("[DownloadManager] Download error: ") + error);
    bool shown = false;
    try {
        shown = co_await _publishStatus(item, DownloadStatus::failed);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
    if (shown || item->status == DownloadStatus::cancelled) co_return;
    // The row could not be written: the list still must not show it running for ever.
    item->status = DownloadStatus::failed;
    notifyListeners();
}

QCoro::Task<> DownloadManager::_performDownload(ItemPtr item) {
    // One client for this one request; a child of the manager, so it goes with it.
    QPointer<QNetworkAccessManager> client = new QNetworkAccessManager(this);
    std::exception_ptr error;
    try {
        co_await _transfer(item, client);
    } catch (...) {
        error = std::current_exception();
    }
    _replies.remove(item.get());
    _reservedPaths.remove(item->savePath);
    if (client) client->deleteLater();
    if (!error || item->status == DownloadStatus::cancelled) co_return;
    const QString reason = describeException(error);
    co_await _markFailed(item, reason);
}

QCoro::Task<> DownloadManager::_transfer(ItemPtr item, QNetworkAccessManager* client) {
    QPointer<DownloadManager> self(this);
    // Cancelled or removed before its transfer began: nothing to fetch.
    if (item->status != DownloadStatus::pending || !_isListed(item)) co_return;
    const bool started = co_await _publishStatus(item, DownloadStatus::downloading);
    if (!started) co_return;

    const QUrl url(item->url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        fail(QStringLiteral("Unsupported URL scheme: '%1'").arg(scheme));
    }
    QNetworkReply* reply = client->get(QNetworkRequest(url));
    reply->setReadBufferSize(kReadBufferSize);
    _replies.insert(item.get(), reply);

    QFile* file = nullptr;  // opened when the response head is in
    for (;;) {
        if (reply->bytesAvailable() == 0 && !reply->isFinished()) {
            // Wakes on bytes to read, an error or the end. False only for a reply that is not
            // open for reading, whose end then comes next.
            auto waits = qCoro(reply);
            const bool readable = co_await waits.waitForReadyRead(kNoTimeout);
            if (!readable) co_await waits.waitForFinished(kNoTimeout);
        }
        if (item->status == DownloadStatus::cancelled) break;
        const bool headIn = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
                            reply->bytesAvailable() > 0;
        if (!file && headIn) {
            item->totalBytes = declaredLength(reply);
            file = new QFile(item->savePath, client);
            // Never over an existing file; unbuffered, so each chunk goes straight to disk.
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
                fail(
                    QStringLiteral("Cannot write %1: %2").arg(item->savePath, file->errorString()));
            }
        }
        while (file && reply->bytesAvailable() > 0 && item->status != DownloadStatus::cancelled) {
            const QByteArray chunk = reply->read(reply->bytesAvailable());
            item->downloadedBytes += chunk.size();
            item->progress =
                item->totalBytes < 1
                    ? 0.0
                    : std::min(1.0, double(item->downloadedBytes) / double(item->totalBytes));
            if (file->write(chunk) != chunk.size()) {
                fail(
                    QStringLiteral("Cannot write %1: %2").arg(item->savePath, file->errorString()));
            }
            notifyListeners();
            if (!self) co_return;
        }
        if (reply->isFinished() || item->status == DownloadStatus::cancelled) break;
    }

    if (item->status == DownloadStatus::cancelled) {
        // Ends the connection; the partial file stays and nothing more is written.
        if (reply->isRunning()) reply->abort();
        if (file) file->close();
        co_return;
    }
    if (reply->error() != QNetworkReply::NoError && !isStatusError(reply)) {
        fail(reply->errorString());
    }
    if (!file) fail(QStringLiteral("No response from %1").arg(url.host()));
    if (item->totalBytes > 0 && item->downloadedBytes < item->totalBytes) {
        fail(QStringLiteral("Connection closed after %1 of %2 bytes")
                 .arg(item->downloadedBytes)
                 .arg(item->totalBytes));
    }
    file->close();
    if (file->error() != QFileDevice::NoError) fail(file->errorString());

    const bool shown = co_await _publishStatus(item, DownloadStatus::completed);
    if (!shown) co_return;
    debugPrint(QStringLiteral("[DownloadManager] Download completed: ") + item->filename);
}

QCoro::Task<> DownloadManager::cancelDownload(QString id) {
    ItemPtr item;
    for (const ItemPtr& candidate : std::as_const(_downloads)) {
        if (candidate->id == id) {
            item = candidate;
            break;
        }
    }
    if (!item) throw std::out_of_range("No download with id " + id.toStdString());
    item->status = DownloadStatus::cancelled;
    // Its transfer ends now rather than at a next chunk that a stalled server may never send.
    if (const QPointer<QNetworkReply> reply = _replies.value(item.get()); reply) reply->abort();
    if (const QPointer<plugins::WebViewDownload> engine = _engineDownloads.take(item.get())) {
        engine->disconnect(this);
        engine->cancel();
        _reservedPaths.remove(item->savePath);
    }
    co_await _updateDownload(item);
    notifyListeners();
}

QCoro::Task<> DownloadManager::removeDownload(QString id) {
    _downloads.removeIf([&id](const ItemPtr& item) { return item->id == id; });
    co_await _deleteRow(id);
    notifyListeners();
}

QCoro::Task<> DownloadManager::clearCompleted() {
    QStringList ids;
    for (const ItemPtr& item : std::as_const(_downloads)) {
        if (item->status == DownloadStatus::completed) ids.append(item->id);
    }
    _downloads.removeIf(
        [](const ItemPtr& item) { return item->status == DownloadStatus::completed; });
    for (const QString& id : std::as_const(ids)) {
        co_await _deleteRow(id);
    }
    notifyListeners();
}

}  // namespace zoda
