#pragma once

#include <QByteArray>
#include <QString>

namespace zoda::http {

// The text of a reply body by its content type: "application/json" without a charset is
// UTF-8, a charset this build knows is read in that charset, and anything else (no content
// type, another type without a charset, an unknown charset) is Latin-1. A body that is not
// valid in its UTF charset throws FormatException.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace zoda::http
