#pragma once

#include <qcoro/qcorotask.h>

#include "app/platform/change_notifier.h"

namespace zoda {

// Set up at start-up so the lockdown is ready before any exam page loads; the window calls
// themselves live with the browser state.
class ExamLockdownService : public ChangeNotifier {
    Q_OBJECT
public:
    static ExamLockdownService* instance();

    QCoro::Task<> initialize();

private:
    ExamLockdownService() = default;
    static ExamLockdownService* _instance;
};

}  // namespace zoda
