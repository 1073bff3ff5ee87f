/*
 * Tests Chrome-style match patterns against URLs. matches answers the all-URL forms directly;
 * every other pattern goes to matchesParts. matchesParts splits the pattern into scheme, host and
 * path and compares each with the URL, which is parsed strictly. An exception along the way is
 * logged and gives no match.
 */
#include "match_pattern.h"

#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>

#include "app/platform/debug_log.h"

namespace zoda {

namespace {

bool matchesParts(const QString& pattern, const QString& urlText) {
    const QUrl url(urlText, QUrl::StrictMode);
    // An invalid URL, or one without a scheme, never matches.
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    const qsizetype separator = pattern.indexOf(QStringLiteral("://"));
    if (separator < 0) return false;
    const QString scheme = pattern.left(separator);
    const QString rest = pattern.mid(separator + 3);
    const qsizetype slash = rest.indexOf(u'/');
    const QString host = slash < 0 ? rest : rest.left(slash);
    const QString path = slash < 0 ? QStringLiteral("/*") : rest.mid(slash);

    const QString urlScheme = url.scheme().toLower();
    // A "*" scheme allows only http and https.
    if (scheme == QStringLiteral("*")) {
        if (urlScheme != QStringLiteral("http") && urlScheme != QStringLiteral("https"))
            return false;
    } else if (scheme != urlScheme) {
        return false;
    }

    const QString urlHost = url.host().toLower();
    if (host == QStringLiteral("*")) {
        // any host
    } else if (host.startsWith(QStringLiteral("*."))) {
        const QString domain = host.mid(2);
        // "*.example.com" matches example.com and a.example.com, but not badexample.com, as a dot
        // must precede the domain.
        if (urlHost != domain && !urlHost.endsWith(u'.' + domain)) return false;
    } else if (host != urlHost) {
        return false;
    }

    if (path == QStringLiteral("/*")) return true;
    QString expression = path;
    expression.replace(u'.', QStringLiteral("\\."));
    expression.replace(u'*', QStringLiteral(".*"));
    const QRegularExpression regex(u'^' + expression + u'$');
    // Thrown here and caught in matches, which logs it and reports no match.
    if (!regex.isValid())
        throw std::invalid_argument(("FormatException: " + regex.errorString()).toStdString());
    const QString urlPath = url.path(QUrl::FullyEncoded);
    // An empty URL path is matched as "/".
    return regex.match(urlPath.isEmpty() ? QStringLiteral("/") : urlPath).hasMatch();
}

}  // namespace

bool MatchPattern::matches(const QString& pattern, const QString& url) {
    // Both all-URL forms match without parsing the URL at all, whatever its scheme.
    if (pattern == QStringLiteral("<all_urls>")) return true;
    if (pattern == QStringLiteral("*://*/*")) return true;
    try {
        // Only the scheme is compared, lower-cased; host and path are ignored.
        if (pattern == QStringLiteral("http://*/*") || pattern == QStringLiteral("https://*/*")) {
            const QUrl parsed(url, QUrl::StrictMode);
            return parsed.isValid() &&
                   parsed.scheme().toLower() == pattern.left(pattern.indexOf(u':'));
        }
        return matchesParts(pattern, url);
    } catch (const std::exception& error) {
        debugPrint(QStringLiteral("[MatchPattern] Error matching \"") + pattern +
                   QStringLiteral("\" against \"") + url + QStringLiteral("\": ") +
                   QString::fromUtf8(error.what()));
        return false;
    }
}

bool MatchPattern::matchesAny(const QStringList& patterns, const QString& url) {
    for (const QString& pattern : patterns)
        if (matches(pattern, url)) return true;
    return false;
}

}  // namespace zoda
