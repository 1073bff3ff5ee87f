/*
 * Decides what the web view does with requests for new windows and with navigations. Two substring
 * blocklists, one for new windows and one for sub-frames, are built from shared host fragments.
 * lastPopupAt_ is a single time guard shared by onCreateWindow and by clicked sub-frame links, so
 * any tab one of them opens holds off the other. For the exam site, a main-frame load of an exam
 * page that lacks the token is cancelled and reloaded with the token from settings, and every log
 * line has that token redacted.
 */
#include "page_request_rules.h"

#include <QUrlQuery>

#include "app/platform/clock.h"
#include "app/platform/debug_log.h"
#include "app/providers/browser_provider.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

const QString kTokenKey = QStringLiteral("zoda_token");
// kTokenKey names the query item when it is removed; kTokenQuery is the text searched for when
// only presence matters.
const QString kTokenQuery = QStringLiteral("zoda_token=");

// Fragments of both lists, by kind.
const QStringList& trackingHosts() {
    // A function-local static, built once on first use, because both blocklists are assembled from
    // it.
    static const QStringList hosts{
        QStringLiteral("doubleclick.net"),
        QStringLiteral("googleadservices.com"),
        QStringLiteral("google-analytics.com"),
        QStringLiteral("adservice.google."),
    };
    return hosts;
}

const QStringList& popupAdHosts() {
    static const QStringList hosts{
        QStringLiteral("popads.net"),
        QStringLiteral("propellerads.com"),
        QStringLiteral("adsterra.com"),
    };
    return hosts;
}

const QString kAdHost = QStringLiteral("taboola.com");
const QString kSocialNetworkHost = QStringLiteral("linkedin.com");
const QString kSocialNetworkTracker = QStringLiteral("snap.licdn.com");
const QStringList kSocialNetworkSignIn{QStringLiteral("linkedin.com/uas/login"),
                                       QStringLiteral("linkedin.com/oauth")};
const QStringList kSignInHosts{QStringLiteral("accounts.google.com"),
                               QStringLiteral("login.microsoftonline.com")};
const QStringList kVideoEmbeds{QStringLiteral("youtube.com/embed"),
                               QStringLiteral("www.youtube.com/embed")};
const QString kVideoPlayerHost = QStringLiteral("player.vimeo.com");
const QStringList kSocialPlugins{QStringLiteral("facebook.com/plugins"),
                                 QStringLiteral("facebook.com/v2.0/plugins")};
const QString kSocialPixel = QStringLiteral("facebook.com/tr");
const QString kMicroblogEmbed = QStringLiteral("platform.twitter.com/embed");

const QStringList& genericEntries() {
    static const QStringList entries{
        QStringLiteral("recaptcha/api"), QStringLiteral("widget_iframe"),
        QStringLiteral("iframe=true"),   QStringLiteral("embed."),
        QStringLiteral("/embed/"),       QStringLiteral("/embed?"),
        QStringLiteral("autoplay="),
    };
    return entries;
}

// A plain case-sensitive substring test, so callers pass an already lowered URL; a fragment such
// as "/embed/" matches anywhere in the URL, host or path.
bool containsAny(const QString& text, const QStringList& fragments) {
    for (const QString& fragment : fragments)
        if (text.contains(fragment)) return true;
    return false;
}

QString urlText(const QUrl& url) {
    // An empty URL maps to an empty string, so callers reject it with one isEmpty check.
    return url.isEmpty() ? QString() : url.toString();
}

void log(const QString& prefix, const QString& url) {
    // Every log line passes through redaction, so the exam token never reaches debug output.
    debugPrint(prefix + PageRequestRules::redactExamToken(url));
}

}  // namespace

PageRequestRules::PageRequestRules(BrowserProvider* browser)
    : browser_(browser), lastPopupAt_(QDateTime::fromMSecsSinceEpoch(0)) {}

const QStringList& PageRequestRules::newWindowBlocklist() {
    static const QStringList list = [] {
        QStringList l;
        // Unlike the sub-frame list, this one also blocks the social network host, video embeds
        // and the video player host in new windows.
        l << trackingHosts() << popupAdHosts() << QStringLiteral("syndication") << kAdHost
          << kSocialNetworkHost << kSignInHosts << kVideoEmbeds << kVideoPlayerHost
          << kSocialPlugins << kMicroblogEmbed << genericEntries() << kSocialNetworkTracker;
        return l;
    }();
    return list;
}

const QStringList& PageRequestRules::subFrameBlocklist() {
    static const QStringList list = [] {
        QStringList l;
        // The sub-frame list adds the social pixel and the sign-in paths, and it leaves out video
        // embeds, so framed videos still load.
        l << popupAdHosts() << QStringLiteral("syndication") << kAdHost << kSocialPixel
          << trackingHosts() << kSocialNetworkSignIn << kSignInHosts << kSocialPlugins
          << kMicroblogEmbed << genericEntries() << kSocialNetworkTracker;
        return l;
    }();
    return list;
}

bool PageRequestRules::isBlockedNewWindow(const QString& lowerUrl) {
    return containsAny(lowerUrl, newWindowBlocklist());
}

bool PageRequestRules::isBlockedSubFrame(const QString& lowerUrl) {
    if (lowerUrl.contains(QStringLiteral("auth")) && lowerUrl.contains(QStringLiteral("token")))
        return true;
    return containsAny(lowerUrl, subFrameBlocklist());
}

bool PageRequestRules::isExamSite(const QUrl& url) {
    // The setting is a host ("exam.zodabrowser.com", served over https only), a host with a
    // port, or a whole origin ("http://127.0.0.1:8080") for a test site.
    const QString setting = settings::value("ZODA_EXAM_HOST").trimmed();
    if (setting.isEmpty()) return false;
    // A setting with no scheme gets https; "exam.example.com:8443" becomes the host
    // exam.example.com on port 8443.
    const QUrl site(setting.contains(QStringLiteral("://")) ? setting
                                                            : QStringLiteral("https://") + setting);
    const QString scheme = site.scheme().toLower();
    if (!site.isValid() || site.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
        return false;
    }
    const int defaultPort = scheme == QStringLiteral("https") ? 443 : 80;
    return url.scheme().toLower() == scheme &&
           url.host().compare(site.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == site.port(defaultPort);
}

bool PageRequestRules::isExamPage(const QUrl& url) {
    // This is only a prefix test, so any path that begins with "/exammode/exam" also counts as an
    // exam page.
    return isExamSite(url) && url.path().startsWith(QStringLiteral("/exammode/exam"));
}

bool PageRequestRules::needsExamToken(const QString& url) {
    // The token text found anywhere in the URL counts as already present.
    return isExamPage(QUrl(url)) && !url.contains(kTokenQuery);
}

QString PageRequestRules::withExamToken(const QString& url) {
    const QString separator = url.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?");
    return url + separator + kTokenQuery + settings::value("ZODA_EXAM_TOKEN");
}

QString PageRequestRules::withoutExamToken(const QString& url) {
    if (!url.contains(kTokenQuery)) return url;
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // The URL is returned as is when it fails to parse, or when the text matched only inside some
    // other item, not the key itself.
    if (!parsed.isValid() || !query.hasQueryItem(kTokenKey)) return url;
    query.removeAllQueryItems(kTokenKey);
    // An emptied query is set to a null string, so the result ends without a stray "?".
    parsed.setQuery(query.isEmpty() ? QString() : query.query(QUrl::FullyEncoded));
    return parsed.toString();
}

QString PageRequestRules::redactExamToken(const QString& text) {
    const QString token = settings::value("ZODA_EXAM_TOKEN");
    // With no token set, the text is returned unchanged.
    if (token.isEmpty()) return text;
    QString redacted = text;
    return redacted.replace(token, settings::printable("ZODA_EXAM_TOKEN"));
}

void PageRequestRules::openTabForPage(const QString& url) {
    if (!browser_) return;
    // The user clicked in the page, not for this address: the tab's page is the page's.
    if (const std::optional<TabModel> tab = browser_->createNewTab(url))
        browser_->updateTab(tab->id, TabUpdate{.openedByPage = true});
}

bool PageRequestRules::popupGuardPasses(const QDateTime& now) const {
    // If the clock moves back, the interval turns negative and the guard refuses until it catches
    // up.
    return lastPopupAt_.msecsTo(now) >= popupIntervalMs;
}

bool PageRequestRules::onCreateWindow(const plugins::WebViewNewWindowRequest& request) {
    const QString url = urlText(request.url);
    // Returning false leaves the request unhandled.
    if (url.isEmpty() || url == QStringLiteral("about:blank")) return false;

    const QDateTime now = Clock::now();
    if (!popupGuardPasses(now)) {
        log(QStringLiteral("[WebView] Blocking rapid-fire onCreateWindow: "), url);
        return false;
    }
    // Also when a later step refuses: a refused spam popup holds off the next one too.
    lastPopupAt_ = now;

    // Only popups with no user gesture are checked against the blocklist; a clicked link skips it.
    if (!request.hasGesture && isBlockedNewWindow(url.toLower())) {
        log(QStringLiteral("[WebView] Blocking background spam popup: "), url);
        return false;
    }
    if (browser_) {
        const QList<TabModel> tabs = browser_->tabs();
        for (const TabModel& tab : tabs) {
            // An exact string match against any open tab's URL refuses the popup, with or without
            // a gesture.
            if (tab.url == url) {
                log(QStringLiteral("[WebView] Duplicate URL blocked: "), url);
                return false;
            }
        }
    }
    if (request.hasGesture) {
        // The browser state's throttles may still refuse it; the request is handled either way.
        openTabForPage(url);
        return true;
    }
    // A popup with no gesture that passed the blocklist is refused all the same.
    log(QStringLiteral("[WebView] Blocking non-gesture window creation: "), url);
    return false;
}

UrlLoadingDecision PageRequestRules::shouldOverrideUrlLoading(
    const plugins::WebViewNavigationAction& action) {
    const QString url = urlText(action.url);
    UrlLoadingDecision decision;

    // Script, blank and data content in a frame is left to load untouched.
    const bool inPlaceFrameContent = url.startsWith(QStringLiteral("javascript:")) ||
                                     url.startsWith(QStringLiteral("about:blank")) ||
                                     url.startsWith(QStringLiteral("data:"));
    if (!action.isForMainFrame && !url.isEmpty() && !inPlaceFrameContent) {
        // A blocked URL that the user clicked falls through and opens as a tab.
        if (isBlockedSubFrame(url.toLower()) && !action.hasGesture) {
            decision.policy = plugins::WebViewNavigationPolicy::cancel;
            log(QStringLiteral("[WebView] Blocking background auth/spam/embed popup: "), url);
            return decision;
        }
        // What a page frames by itself loads in its frame: a tab, and the focus, only for
        // what the user clicked.
        if (!action.hasGesture) return decision;
        // A clicked frame link never navigates the frame; it opens a tab only if the shared guard
        // allows it.
        decision.policy = plugins::WebViewNavigationPolicy::cancel;
        const QDateTime now = Clock::now();
        if (popupGuardPasses(now)) {
            lastPopupAt_ = now;
            log(QStringLiteral("[WebView] Opening target=_blank in new tab: "), url);
            openTabForPage(url);
        } else {
            log(QStringLiteral("[WebView] Blocking rapid-fire target=_blank: "), url);
        }
        return decision;
    }

    if (action.isForMainFrame && needsExamToken(url)) {
        decision.policy = plugins::WebViewNavigationPolicy::cancel;
        // The reload carries the token, so needsExamToken is false for it and the cancel does not
        // repeat.
        decision.loadInstead = QUrl(withExamToken(url));
    }
    return decision;
}

}  // namespace zoda
