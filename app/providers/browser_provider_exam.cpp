// Exam mode of the browser state. The flag changes before the window is touched, so a second
// call arriving while the window is being locked or unlocked does nothing.
#include <QPointer>

#include "app/platform/debug_log.h"
#include "browser_provider.h"
#include "browser_provider_io.h"

namespace zoda {

QCoro::Task<> BrowserProvider::enterExamMode(QString session) {
    if (isExamMode_) co_return;
    isExamMode_ = true;
    debugPrint(QStringLiteral("[BrowserProvider] EXAM MODE ENABLED - Session: ") + session);
    co_await setFullscreen(true);
    notify();
}

QCoro::Task<> BrowserProvider::exitExamMode() {
    if (!isExamMode_) co_return;
    isExamMode_ = false;
    debugPrint(QStringLiteral("[BrowserProvider] EXAM MODE DISABLED"));
    co_await setFullscreen(false);
    notify();
}

}  // namespace zoda
