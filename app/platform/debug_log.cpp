/*
 * Writes text as UTF-8 and a newline to standard error, flushed at once, under a mutex so lines
 * from several threads do not interleave.
 */
#include "debug_log.h"

#include <cstdio>
#include <mutex>

namespace zoda {

void debugPrint(const QString& text) {
    static std::mutex mutex;
    const QByteArray bytes = text.toUtf8();
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace zoda
