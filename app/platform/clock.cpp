/*
 * Keeps an optional fixed time in a function-local static; now returns it when set, else the
 * current local time.
 */
#include "clock.h"

namespace zoda {

std::optional<QDateTime>& Clock::fixed() {
    static std::optional<QDateTime> value;
    return value;
}

QDateTime Clock::now() {
    const auto& f = fixed();
    return f ? *f : QDateTime::currentDateTime();
}

void Clock::setNow(const QDateTime& time) {
    fixed() = time;
}

void Clock::advance(qint64 ms) {
    fixed() = now().addMSecs(ms);
}

void Clock::reset() {
    fixed().reset();
}

}  // namespace zoda
