#pragma once

#include <QString>

namespace zoda {

// The 30-bit one-at-a-time hash of text's UTF-16 code units that document and extension ids
// are formed from; never 0 (the empty text hashes to 1).
quint32 stringHashCode(const QString& text);

// stringHashCode as lowercase hexadecimal without leading zeros.
QString stringHashHex(const QString& text);

}  // namespace zoda
