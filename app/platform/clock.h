#pragma once

#include <QDateTime>
#include <optional>

namespace zoda {

// The wall clock that time-stamp rules read. Tests set it instead of sleeping.
class Clock {
public:
    static QDateTime now();
    static qint64 nowMs() { return now().toMSecsSinceEpoch(); }

    // Fixes the clock at time (local); later reads return it until advanced or reset.
    static void setNow(const QDateTime& time);
    static void advance(qint64 ms);
    static void reset();

private:
    static std::optional<QDateTime>& fixed();
};

}  // namespace zoda
