/*
 * Holds the single process-wide lifecycle state and signals each change.
 */
#include "lifecycle.h"

namespace zoda::engine {

Lifecycle* Lifecycle::instance() {
    static Lifecycle* lifecycle = new Lifecycle;  // lives for the process
    return lifecycle;
}

void Lifecycle::deliver(AppLifecycleState state) {
    // Since the state starts at resumed, a first resumed delivery emits nothing.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

}  // namespace zoda::engine
