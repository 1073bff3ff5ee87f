/*
 * Lets data:, blob: and about: requests through, along with a local file equal to the allowed
 * document apart from its fragment. Every other request, remote or local, is blocked.
 */
#include "offline_request_interceptor.h"

namespace zoda::plugins {

void OfflineRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return;
    if (document_.isLocalFile() && url.isLocalFile() &&
        url.adjusted(QUrl::RemoveFragment) == document_.adjusted(QUrl::RemoveFragment))
        return;
    info.block(true);
}

}  // namespace zoda::plugins
