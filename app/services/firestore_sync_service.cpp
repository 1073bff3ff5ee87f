/*
 * Mirrors the signed-in user's history, bookmarks, workspaces and speed dial between the local
 * database and collections under "users/<uid>/" in the cloud document store. Uploads read rows
 * from DatabaseService, turn each into a write with the true flag and commit them in one call per
 * kind. Restores read the documents back with strict type checks and hand them to the database in
 * one call per kind; workspaces are only uploaded. History, bookmark and speed-dial documents are
 * named by the hash of their URL, so each URL keeps one document. Batch failures are logged, while
 * single-item writes and deletes drop theirs without a log line.
 */
#include "firestore_sync_service.h"

#include <QMetaType>
#include <exception>
#include <stdexcept>

#include "app/models/iso_time.h"
#include "app/models/workspace_model.h"
#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/utils/string_hash.h"
#include "auth_service.h"
#include "database_service.h"
#include "engine/channel_registry.h"
#include "plugins/cloud_firestore/cloud_firestore_channel.h"

namespace zoda {

using plugins::CloudFirestoreChannel;
using plugins::FirestoreDocument;
using plugins::FirestoreWrite;
using plugins::ServerTimestamp;

namespace {

// Every uploaded map carries this empty ServerTimestamp in syncedAt.
QVariant serverTime() {
    return QVariant::fromValue(ServerTimestamp{});
}

// A null column becomes an explicit nullptr, so the field is stored as null rather than as text.
// Any other value is turned into text: an integer 5 becomes "5".
QVariant nullable(const QVariant& value) {
    return value.isNull() ? QVariant::fromValue(nullptr) : QVariant(value.toString());
}

QVariant nullableText(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

// Covers three shapes of a missing field: no key at all (value() then gives an invalid variant),
// an explicit nullptr, and a null value of another type.
bool absent(const QVariant& value) {
    return !value.isValid() || value.typeId() == QMetaType::Nullptr || value.isNull();
}

// What a log line calls the kind of a value a document holds.
QString kindOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return QStringLiteral("text");
        // Integers and doubles are both reported as "number".
        case QMetaType::LongLong:
        case QMetaType::Double:
            return QStringLiteral("number");
        case QMetaType::Bool:
            return QStringLiteral("boolean");
        case QMetaType::QDateTime:
            return QStringLiteral("time stamp");
        case QMetaType::QVariantMap:
            return QStringLiteral("map");
        case QMetaType::QVariantList:
            return QStringLiteral("list");
        case QMetaType::QByteArray:
            return QStringLiteral("byte string");
        default:
            return QStringLiteral("value of another kind");
    }
}

// The expected kind follows from the field name alone. Only visitCount, the one field countField
// checks, expects a number; every other field expects text. Example: a title holding 3.5 gives
// "field title holds a number where a text belongs".
[[noreturn]] void wrongType(const QString& field, const QVariant& value) {
    throw std::runtime_error(QStringLiteral("field %1 holds a %2 where a %3 belongs")
                                 .arg(field, kindOf(value),
                                      field == QLatin1String("visitCount")
                                          ? QStringLiteral("number")
                                          : QStringLiteral("text"))
                                 .toStdString());
}

// A text field of a restored document: fallback when missing or null, a failure when the
// document holds another kind of value there.
QString textField(const FirestoreDocument& document, const QString& field,
                  const QString& fallback) {
    const QVariant value = document.fields.value(field);
    if (absent(value)) return fallback;
    // A value of another kind is never converted. A number here throws rather than becoming text.
    if (value.typeId() != QMetaType::QString) wrongType(field, value);
    return value.toString();
}

std::optional<QString> optionalTextField(const FirestoreDocument& document, const QString& field) {
    const QVariant value = document.fields.value(field);
    if (absent(value)) return std::nullopt;
    if (value.typeId() != QMetaType::QString) wrongType(field, value);
    return value.toString();
}

qint64 countField(const FirestoreDocument& document, const QString& field) {
    const QVariant value = document.fields.value(field);
    if (absent(value)) return 0;
    if (value.typeId() != QMetaType::LongLong) wrongType(field, value);
    return value.toLongLong();
}

// Kept out of the coroutines: GCC 12 cannot hold a braced list across a co_await.
FirestoreWrite mergeWrite(const QString& path, const QVariantMap& fields) {
    // The trailing true is the same flag that syncHistoryEntry and syncBookmark pass to set
    // directly.
    return FirestoreWrite{FirestoreWrite::Kind::set, path, fields, true};
}

// visitedAt goes up as ISO text that includes the microseconds, so restoredVisit can parse both
// back. faviconUrl is null when the row has none.
QVariantMap historyFields(const HistoryModel& row) {
    return {{QStringLiteral("url"), row.url},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("faviconUrl"), nullableText(row.faviconUrl)},
            {QStringLiteral("workspaceId"), row.workspaceId},
            {QStringLiteral("visitedAt"), toIsoString(row.visitedAt, row.visitedAtMicros)},
            {QStringLiteral("syncedAt"), serverTime()}};
}

// Maps the snake_case columns of a raw row to camelCase fields. An empty title becomes "Untitled"
// and an empty workspace becomes "default", the same fallbacks restoredBookmark applies when
// reading back.
QVariantMap bookmarkRowFields(const QVariantMap& row) {
    const QString title = row.value(QStringLiteral("title")).toString();
    const QString workspace = row.value(QStringLiteral("workspace_id")).toString();
    return {{QStringLiteral("url"), row.value(QStringLiteral("url")).toString()},
            {QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Untitled") : title},
            {QStringLiteral("faviconUrl"), nullable(row.value(QStringLiteral("favicon_url")))},
            {QStringLiteral("workspaceId"),
             workspace.isEmpty() ? QStringLiteral("default") : workspace},
            {QStringLiteral("createdAt"), row.value(QStringLiteral("created_at")).toString()},
            {QStringLiteral("syncedAt"), serverTime()}};
}

// Used for a single bookmark just saved: the favicon is always null and createdAt is the current
// time.
QVariantMap bookmarkFields(const QString& title, const QString& url, const QString& workspaceId) {
    return {{QStringLiteral("url"), url},
            {QStringLiteral("title"), title},
            {QStringLiteral("faviconUrl"), QVariant::fromValue(nullptr)},
            {QStringLiteral("workspaceId"), workspaceId},
            {QStringLiteral("createdAt"), toIsoString(Clock::now())},
            {QStringLiteral("syncedAt"), serverTime()}};
}

// rgba() is an unsigned 32-bit value, so widening keeps it positive: 0xFF336699 is stored as
// 4281558681.
QVariantMap workspaceFields(const WorkspaceModel& workspace) {
    return {{QStringLiteral("id"), workspace.id},
            {QStringLiteral("name"), workspace.name},
            {QStringLiteral("iconCode"), qint64(workspace.icon.codePoint)},
            {QStringLiteral("color"), qint64(workspace.color.rgba())},
            {QStringLiteral("isDefault"), workspace.isDefault},
            {QStringLiteral("syncedAt"), serverTime()}};
}

// toLongLong gives 0 for a null or non-numeric visit_count, so visitCount is always an integer.
QVariantMap speedDialFields(const QVariantMap& row) {
    return {{QStringLiteral("url"), row.value(QStringLiteral("url")).toString()},
            {QStringLiteral("title"), row.value(QStringLiteral("title")).toString()},
            {QStringLiteral("iconUrl"), nullable(row.value(QStringLiteral("icon_url")))},
            {QStringLiteral("visitCount"), row.value(QStringLiteral("visit_count")).toLongLong()},
            {QStringLiteral("syncedAt"), serverTime()}};
}

HistoryModel restoredVisit(const FirestoreDocument& document) {
    // Only the type of visitedAt is checked here. Missing or unparsable text falls back to the
    // current time with 0 microseconds, so the visit is still restored.
    const QString visited = textField(document, QStringLiteral("visitedAt"), QString());
    int micros = 0;
    const std::optional<QDateTime> parsed = parseIsoLenient(visited, &micros);
    return HistoryModel{
        .url = textField(document, QStringLiteral("url"), QString()),
        .title = textField(document, QStringLiteral("title"), QString()),
        .faviconUrl = optionalTextField(document, QStringLiteral("faviconUrl")),
        .workspaceId =
            textField(document, QStringLiteral("workspaceId"), QStringLiteral("default")),
        .visitedAt = parsed.value_or(Clock::now()),
        .visitedAtMicros = parsed ? micros : 0,
    };
}

// A bookmark or speed-dial document without a URL is skipped.
std::optional<DatabaseService::NewBookmark> restoredBookmark(const FirestoreDocument& document) {
    const QString url = textField(document, QStringLiteral("url"), QString());
    // Catches a missing, null or empty URL. Such a document yields nothing, and
    // readUntilUnreadable skips it.
    if (url.isEmpty()) return std::nullopt;
    return DatabaseService::NewBookmark{
        optionalTextField(document, QStringLiteral("faviconUrl")),
        textField(document, QStringLiteral("title"), QStringLiteral("Untitled")), url,
        textField(document, QStringLiteral("workspaceId"), QStringLiteral("default"))};
}

std::optional<DatabaseService::RestoredSpeedDial> restoredSpeedDial(
    const FirestoreDocument& document) {
    const QString url = textField(document, QStringLiteral("url"), QString());
    if (url.isEmpty()) return std::nullopt;
    return DatabaseService::RestoredSpeedDial{
        url, textField(document, QStringLiteral("title"), QString()),
        optionalTextField(document, QStringLiteral("iconUrl")),
        countField(document, QStringLiteral("visitCount"))};
}

// The writes of rows kept under the hash of their URL; a row without a URL is left out.
QList<FirestoreWrite> writesByUrl(const QString& collection, const sql::Rows& rows,
                                  QVariantMap (*fields)(const QVariantMap&)) {
    QList<FirestoreWrite> batch;
    for (const QVariantMap& row : rows) {
        const QString url = row.value(QStringLiteral("url")).toString();
        // Rows with an empty URL are left out because they would all hash to the same document id.
        if (!url.isEmpty())
            batch.append(
                mergeWrite(collection + FirestoreSyncService::_generateDocId(url), fields(row)));
    }
    return batch;
}

// The values read from documents in order, up to the first one that cannot be read, whose
// failure goes to *unreadable. read gives none for a document that is skipped.
template <typename T, typename Read>
QList<T> readUntilUnreadable(const QList<FirestoreDocument>& documents, Read read,
                             std::exception_ptr* unreadable) {
    // The catch sits outside the loop, so the first failure ends reading and keeps what came
    // before. Example: for documents A, bad B and C, this returns [A], *unreadable holds B's
    // error, and C is never read.
    QList<T> values;
    try {
        for (const FirestoreDocument& document : documents)
            if (std::optional<T> value = read(document)) values.append(std::move(*value));
    } catch (...) {
        *unreadable = std::current_exception();
    }
    return values;
}

// Reads std::current_exception, so it must be called from inside a catch block. what ends in ": "
// so the description follows it.
void logFailure(const char* what) {
    debugPrint(QStringLiteral("[FirestoreSyncService] ") + QLatin1String(what) +
               describeException(std::current_exception()));
}

}  // namespace

std::unique_ptr<FirestoreSyncService> FirestoreSyncService::_instance;

FirestoreSyncService& FirestoreSyncService::instance() {
    // Built on the first call from the auth and database singletons.
    if (!_instance)
        _instance = std::make_unique<FirestoreSyncService>(AuthService::instance(),
                                                           DatabaseService::instance());
    return *_instance;
}

FirestoreSyncService::FirestoreSyncService(AuthService& auth, DatabaseService& database)
    : auth_(auth), database_(database) {}

// Read afresh on each call, so a sign-in or sign-out takes effect right away.
std::optional<QString> FirestoreSyncService::_userId() const {
    const std::optional<AuthUser> user = auth_.currentUser();
    if (!user) return std::nullopt;
    return user->uid;
}

// The same URL always gives the same id, so uploading a URL again writes to its existing document.
QString FirestoreSyncService::_generateDocId(const QString& value) {
    return stringHashHex(value);
}

// Throws rather than returning null, so the callers' catch blocks see a missing client as an
// ordinary failure.
CloudFirestoreChannel& FirestoreSyncService::store() const {
    auto* store = engine::channel<CloudFirestoreChannel>(plugins::kCloudFirestoreChannel);
    if (!store) throw std::runtime_error("the document store client is not available");
    return *store;
}

// Called after an await, when the user may have signed out meanwhile; the throw then ends the
// operation inside its catch.
QString FirestoreSyncService::requireUserId() const {
    const std::optional<QString> uid = _userId();
    if (!uid) throw std::runtime_error("nobody is signed in");
    return *uid;
}

QCoro::Task<> FirestoreSyncService::syncAllToCloud() {
    if (!isLoggedIn()) co_return;
    // Started together, so the four uploads run interleaved.
    QCoro::Task<> history = syncHistoryToCloud();
    QCoro::Task<> bookmarks = syncBookmarksToCloud();
    QCoro::Task<> workspaces = syncWorkspacesToCloud();
    QCoro::Task<> speedDial = syncSpeedDialToCloud();
    // Each upload catches its own failures in uploadBatch, so one failing does not stop the awaits
    // of the others.
    co_await std::move(history);
    co_await std::move(bookmarks);
    co_await std::move(workspaces);
    co_await std::move(speedDial);
}

// With no user nothing happens. Otherwise the batch is built and committed in one call; a failure
// in either step is logged under what and never reaches the caller.
QCoro::Task<> FirestoreSyncService::uploadBatch(const char* what, BatchFor batchFor) {
    const std::optional<QString> uid = _userId();
    if (!uid) co_return;
    try {
        const QString user = *uid;
        QList<FirestoreWrite> batch = co_await batchFor(user);
        co_await store().commit(std::move(batch));
    } catch (...) {
        logFailure(what);
    }
}

QCoro::Task<> FirestoreSyncService::syncHistoryToCloud() {
    const BatchFor batchFor = [this](QString uid) -> QCoro::Task<QList<FirestoreWrite>> {
        // At most 500 rows go up per sync. Visits to the same URL share one document id.
        const QList<HistoryModel> rows = co_await database_.getAllHistory(500, uid);
        QList<FirestoreWrite> batch;
        for (const HistoryModel& row : rows)
            batch.append(
                mergeWrite(QStringLiteral("users/%1/history/%2").arg(uid, _generateDocId(row.url)),
                           historyFields(row)));
        co_return batch;
    };
    co_await uploadBatch("History sync failed: ", batchFor);
}

QCoro::Task<> FirestoreSyncService::syncBookmarksToCloud() {
    const BatchFor batchFor = [this](QString uid) -> QCoro::Task<QList<FirestoreWrite>> {
        const sql::Rows rows = co_await database_.getBookmarks(uid);
        QList<FirestoreWrite> batch =
            writesByUrl(QStringLiteral("users/%1/bookmarks/").arg(uid), rows, bookmarkRowFields);
        co_return batch;
    };
    co_await uploadBatch("Bookmarks sync failed: ", batchFor);
}

QCoro::Task<> FirestoreSyncService::syncWorkspacesToCloud() {
    const BatchFor batchFor = [this](QString uid) -> QCoro::Task<QList<FirestoreWrite>> {
        const QList<WorkspaceModel> workspaces = co_await database_.getWorkspaces(uid);
        QList<FirestoreWrite> batch;
        for (const WorkspaceModel& workspace : workspaces)
            batch.append(mergeWrite(QStringLiteral("users/%1/workspaces/%2").arg(uid, workspace.id),
                                    workspaceFields(workspace)));
        co_return batch;
    };
    co_await uploadBatch("Workspaces sync failed: ", batchFor);
}

QCoro::Task<> FirestoreSyncService::syncSpeedDialToCloud() {
    const BatchFor batchFor = [this](QString uid) -> QCoro::Task<QList<FirestoreWrite>> {
        const sql::Rows rows = co_await database_.getSpeedDial(uid);
        QList<FirestoreWrite> batch =
            writesByUrl(QStringLiteral("users/%1/speed_dial/").arg(uid), rows, speedDialFields);
        co_return batch;
    };
    co_await uploadBatch("Speed dial sync failed: ", batchFor);
}

QCoro::Task<> FirestoreSyncService::restoreFromCloud() {
    if (!isLoggedIn()) co_return;
    QCoro::Task<> history = restoreHistoryFromCloud();
    QCoro::Task<> bookmarks = restoreBookmarksFromCloud();
    QCoro::Task<> speedDial = restoreSpeedDialFromCloud();
    // As with uploads, each restore catches its own failure, so one failing does not stop the
    // others.
    co_await std::move(history);
    co_await std::move(bookmarks);
    co_await std::move(speedDial);
}

// Each restore reads its documents in the order the store gives them up to the first one that
// cannot be read, stores those in one transaction, and only then reports that one's failure:
// what came before a bad document stays, as it would one row at a time.
QCoro::Task<> FirestoreSyncService::restoreHistoryFromCloud() {
    const std::optional<QString> uid = _userId();
    if (!uid) co_return;
    try {
        const QString collection = QStringLiteral("users/%1/history").arg(*uid);
        const QString orderBy = QStringLiteral("visitedAt");
        // Ordered by visitedAt, with the same 500 that the upload passes.
        const QList<FirestoreDocument> documents =
            co_await store().query(collection, orderBy, true, 500);
        std::exception_ptr unreadable;
        QList<HistoryModel> visits = readUntilUnreadable<HistoryModel>(
            documents, [](const FirestoreDocument& d) { return std::optional(restoredVisit(d)); },
            &unreadable);
        const QString userId = requireUserId();
        // Stored before the failure is rethrown, so the visits read before a bad document are
        // kept.
        co_await database_.addHistoryBatchIfNew(std::move(visits), userId);
        // Rethrown only so the catch below can log it.
        if (unreadable) std::rethrow_exception(unreadable);
    } catch (...) {
        logFailure("History restore failed: ");
    }
}

QCoro::Task<> FirestoreSyncService::restoreBookmarksFromCloud() {
    const std::optional<QString> uid = _userId();
    if (!uid) co_return;
    try {
        const QString collection = QStringLiteral("users/%1/bookmarks").arg(*uid);
        // The whole collection is read, in no order set here.
        const QList<FirestoreDocument> documents = co_await store().getCollection(collection);
        std::exception_ptr unreadable;
        QList<DatabaseService::NewBookmark> bookmarks =
            readUntilUnreadable<DatabaseService::NewBookmark>(documents, restoredBookmark,
                                                              &unreadable);
        const QString userId = requireUserId();
        co_await database_.addBookmarks(std::move(bookmarks), userId);
        if (unreadable) std::rethrow_exception(unreadable);
    } catch (...) {
        logFailure("Bookmarks restore failed: ");
    }
}

QCoro::Task<> FirestoreSyncService::restoreSpeedDialFromCloud() {
    const std::optional<QString> uid = _userId();
    if (!uid) co_return;
    try {
        const QString collection = QStringLiteral("users/%1/speed_dial").arg(*uid);
        const QList<FirestoreDocument> documents = co_await store().getCollection(collection);
        std::exception_ptr unreadable;
        QList<DatabaseService::RestoredSpeedDial> entries =
            readUntilUnreadable<DatabaseService::RestoredSpeedDial>(documents, restoredSpeedDial,
                                                                    &unreadable);
        const QString userId = requireUserId();
        co_await database_.restoreSpeedDials(std::move(entries), userId);
        if (unreadable) std::rethrow_exception(unreadable);
    } catch (...) {
        logFailure("Speed dial restore failed: ");
    }
}

// A failure, a missing client included, is dropped without a log line, unlike the batch uploads.
QCoro::Task<> FirestoreSyncService::syncHistoryEntry(HistoryModel history) {
    const std::optional<QString> uid = _userId();
    if (!uid) co_return;
    try {
        const QString path =
            QStringLiteral("users/%1/history/%2").arg(*uid, _generateDocId(history.url));
        const QVariantMap fields = historyFields(history);
        co_await store().set(path, fields, true);
    } catch (...) {
    }
}

QCoro::Task<> FirestoreSyncService::syncBookmark(QString title, QString url, QString workspaceId) {
    const std::optional<QString> uid = _userId();
    if (!uid) co_return;
    try {
        // Uses the same hashed-URL path as the batch upload, so both write to one document.
        const QString path = QStringLiteral("users/%1/bookmarks/%2").arg(*uid, _generateDocId(url));
        const QVariantMap fields = bookmarkFields(title, url, workspaceId);
        co_await store().set(path, fields, true);
    } catch (...) {
    }
}

// Removes the document that an upload of the same URL wrote, since the path is built from the same
// hash.
QCoro::Task<> FirestoreSyncService::deleteBookmarkFromCloud(QString url) {
    if (!isLoggedIn()) co_return;
    try {
        const QString path =
            QStringLiteral("users/%1/bookmarks/%2").arg(requireUserId(), _generateDocId(url));
        co_await store().remove(path);
    } catch (...) {
    }
}

}  // namespace zoda
