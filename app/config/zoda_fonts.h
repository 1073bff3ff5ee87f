#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace zoda {

class DownloadableFonts;

// The text font of the interface. "Space Grotesk" comes from the web font service
// (ZODA_FONT_SERVICE_URL) in five upright weights and is cached under the application-support
// folder; until it is there, and when it cannot be had, text is drawn in the fallback family
// that the program ships (see assets/fonts/README).
class ZODAFonts : public QObject {
    Q_OBJECT
public:
    explicit ZODAFonts(QObject* parent = nullptr);
    ~ZODAFonts() override;

    // The one of the process, owned by the application object.
    static ZODAFonts* instance();

    static QString textFamily();      // "Space Grotesk"
    static QList<int> textWeights();  // 300, 400, 500, 600, 700
    static QString fallbackFamily();  // the shipped family
    // The families text styles ask for, best first: the text family, then the fallback.
    static QStringList families();
    // The font cache: the application-support folder followed by "/fonts".
    static QString cacheDirectory();

    // Registers the fallback and what the cache holds of the text family. No network; cheap to
    // call again. Returns the weights of the text family now available.
    QList<int> loadLocal();

    // loadLocal(), then fetches the weights the cache lacks from the web font service without
    // blocking the caller's thread. Never throws. A second call while one runs waits for it.
    // Returns the weights of the text family now available.
    QCoro::Task<QList<int>> load();

    // The weights of the text family this object registered, ascending.
    QList<int> availableWeights() const;
    // Whether the shipped fallback was found and registered.
    bool fallbackAvailable() const { return fallbackRegistered_; }

signals:
    // New weights of the text family were registered: text drawn from now on uses them.
    void changed();
    // A load() ended (with or without new weights).
    void loadFinished();

private:
    void registerFallback();

    DownloadableFonts* fonts_ = nullptr;
    bool fallbackTried_ = false;
    bool fallbackRegistered_ = false;
    bool loading_ = false;
};

}  // namespace zoda
