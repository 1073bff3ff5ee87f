#pragma once

#include <stdexcept>
#include <string>

namespace zoda {

// A value of the wrong kind in a JSON object or stored row (e.g. a number where text belongs).
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zoda
