#include "browser_provider.h"

namespace zoda {

QCoro::Task<> BrowserProvider::saveSession() { co_return; }

}  // namespace zoda
