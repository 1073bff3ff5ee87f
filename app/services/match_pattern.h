#pragma once

#include <QString>
#include <QStringList>

namespace zoda {

// Chrome match patterns ("<all_urls>", "*://*.example.com/docs/*") tested against page URLs.
// Never throws: an error gives no match and a log line.
class MatchPattern {
public:
    static bool matches(const QString& pattern, const QString& url);
    // True at the first pattern that matches, tried in order.
    static bool matchesAny(const QStringList& patterns, const QString& url);
};

}  // namespace zoda
