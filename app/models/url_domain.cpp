#include "url_domain.h"

#include <QUrl>

namespace zoda {

QString domainOf(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) return url;
    QString host = parsed.host(QUrl::FullyDecoded).toLower();
    const qsizetype at = host.indexOf(QStringLiteral("www."));
    if (at >= 0) host.remove(at, 4);
    return host;
}

}  // namespace zoda
