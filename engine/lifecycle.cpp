#include "lifecycle.h"

namespace zoda::engine {

const char* lifecycleStateName(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed: return "resumed";
        case AppLifecycleState::inactive: return "inactive";
        case AppLifecycleState::hidden: return "hidden";
        case AppLifecycleState::paused: return "paused";
        case AppLifecycleState::detached: return "detached";
    }
    return "unknown";
}

Lifecycle* Lifecycle::instance() {
    static Lifecycle* lifecycle = new Lifecycle;  // lives for the process
    return lifecycle;
}

void Lifecycle::deliver(AppLifecycleState state) {
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

}  // namespace zoda::engine
