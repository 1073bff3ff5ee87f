#include "platform_error.h"

namespace zoda::engine {

PlatformError::PlatformError(const QString& code, const QString& message)
    : std::runtime_error(
          QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      code_(code),
      message_(message) {}

}  // namespace zoda::engine
