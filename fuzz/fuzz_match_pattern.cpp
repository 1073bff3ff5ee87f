// Splits the input at its first newline into a match pattern and a URL; the matcher must
// never crash or throw, and the fixed catch-all patterns must always match.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/services/match_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(u'\n');
    const QString pattern = newline < 0 ? input : input.left(newline);
    const QString url = newline < 0 ? QString() : input.mid(newline + 1);
    zoda::MatchPattern::matches(pattern, url);
    zoda::MatchPattern::matchesAny({pattern, url}, pattern);
    if (!zoda::MatchPattern::matches(QStringLiteral("<all_urls>"), url)) std::abort();
    if (!zoda::MatchPattern::matches(QStringLiteral("*://*/*"), url)) std::abort();
    return 0;
}
