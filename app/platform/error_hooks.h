#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace zoda {

// Where errors that nobody caught end up: the framework hook for errors while building or
// painting a screen or in an input handler, the platform hook for errors that reach the
// event dispatch unhandled (it says whether the error counts as handled).
using FrameworkErrorHook = std::function<void(std::exception_ptr)>;
using PlatformErrorHook = std::function<bool(std::exception_ptr)>;

void setFrameworkErrorHook(FrameworkErrorHook hook);
void setPlatformErrorHook(PlatformErrorHook hook);

// Hands error to the installed hook; without one it is logged as unhandled.
void reportFrameworkError(std::exception_ptr error);
// True when the hook reports the error as handled.
bool reportPlatformError(std::exception_ptr error);

// The framework's own standard report of an error, printed to the console. Repeated
// identical errors are reported in short form unless forced.
void presentFrameworkError(std::exception_ptr error, bool forceReport = false);

}  // namespace zoda
