#pragma once

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <memory>

#include "app/platform/navigator.h"
#include "app/providers/browser_provider.h"
#include "engine/lifecycle.h"

namespace zoda {

class ZODABrowserApp;

// The state of the root object: it sets up the six shared state holders, builds the
// application frame (navigator, routes, theme, texts) into the root, builds it again on every
// change of the language state, and has the browser state save the session when the
// application is paused or detached.
class ZODABrowserAppState : public QObject {
    Q_OBJECT
public:
    // Registers the holders and starts observing the lifecycle. Nothing is built yet.
    explicit ZODABrowserAppState(ZODABrowserApp* app);
    // Stops observing the lifecycle and disposes the holders, the last created first.
    ~ZODABrowserAppState() override;

    // Builds the frame (the first time) or builds it again: the route stack and the screens
    // stay; the theme, the routes and the locale are put in place anew.
    void build();
    bool isBuilt() const { return navigator_ != nullptr; }

    // The browser state, set on every build; nullptr before the first.
    BrowserProvider* browserProvider() const { return browserProvider_; }
    Navigator* navigator() const { return navigator_; }
    // The locale the frame was last built with.
    QLocale frameLocale() const { return frameLocale_; }

    // Paused or detached: starts the session save without waiting (its failure reaches the
    // top-level guard); nothing before the first build or for the other states.
    void didChangeAppLifecycleState(zoda::engine::AppLifecycleState state);

    // The holders' creation rules, in their order: LocaleProvider (its initialize() started
    // without waiting), BrowserProvider, AuthProvider, DownloadManager, FeedbackService,
    // ExamProvider. Each is created on its first read.
    static void registerStateHolders();

private:
    // The toolkit's own texts (context menus, standard buttons) in the frame's language, when
    // the platform has them.
    void installToolkitTexts(const QLocale& locale);

    ZODABrowserApp* app_;
    std::unique_ptr<QTranslator> toolkitTexts_;
    QString toolkitLanguage_;
    QPointer<Navigator> navigator_;
    QPointer<BrowserProvider> browserProvider_;
    QLocale frameLocale_;
    bool listening_ = false;
};

}  // namespace zoda
