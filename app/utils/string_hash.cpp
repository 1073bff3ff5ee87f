/*
 * Computes a one-at-a-time hash over UTF-16 code units, cut to 30 bits and never 0, plus its
 * hexadecimal form.
 */
#include "string_hash.h"

namespace zoda {

quint32 stringHashCode(const QString& text) {
    quint32 h = 0;
    for (const QChar c : text) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // Keeps the low 30 bits, so results run from 1 to 0x3FFFFFFF after the zero check.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

QString stringHashHex(const QString& text) {
    return QString::number(stringHashCode(text), 16);
}

}  // namespace zoda
