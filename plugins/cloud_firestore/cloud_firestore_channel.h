#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

namespace zoda::plugins {

inline const QString kCloudFirestoreChannel = QStringLiteral("plugins.zoda/cloud_firestore");

// A field value the server fills with its own time of the write.
struct ServerTimestamp {
    bool operator==(const ServerTimestamp&) const = default;
};

// Field values are QVariants: QString, qint64 (integers), double, bool, a null QVariant
// (std::nullptr_t), QDateTime (time stamps), QVariantMap (maps), QVariantList (arrays), and
// ServerTimestamp when writing.
struct FirestoreDocument {
    QString id;    // last segment of its path
    QString path;  // "users/u1/history/abc"
    QVariantMap fields;
};

struct FirestoreWrite {
    enum class Kind { set, remove };
    Kind kind = Kind::set;
    QString path;
    QVariantMap data;
    // Only the fields written replace those of an existing document; without merge the
    // document is replaced as a whole.
    bool merge = false;
};

// A refusal of the document store, with its status ("PERMISSION_DENIED", "NOT_FOUND", ...).
class FirestoreError : public std::runtime_error {
public:
    FirestoreError(const QString& status, const QString& message)
        : std::runtime_error(
              QStringLiteral("[cloud_firestore/%1] %2").arg(status, message).toStdString()),
          status_(status) {}
    const QString& status() const { return status_; }

private:
    QString status_;
};

// The document store client of the default cloud app. Every request carries the signed-in
// user's ID token (none for a guest). Paths are relative to the database's documents.
class CloudFirestoreChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A new random document id (20 letters and digits).
    virtual QString autoId() const = 0;
    virtual QCoro::Task<> set(QString path, QVariantMap data, bool merge = false) = 0;
    virtual QCoro::Task<> remove(QString path) = 0;
    // Every document of a collection, without order or limit.
    virtual QCoro::Task<QList<FirestoreDocument>> getCollection(QString path) = 0;
    // The documents of a collection ordered by one field, at most limit of them.
    virtual QCoro::Task<QList<FirestoreDocument>> query(QString collectionPath, QString orderBy,
                                                        bool descending, int limit) = 0;
    // Commits the writes atomically: all of them or none.
    virtual QCoro::Task<> commit(QList<FirestoreWrite> writes) = 0;
};

}  // namespace zoda::plugins

Q_DECLARE_METATYPE(zoda::plugins::ServerTimestamp)
