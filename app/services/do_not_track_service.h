#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace zoda {

// Carries the "do_not_track" preference to the tab views: while it is true, every request of
// their profile sends "DNT: 1"; while it is false, none does. Private views never send it.
class DoNotTrackService {
public:
    static inline const QString preferenceKey = QStringLiteral("do_not_track");
    static inline constexpr bool defaultValue = true;

    // Sends the header from the next request on, or stops sending it.
    static void apply(bool enabled);
    // Applies the stored preference (missing: on).
    static QCoro::Task<> applyStoredPreference();
};

}  // namespace zoda
