#pragma once

#include <qcoro/qcorotask.h>

namespace zoda::plugins {
struct WindowOptions;
class WindowManagerChannel;
}  // namespace zoda::plugins

namespace zoda {

// Prepares the desktop: the SQLite factory, the main window and the exam lockdown service.
// Never fails: each step logs its own failure and the next one runs.
QCoro::Task<> initializeDesktop();

// The options the main window starts with.
plugins::WindowOptions mainWindowOptions();

// Puts the window into its normal, unlocked state and shows it.
QCoro::Task<> runShowSequence(plugins::WindowManagerChannel* windowManager);

}  // namespace zoda
