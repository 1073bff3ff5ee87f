#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>
#include <vector>

#include "request_header_interceptor.h"
#include "webview_channel.h"

class QWebEngineProfile;

class QLockFile;
class QWebEngineProfile;

namespace zoda::plugins {

class QtWebViewController;
class QtWebViewDownload;
class WebViewHost;

// Makes the views, keeps the kept-alive ones and owns the two profiles: the persistent one
// (storage and disk cache in the profile folder, guarded by a lock file) and the off-the-record
// one for private views.
class QtWebViewFactory : public WebViewFactory {
    Q_OBJECT
public:
    explicit QtWebViewFactory(QObject* parent = nullptr);
    ~QtWebViewFactory() override;

    void setProfileDirectory(const QString& folder) override;
    QString profileDirectory() const override;
    bool isProfilePersistent() const override;

    CreatedWebView createView(QWidget* parent, const WebViewKeepAlive& keepAlive,
                              const WebViewRequest& request,
                              const WebViewSettings& settings) override;
    void disposeKeepAlive(const WebViewKeepAlive& keepAlive) override;
    bool isKeptAlive(const WebViewKeepAlive& keepAlive) const override;
    void setProfileRequestHeader(const QByteArray& name, const QByteArray& value) override;
    void endPrivateSession() override;
    void prepareView(QWidget* parking) override;
    bool hasPreparedView() const override;
    void fitPreparedView(bool full) override;
    void holdWindowUntilNextRequest(QWidget* window, int maxMs) override;

private:
    // The prepared view when it has loaded its blank page, taken out of the factory.
    QtWebViewController* takePreparedView(const WebViewSettings& settings);
    // A host for the prepared view behind the content of parking, in the window it belongs to.
    static WebViewHost* parkingHost(QtWebViewController* controller, QWidget* parking);
    void moveParkedView(QtWebViewController* controller, QWidget* parking);
    // The side of the parked view, in pixels; not a power of two, like the pages' own sizes.
    static constexpr int kParkedSide = 3;

    QWebEngineProfile* profile(bool incognito);
    void openPersistentProfile();
    // Hands the profile's downloads to the views they come from.
    void watchDownloads(QWebEngineProfile* profile);
    void release(const QString& id);
    void discardIfUnused(QtWebViewController* controller);
    // Deletes the off-the-record profiles of ended private sessions that no page uses any more.
    void dropRetiredProfiles();
    void releaseHeldWindow();

    QString profileDirectory_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<QWebEngineProfile> incognitoProfile_;
    std::vector<std::unique_ptr<QWebEngineProfile>> retiredProfiles_;
    // On the persistent profile (or the off-the-record one standing in for it).
    RequestHeaderInterceptor* headers_;
    bool persistent_ = false;
    QHash<QString, QPointer<QtWebViewController>> kept_;
    // The downloads handed to the application, by profile and the engine's id.
    QHash<QPair<const QWebEngineProfile*, quint32>, QPointer<QtWebViewDownload>> handedOut_;
    // Tokens whose release is already watched.
    QSet<QString> watched_;
    // The prepared view, the widget that holds it meanwhile, and whether about:blank is in.
    QPointer<QtWebViewController> prepared_;
    QPointer<QWidget> preparedHost_;
    bool preparedLoaded_ = false;
    // The window whose redraws wait for the next page request, and the bound of that wait.
    QPointer<QWidget> heldWindow_;
    QTimer holdTimer_;
};

}  // namespace zoda::plugins
