/*
 * Builds tabs with a creation time and a keep-alive token, and derives display values and a stored
 * map from their fields. toJson writes the two times without microseconds and leaves out the
 * loading state, the navigation flags, the controller and the token.
 */
#include "tab_model.h"

#include "app/platform/clock.h"
#include "iso_time.h"
#include "json_fields.h"
#include "url_domain.h"

namespace zoda {

TabModel::TabModel(QString id, QString title, QString url)
    : id(std::move(id)),
      title(std::move(title)),
      url(std::move(url)),
      createdAt(Clock::now()),
      lastAccessedAt(createdAt),
      keepAlive(plugins::WebViewKeepAlive::create()) {}

QString TabModel::displayTitle() const {
    if (title.isEmpty()) return QStringLiteral("New Tab");
    // Up to 30 characters are kept whole; from 31 on, 27 characters and "..." make exactly 30.
    if (title.size() < 31) return title;
    return title.left(27) + QStringLiteral("...");
}

QString TabModel::domain() const {
    return domainOf(url);
}

bool TabModel::isBlank() const {
    return url.isEmpty() || url == QStringLiteral("about:blank");
}

QVariantMap TabModel::toJson() const {
    QVariantMap map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("url"), url);
    map.insert(QStringLiteral("favicon_url"), json::nullable(faviconUrl));
    map.insert(QStringLiteral("screenshot_path"), json::nullable(screenshotPath));
    map.insert(QStringLiteral("created_at"), toIsoString(createdAt));
    map.insert(QStringLiteral("last_accessed_at"), toIsoString(lastAccessedAt));
    return map;
}

QString TabModel::toString() const {
    return QStringLiteral("Tab(") + id + QStringLiteral(": ") + title + u')';
}

}  // namespace zoda
