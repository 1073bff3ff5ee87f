#pragma once

#include <stdexcept>
#include <string>

namespace zoda {

// A value that does not have the required form (e.g. an id that is not a number).
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const std::string& message)
        : std::runtime_error("FormatException: " + message) {}
};

}  // namespace zoda
