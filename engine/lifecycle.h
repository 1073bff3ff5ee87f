#pragma once

#include <QObject>

#include "engine_export.h"

namespace zoda::engine {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Delivers the application's lifecycle states. The engine reports them; the application
// listens to stateChanged. One per process.
class ZODA_ENGINE_EXPORT Lifecycle : public QObject {
    Q_OBJECT
public:
    static Lifecycle* instance();

    AppLifecycleState state() const { return state_; }

    // Moves to state and tells the listeners; a repeated state is not delivered twice.
    void deliver(AppLifecycleState state);

signals:
    void stateChanged(zoda::engine::AppLifecycleState state);

private:
    Lifecycle() = default;
    AppLifecycleState state_ = AppLifecycleState::resumed;
};

}  // namespace zoda::engine
