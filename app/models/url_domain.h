#pragma once

#include <QString>

namespace zoda {

// The domain shown for a URL: its host (lower case) with the first "www." removed, wherever it
// stands; the empty text for a URL without a host ("about:blank", ""); the URL itself when it
// does not parse.
QString domainOf(const QString& url);

}  // namespace zoda
