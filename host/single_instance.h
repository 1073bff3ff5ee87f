#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running browser per profile folder. The first start holds a lock in the folder and
// listens on a local socket named after it (reachable by the same user only); a later start
// hands its web addresses to that one and exits. A lock or socket left by a copy that died
// does not count.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        // This process is the profile's one browser.
        primary,
        // The running browser took the arguments: this process should exit.
        handedOver,
        // Neither: the running browser did not answer.
        failed,
    };

    explicit SingleInstance(QString profileFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    Start start(const QStringList& arguments);
    const QString& errorString() const { return error_; }

    // The http and https addresses among arguments, at most a few dozen, each bounded in
    // length; everything else (options, file paths, other schemes) is dropped.
    static QList<QUrl> webAddresses(const QStringList& arguments);
    // Where the folder's socket lives.
    static QString serverPath(const QString& profileFolder);
    // The folder of the browser's profile, as the application names it.
    static QString defaultProfileFolder();

signals:
    // A later start on this profile asked to be shown these addresses.
    void activationRequested(const QList<QUrl>& urls);

private:
    bool handOver(const QList<QUrl>& urls);
    void onConnection();
    void onReadable(QLocalSocket* socket);

    QString folder_;
    QString error_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
