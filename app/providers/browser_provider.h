#pragma once

#include <qcoro/qcorotask.h>

#include "app/platform/change_notifier.h"

namespace zoda {

// The browser state: workspaces, their tabs, the split view and exam mode.
class BrowserProvider : public ChangeNotifier {
    Q_OBJECT
public:
    BrowserProvider() = default;

    // Saves the current user's tabs to the preferences store.
    QCoro::Task<> saveSession();
};

}  // namespace zoda
