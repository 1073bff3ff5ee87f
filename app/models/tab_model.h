#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "plugins/webview/webview_channel.h"

namespace zoda {

// One open tab. The browser state changes its fields in place.
class TabModel {
public:
    // Every other field starts as declared below: not loading, no history, created now, with a
    // fresh keep-alive token.
    TabModel(QString id, QString title, QString url);

    QString id;
    QString title;  // may be empty; shown as "New Tab"
    QString url;    // "about:blank" for a new blank tab, "" after a reset to the home view
    std::optional<QString> faviconUrl;
    std::optional<QString> screenshotPath;
    bool isLoading = false;
    double progress = 0.0;  // 0.0 to 1.0
    bool canGoBack = false;
    bool canGoForward = false;
    // The page shown is one a page opened or navigated to by itself, not one the user asked
    // for (typed, clicked, chosen): its load never locks the window for an exam.
    bool openedByPage = false;
    // The page shown is a committed https page whose certificate the engine accepted.
    bool isSecure = false;
    QDateTime createdAt;
    QDateTime lastAccessedAt;
    // The controller of the tab's web view, once the view has reported itself. The web view
    // stack owns the view; the tab only observes it, and the pointer clears itself when the
    // view goes.
    QPointer<plugins::WebViewController> controller;
    // Dropped (reset) when the tab goes back to its home view or closes, so that the engine
    // may discard the view. Copies of a tab share the token: the engine lets the view go only
    // when every copy has dropped it.
    std::optional<plugins::WebViewKeepAlive> keepAlive;

    // The title, "New Tab" when empty, or its first 27 characters and "..." from 31 on.
    QString displayTitle() const;
    QString domain() const;
    // "about:blank" or empty.
    bool isBlank() const;
    QVariantMap toJson() const;

    bool operator==(const TabModel& other) const { return id == other.id; }
    QString toString() const;
};

}  // namespace zoda
