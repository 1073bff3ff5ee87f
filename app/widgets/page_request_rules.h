#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "plugins/webview/webview_channel.h"

namespace zoda {

class BrowserProvider;

// What the URL-loading rule answers for one navigation.
struct UrlLoadingDecision {
    plugins::WebViewNavigationPolicy policy = plugins::WebViewNavigationPolicy::allow;
    // A URL to load in the same view, without extra headers, in place of the cancelled
    // navigation.
    std::optional<QUrl> loadInstead;
};

// The two questions a web view asks while pages run in it: may a new window open, and may a
// navigation proceed. Popups and frames the user clicked become tabs of the browser state at
// most once per 1000 ms per view (a frame the page loads by itself loads in place); advertising,
// tracking, sign-in and embed traffic is dropped; exam pages are reloaded with the exam site's
// browser token. One instance per view: the time of the last popup that passed the guard is the
// view's own.
class PageRequestRules {
public:
    static constexpr qint64 popupIntervalMs = 1000;

    // browser receives the new tabs; without one nothing is opened.
    explicit PageRequestRules(BrowserProvider* browser);

    // The new-window rule: true when the request was taken over (as a new tab, or refused by
    // the browser state's throttles), false when it opens nothing.
    bool onCreateWindow(const plugins::WebViewNewWindowRequest& request);
    // The URL-loading rule.
    UrlLoadingDecision shouldOverrideUrlLoading(const plugins::WebViewNavigationAction& action);

    // The local time of the last popup request that passed the guard; the epoch at first.
    const QDateTime& lastPopupAt() const { return lastPopupAt_; }

    // Each entry is a fragment of a lower-cased URL.
    static const QStringList& newWindowBlocklist();
    static const QStringList& subFrameBlocklist();
    static bool isBlockedNewWindow(const QString& lowerUrl);
    // The sub-frame list and the pair rule ("auth" and "token").
    static bool isBlockedSubFrame(const QString& lowerUrl);

    // Whether url is of the exam site: its scheme, host and port are those of the setting
    // (https unless the setting names another scheme), not merely text that contains them.
    static bool isExamSite(const QUrl& url);
    // An exam page of the exam site: the only pages that get the token, lock the window and
    // reach the exam-event handler.
    static bool isExamPage(const QUrl& url);
    // A main-frame URL of the exam site's exam pages that does not carry the token yet.
    static bool needsExamToken(const QString& url);
    // url with "zoda_token=" and the exam-site browser token added to its query.
    static QString withExamToken(const QString& url);
    // url without its "zoda_token" query items: the token stays between the view and the exam
    // site, out of the tab's state, the history, the saved session and the address shown.
    static QString withoutExamToken(const QString& url);
    // text with the token masked, for log lines.
    static QString redactExamToken(const QString& text);

private:
    bool popupGuardPasses(const QDateTime& now) const;
    // A tab for a page's request, marked as opened by the page.
    void openTabForPage(const QString& url);

    QPointer<BrowserProvider> browser_;
    QDateTime lastPopupAt_;
};

}  // namespace zoda
