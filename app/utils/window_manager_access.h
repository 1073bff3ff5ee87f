#pragma once

namespace zoda::plugins {
class WindowManagerChannel;
}

namespace zoda {

// The window manager channel; throws a PlatformError when no plugin answers it.
plugins::WindowManagerChannel* requireWindowManager();

}  // namespace zoda
