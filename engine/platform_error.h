#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>

#include "engine_export.h"

namespace zoda::engine {

// An error answered by a plugin or the engine: a code and a message, like a channel's error reply.
class ZODA_ENGINE_EXPORT PlatformError : public std::runtime_error {
public:
    PlatformError(const QString& code, const QString& message);

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString code_;
    QString message_;
};

// Where an error that escaped the delivery of an event goes (the host's event dispatch catches
// it). The handler says whether it counts as handled; the application installs it.
using UncaughtErrorHandler = std::function<bool(std::exception_ptr)>;
ZODA_ENGINE_EXPORT void setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Hands error to the handler; false when there is none or it did not handle the error.
ZODA_ENGINE_EXPORT bool dispatchUncaughtError(std::exception_ptr error);

}  // namespace zoda::engine
