#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>

#include "plugins/cloud_firestore/cloud_firestore_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The document store over the Firestore REST API (v1). Writes go through commit, so a batch
// is atomic and a merge sends the update mask of the fields written.
class CloudFirestorePlugin : public CloudFirestoreChannel {
    Q_OBJECT
public:
    using CloudFirestoreChannel::CloudFirestoreChannel;

    QString autoId() const override;
    QCoro::Task<> set(QString path, QVariantMap data, bool merge = false) override;
    QCoro::Task<> remove(QString path) override;
    QCoro::Task<QList<FirestoreDocument>> getCollection(QString path) override;
    QCoro::Task<QList<FirestoreDocument>> query(QString collectionPath, QString orderBy,
                                                bool descending, int limit) override;
    QCoro::Task<> commit(QList<FirestoreWrite> writes) override;

    // The value forms of the REST API, both ways.
    static QJsonObject encodeValue(const QVariant& value);
    static QVariant decodeValue(const QJsonObject& value);

private:
    QString databaseName() const;
    QString documentName(const QString& path) const;
    QByteArray commitBody(const QList<FirestoreWrite>& writes) const;
    static QByteArray queryBody(const QString& collectionId, const QString& orderBy,
                                bool descending, int limit);
    QCoro::Task<QJsonDocument> call(QString url, QByteArray verb, QByteArray body);

    QNetworkAccessManager network_;
};

}  // namespace zoda::plugins

void CloudFirestorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
