#pragma once
// A Lua error that reached C++: the message as Lua gave it, and the traceback where it happened.
#include <stdexcept>
#include <string>

namespace script {

class ScriptError : public std::runtime_error {
public:
    ScriptError(std::string message, std::string traceback)
        : std::runtime_error(std::move(message)), traceback_(std::move(traceback)) {}
    /// The message followed by the Lua stack traceback ("stack traceback:\n\t...").
    const std::string& Traceback() const { return traceback_; }

private:
    std::string traceback_;
};

}  // namespace script
