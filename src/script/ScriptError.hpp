#pragma once
// A Lua error that reached C++: the message as Lua gave it, and the traceback where it happened.
// what() is the whole text, traceback included, so that every place that logs the error shows
// where it came from.
#include <stdexcept>
#include <string>

namespace script {

class ScriptError : public std::runtime_error {
  public:
    ScriptError(std::string message, std::string traceback)
        : std::runtime_error(traceback.empty() ? message : traceback),
          message_(std::move(message)),
          traceback_(std::move(traceback)) {}
    /// The message followed by the Lua stack traceback ("stack traceback:\n\t...").
    const std::string& Traceback() const { return traceback_; }
    /// The message alone, without the traceback.
    const std::string& Message() const { return message_; }

  private:
    std::string message_;
    std::string traceback_;
};

}  // namespace script
