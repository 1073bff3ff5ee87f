/*
 * Adds the configured headers to each request of its profile and signals each main-frame request.
 */
#include "request_header_interceptor.h"

#include <QWebEngineUrlRequestInfo>

namespace zoda::plugins {

void RequestHeaderInterceptor::setHeader(const QByteArray& name, const QByteArray& value) {
    // Names match regardless of case, so a header replaces earlier spellings; an empty value only
    // removes it.
    headers_.removeIf(
        [&](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (!value.isEmpty()) headers_.append(qMakePair(name, value));
}

void RequestHeaderInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    for (const auto& [name, value] : std::as_const(headers_)) info.setHttpHeader(name, value);
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        emit pageRequested();
}

}  // namespace zoda::plugins
