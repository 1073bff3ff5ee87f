#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "plugins/webview/webview_channel.h"

namespace zoda::test {

// A web view made by the engine's factory inside its own top-level window, shown or not (a
// view never shown cannot give a screenshot).
struct ShownWebView {
    std::unique_ptr<QWidget> window;
    plugins::CreatedWebView created;

    plugins::WebViewController* controller() const { return created.controller; }
};

inline ShownWebView makeWebView(plugins::WebViewFactory& factory, const QUrl& url,
                                const plugins::WebViewKeepAlive& keepAlive = {}, bool show = true) {
    ShownWebView view;
    view.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(view.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view.created = factory.createView(view.window.get(), keepAlive,
                                      plugins::WebViewRequest{url, {}}, plugins::WebViewSettings{});
    layout->addWidget(view.created.widget);
    view.window->resize(320, 240);
    if (show) view.window->show();
    return view;
}

// Waits for the view's current load to stop; false after timeoutMs.
inline bool waitForLoadStop(plugins::WebViewController* controller, int timeoutMs = 20000) {
    QEventLoop loop;
    bool stopped = false;
    QObject::connect(controller, &plugins::WebViewController::loadStopped, &loop, [&] {
        stopped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return stopped;
}

}  // namespace zoda::test
