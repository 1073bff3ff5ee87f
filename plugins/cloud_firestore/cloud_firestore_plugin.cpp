/*
 * Implements the document store client over the REST API. set and remove each wrap a single write
 * and go through commit, which builds the batch with commitBody. getCollection pages through a
 * collection, and query sends a structured query to the collection's parent. Every request passes
 * through call, which attaches the auth channel's ID token and retries once with a refreshed token
 * after a 401. encodeValue and decodeValue map QVariants to and from the API's typed value
 * objects, and decodeDocument turns a returned document into a FirestoreDocument.
 */
#include "cloud_firestore_plugin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include "engine/channel_registry.h"
#include "engine/plugin_registrar.h"
#include "plugins/firebase_auth/firebase_auth_channel.h"
#include "plugins/firebase_core/firebase_rest.h"

namespace zoda::plugins {

namespace {

// Converts to UTC first so that the literal Z suffix holds; the milliseconds always have three
// digits.
QString timestampText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

FirestoreDocument decodeDocument(const QJsonObject& document) {
    FirestoreDocument result;
    const QString name = document.value(QStringLiteral("name")).toString();
    // The resource name is cut after "/documents/", which is 11 characters long, hence root + 11;
    // a name without that marker is kept whole. The id is the path's last segment.
    const qsizetype root = name.indexOf(QStringLiteral("/documents/"));
    result.path = root < 0 ? name : name.mid(root + 11);
    result.id = result.path.section(u'/', -1);
    const QJsonObject fields = document.value(QStringLiteral("fields")).toObject();
    // Each field is a typed value object that decodeValue turns back into a QVariant.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        result.fields.insert(it.key(), CloudFirestorePlugin::decodeValue(it.value().toObject()));
    return result;
}

}  // namespace

// Chooses the value form by the variant's type id. Any type not listed, QString included, falls to
// the default and is sent as its toString text.
QJsonObject CloudFirestorePlugin::encodeValue(const QVariant& value) {
    switch (value.typeId()) {
        // An invalid QVariant and a nullptr both become nullValue.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return {{QStringLiteral("nullValue"), QJsonValue::Null}};
        case QMetaType::Bool:
            return {{QStringLiteral("booleanValue"), value.toBool()}};
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            // Integers go as decimal text, the JSON form of 64-bit integers: 42 becomes
            // {"integerValue": "42"}.
            return {{QStringLiteral("integerValue"), QString::number(value.toLongLong())}};
        case QMetaType::Double:
        case QMetaType::Float:
            return {{QStringLiteral("doubleValue"), value.toDouble()}};
        case QMetaType::QDateTime:
            return {{QStringLiteral("timestampValue"), timestampText(value.toDateTime())}};
        case QMetaType::QByteArray:
            return {{QStringLiteral("bytesValue"),
                     QString::fromLatin1(value.toByteArray().toBase64())}};
        // Nested maps recurse, so each value becomes its own typed object under mapValue.fields.
        case QMetaType::QVariantMap: {
            QJsonObject fields;
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                fields.insert(it.key(), encodeValue(it.value()));
            return {{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), fields}}}};
        }
        case QMetaType::QVariantList:
        // toList turns a QStringList into QVariant strings, so each item becomes a stringValue.
        case QMetaType::QStringList: {
            QJsonArray values;
            for (const QVariant& item : value.toList()) values.append(encodeValue(item));
            return {
                {QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
        }
        // commitBody takes ServerTimestamp values out before they reach this function. Other
        // unconvertible types become whatever toString gives, which can be empty text.
        default:
            return {{QStringLiteral("stringValue"), value.toString()}};
    }
}

// Checks the keys in a fixed order and returns on the first one present. An object with none of
// them, nullValue included, decodes to a QVariant holding nullptr, the null form of the channel's
// field values.
QVariant CloudFirestorePlugin::decodeValue(const QJsonObject& value) {
    if (value.contains(QStringLiteral("stringValue")))
        return value.value(QStringLiteral("stringValue")).toString();
    if (value.contains(QStringLiteral("integerValue")))
        return value.value(QStringLiteral("integerValue")).toVariant().toLongLong();
    if (value.contains(QStringLiteral("doubleValue")))
        return value.value(QStringLiteral("doubleValue")).toDouble();
    if (value.contains(QStringLiteral("booleanValue")))
        return value.value(QStringLiteral("booleanValue")).toBool();
    if (value.contains(QStringLiteral("timestampValue")))
        return QDateTime::fromString(value.value(QStringLiteral("timestampValue")).toString(),
                                     Qt::ISODateWithMs);
    if (value.contains(QStringLiteral("mapValue"))) {
        QVariantMap map;
        // An empty map can arrive without fields; toObject then gives an empty object and the
        // result is an empty map.
        const QJsonObject fields = value.value(QStringLiteral("mapValue"))
                                       .toObject()
                                       .value(QStringLiteral("fields"))
                                       .toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            map.insert(it.key(), decodeValue(it.value().toObject()));
        return map;
    }
    if (value.contains(QStringLiteral("arrayValue"))) {
        // An empty array without values decodes to an empty list the same way.
        QVariantList list;
        for (const QJsonValue& item : value.value(QStringLiteral("arrayValue"))
                                          .toObject()
                                          .value(QStringLiteral("values"))
                                          .toArray())
            list.append(decodeValue(item.toObject()));
        return list;
    }
    if (value.contains(QStringLiteral("bytesValue")))
        return QByteArray::fromBase64(
            value.value(QStringLiteral("bytesValue")).toString().toLatin1());
    // A reference stays as its full resource name, not as a path cut like the one decodeDocument
    // makes.
    if (value.contains(QStringLiteral("referenceValue")))
        return value.value(QStringLiteral("referenceValue")).toString();
    return QVariant::fromValue(nullptr);
}

// Each of the 20 characters is drawn uniformly from 62 letters and digits by the system generator,
// about 119 bits in all.
QString CloudFirestorePlugin::autoId() const {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString id;
    for (int i = 0; i < 20; ++i)
        id += alphabet.at(QRandomGenerator::system()->bounded(alphabet.size()));
    return id;
}

// The project id is read from the default app options on each call.
QString CloudFirestorePlugin::databaseName() const {
    return QStringLiteral("projects/%1/databases/(default)").arg(rest::defaultOptions().projectId);
}

QString CloudFirestorePlugin::documentName(const QString& path) const {
    return databaseName() + QStringLiteral("/documents/") + path;
}

// Fetches the ID token once, before the loop; with no auth channel or an empty token the request
// goes unauthenticated. A 200 answer returns the parsed JSON. Any other status throws a
// FirestoreError built from the body's error object, read from the first element when the answer
// is an array. A body without an error object throws a runtime_error that names the HTTP status.
QCoro::Task<QJsonDocument> CloudFirestorePlugin::call(QString url, QByteArray verb,
                                                      QByteArray body) {
    auto* auth = engine::channel<FirebaseAuthChannel>(kFirebaseAuthChannel);
    QString token;
    if (auth) token = co_await auth->idToken();
    for (int attempt = 0;; ++attempt) {
        QNetworkRequest request = rest::jsonRequest(QUrl(url));
        if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        const rest::Reply reply = co_await rest::send(network_, request, verb, body);
        // A token the server no longer accepts is refreshed once.
        if (reply.status == 401 && attempt == 0 && !token.isEmpty() && auth) {
            // The second pass runs with attempt 1, so a second 401 falls through to the error path
            // rather than looping.
            auth = engine::channel<FirebaseAuthChannel>(kFirebaseAuthChannel);
            token.clear();
            if (auth) token = co_await auth->idToken(true);
            continue;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
        // Only 200 counts as success. A 200 body that is not JSON is an error rather than an empty
        // document.
        if (reply.status == 200) {
            if (parseError.error != QJsonParseError::NoError)
                throw std::runtime_error(
                    "the document store answered with a body that is not JSON");
            co_return document;
        }
        // An array answer, the form runQuery returns, carries its error in the first element.
        QJsonObject error =
            document.isArray() ? document.array().first().toObject() : document.object();
        error = error.value(QStringLiteral("error")).toObject();
        if (!error.isEmpty())
            throw FirestoreError(error.value(QStringLiteral("status")).toString(),
                                 error.value(QStringLiteral("message")).toString());
        throw std::runtime_error(
            QStringLiteral("the document store answered HTTP %1").arg(reply.status).toStdString());
    }
}

// A lone write committed on its own, so set behaves like a one-element batch.
QCoro::Task<> CloudFirestorePlugin::set(QString path, QVariantMap data, bool merge) {
    QList<FirestoreWrite> writes(1);
    writes[0].path = path;
    writes[0].data = data;
    writes[0].merge = merge;
    co_await commit(writes);
}

// Goes the same way as set, with one delete write.
QCoro::Task<> CloudFirestorePlugin::remove(QString path) {
    QList<FirestoreWrite> writes(1);
    writes[0].kind = FirestoreWrite::Kind::remove;
    writes[0].path = path;
    co_await commit(writes);
}

// Builds {"writes": [...]}. A remove becomes a delete by full document name, and a set becomes an
// update of its fields. ServerTimestamp values are left out of fields and mask and become
// REQUEST_TIME transforms. With merge, updateMask lists exactly the other keys written, so
// untouched fields survive; without it the document is replaced. Example: {name: "a", at:
// ServerTimestamp} with merge gives fields {name}, mask [name] and one transform on at.
QByteArray CloudFirestorePlugin::commitBody(const QList<FirestoreWrite>& writes) const {
    QJsonArray encoded;
    for (const FirestoreWrite& write : writes) {
        if (write.kind == FirestoreWrite::Kind::remove) {
            encoded.append(QJsonObject{{QStringLiteral("delete"), documentName(write.path)}});
            continue;
        }
        QJsonObject fields;
        QJsonArray mask;
        QJsonArray transforms;
        for (auto it = write.data.begin(); it != write.data.end(); ++it) {
            // The type is checked by meta type, because the encodeValue switch has no case for
            // ServerTimestamp.
            if (it.value().metaType() == QMetaType::fromType<ServerTimestamp>()) {
                transforms.append(QJsonObject{
                    {QStringLiteral("fieldPath"), it.key()},
                    {QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME")}});
                continue;
            }
            fields.insert(it.key(), encodeValue(it.value()));
            mask.append(it.key());
        }
        QJsonObject entry{{QStringLiteral("update"),
                           QJsonObject{{QStringLiteral("name"), documentName(write.path)},
                                       {QStringLiteral("fields"), fields}}}};
        if (write.merge)
            entry.insert(QStringLiteral("updateMask"),
                         QJsonObject{{QStringLiteral("fieldPaths"), mask}});
        if (!transforms.isEmpty()) entry.insert(QStringLiteral("updateTransforms"), transforms);
        encoded.append(entry);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("writes"), encoded}})
        .toJson(QJsonDocument::Compact);
}

// The answer body is discarded: only whether call throws matters to the caller.
QCoro::Task<> CloudFirestorePlugin::commit(QList<FirestoreWrite> writes) {
    const QString url = rest::origin("ZODA_FIRESTORE_URL") + QStringLiteral("/v1/") +
                        databaseName() + QStringLiteral("/documents:commit");
    const QByteArray verb = "POST";
    const QByteArray body = commitBody(writes);
    co_await call(url, verb, body);
}

// Lists the collection 300 documents per request and sends each answer's nextPageToken back until
// an answer comes without one. All pages are gathered before returning, and an answer without
// documents adds none.
QCoro::Task<QList<FirestoreDocument>> CloudFirestorePlugin::getCollection(QString path) {
    QList<FirestoreDocument> documents;
    QString pageToken;
    do {
        QUrl url(rest::origin("ZODA_FIRESTORE_URL") + QStringLiteral("/v1/") + documentName(path));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("pageSize"), QStringLiteral("300"));
        if (!pageToken.isEmpty()) query.addQueryItem(QStringLiteral("pageToken"), pageToken);
        url.setQuery(query);
        const QString address = url.toString(QUrl::FullyEncoded);
        const QByteArray verb = "GET";
        const QByteArray none;
        const QJsonDocument answer = co_await call(address, verb, none);
        const QJsonObject page = answer.object();
        for (const QJsonValue& document : page.value(QStringLiteral("documents")).toArray())
            documents.append(decodeDocument(document.toObject()));
        pageToken = page.value(QStringLiteral("nextPageToken")).toString();
    } while (!pageToken.isEmpty());
    co_return documents;
}

// Builds a query of one collection id, ordered by a single field and capped at limit. The
// collection is named only by its last segment, relative to the parent given in the URL.
QByteArray CloudFirestorePlugin::queryBody(const QString& collectionId, const QString& orderBy,
                                           bool descending, int limit) {
    const QJsonObject structured{
        {QStringLiteral("from"),
         QJsonArray{QJsonObject{{QStringLiteral("collectionId"), collectionId}}}},
        {QStringLiteral("orderBy"),
         QJsonArray{QJsonObject{
             {QStringLiteral("field"), QJsonObject{{QStringLiteral("fieldPath"), orderBy}}},
             {QStringLiteral("direction"),
              descending ? QStringLiteral("DESCENDING") : QStringLiteral("ASCENDING")}}}},
        {QStringLiteral("limit"), limit},
    };
    return QJsonDocument(QJsonObject{{QStringLiteral("structuredQuery"), structured}})
        .toJson(QJsonDocument::Compact);
}

QCoro::Task<QList<FirestoreDocument>> CloudFirestorePlugin::query(QString collectionPath,
                                                                  QString orderBy, bool descending,
                                                                  int limit) {
    // All segments but the last form the parent, and the last one is the collection id. For
    // "users/u1/history" the parent is .../documents/users/u1 and the collection id is history. A
    // top-level "users" has no parent path, so it is queried from the documents root.
    const QString parentPath = collectionPath.section(u'/', 0, -2);
    QString parent = databaseName() + QStringLiteral("/documents");
    if (!parentPath.isEmpty()) parent += u'/' + parentPath;
    const QString url = rest::origin("ZODA_FIRESTORE_URL") + QStringLiteral("/v1/") + parent +
                        QStringLiteral(":runQuery");
    const QByteArray verb = "POST";
    const QByteArray body = queryBody(collectionPath.section(u'/', -1), orderBy, descending, limit);
    const QJsonDocument answer = co_await call(url, verb, body);
    QList<FirestoreDocument> documents;
    // Rows without a document are skipped.
    for (const QJsonValue& row : answer.array()) {
        const QJsonObject document = row.toObject().value(QStringLiteral("document")).toObject();
        if (!document.isEmpty()) documents.append(decodeDocument(document));
    }
    co_return documents;
}

}  // namespace zoda::plugins

// Publishes one plugin instance under the channel name, with the registrar as its QObject parent.
void CloudFirestorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kCloudFirestoreChannel,
                       new zoda::plugins::CloudFirestorePlugin(registrar));
}
