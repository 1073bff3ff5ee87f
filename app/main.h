#pragma once

#include <qcoro/qcorotask.h>

namespace zoda {

// The application's start-up: error hooks, desktop, cloud app, system UI, then the root.
// Returns once the guarded start-up has begun.
void appMain(int argc, const char* const* argv);

// Names the application's folders for Qt and the web view engine; before the first web view.
void nameApplicationFolders();

// The whole guarded start-up, for callers that wait for it (tests).
QCoro::Task<> runStartup();

// The cloud app step: creates the default app with the build's six options.
QCoro::Task<> initializeCloudApp();

}  // namespace zoda
