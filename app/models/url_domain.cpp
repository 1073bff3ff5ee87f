#include "url_domain.h"

#include <QUrl>

#include "plugins/site_name.h"

namespace zoda {

QString domainOf(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return url;
    // Qt decodes the international names of the endings it trusts, look-alikes too.
    QString host = plugins::SiteName::host(parsed.host(QUrl::FullyEncoded));
    const qsizetype at = host.indexOf(QStringLiteral("www."));
    if (at >= 0) host.remove(at, 4);
    return host;
}

}  // namespace zoda
