#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace zoda {

// Font families fetched from a web font service that speaks the CSS API ("/css2?family=..."),
// kept in a local cache folder so later starts need no network, and registered with the
// application's font database. Only upright faces are handled.
//
// Cache layout: <cacheDirectory>/<family-slug>/manifest.json lists, per weight, the font files
// of that folder that make up the weight (several when the service splits a weight into
// character-range subsets). Font files are written before the manifest names them, so a torn
// write never leaves a weight that looks complete.
class DownloadableFonts : public QObject {
    Q_OBJECT
public:
    // One @font-face rule of the service's CSS answer.
    struct FontFace {
        QString family;
        QString style;  // "normal" when the rule names none
        int minWeight = 400;
        int maxWeight = 400;  // above minWeight for a variable font
        QUrl url;             // the best source the font database can read
        QString format;       // its format hint, lower case; empty when the rule gives none

        bool covers(int weight) const { return weight >= minWeight && weight <= maxWeight; }
    };

    DownloadableFonts(QUrl serviceOrigin, QString cacheDirectory, QObject* parent = nullptr);
    ~DownloadableFonts() override;

    // The CSS API request (path and query) for family in the given weights, upright:
    // "/css2?family=Space+Grotesk:wght@300;400;500;600;700".
    static QString cssPath(const QString& family, QList<int> weights);

    // The @font-face rules of a CSS answer; relative sources resolve against base. Rules without a
    // readable http(s) source are left out.
    static QList<FontFace> parseFontFaces(const QString& css, const QUrl& base);

    // The cache folder of one family.
    QString familyDirectory(const QString& family) const;

    // Registers what the cache holds of family in these weights; no network. Returns the weights
    // of family now registered by this object, ascending.
    QList<int> loadCached(const QString& family, const QList<int>& weights);

    // loadCached(), then fetches the weights still missing from the service, stores them in the
    // cache and registers them. Network and data faults are not thrown: what could not be had
    // stays missing. Returns the weights of family now registered by this object, ascending.
    QCoro::Task<QList<int>> load(QString family, QList<int> weights);

    // The weights of family that this object has registered, ascending.
    QList<int> registeredWeights(const QString& family) const;

    // Longest time one request may stall before it is given up (milliseconds).
    void setTransferTimeout(int milliseconds) { transferTimeoutMs_ = milliseconds; }

signals:
    // New weights of family were registered.
    void fontsRegistered(const QString& family, const QList<int>& weights);

private:
    // Registers one font file's bytes; the font database id, or -1 when the data is no font of
    // family.
    static int registerFont(const QByteArray& data, const QString& family);
    bool isRegistered(const QString& family, int weight) const;
    void markRegistered(const QString& family, const QList<int>& weights);

    QUrl serviceOrigin_;
    QString cacheDirectory_;
    QNetworkAccessManager* network_ = nullptr;
    int transferTimeoutMs_ = 30000;
    // Family (lower case) -> weights registered by this object.
    QHash<QString, QList<int>> registered_;
    // Font files registered by this object (cache path -> font database id), so a file shared by
    // several weights is registered once.
    QHash<QString, int> registeredFiles_;
};

}  // namespace zoda
