#pragma once

#include <QString>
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

}  // namespace zoda::engine
