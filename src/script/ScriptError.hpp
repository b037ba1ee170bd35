#pragma once
// A Lua error that reached C++: the message as Lua gave it, and the traceback where it happened.
// what() is the whole text, traceback included, so that every place that logs the error shows
// where it came from; callers on the way out say what they were doing ("behaviour SceneManager
// on Host, event Update") with AddContext before they rethrow.
#include <stdexcept>
#include <string>

namespace script {

class ScriptError : public std::runtime_error {
  public:
    ScriptError(std::string message, std::string traceback)
        : std::runtime_error(traceback.empty() ? message : traceback),
          message_(std::move(message)),
          traceback_(std::move(traceback)) {
        full_ = traceback_.empty() ? message_ : traceback_;
    }
    /// The message followed by the Lua stack traceback ("stack traceback:\n\t...").
    const std::string& Traceback() const { return traceback_; }
    /// The message alone, without the traceback.
    const std::string& Message() const { return message_; }
    /// What raised it, outermost first ("network handler for module 3, action 7"); empty when
    /// nobody said.
    const std::string& Context() const { return context_; }
    /// Adds what the caller was doing; the first caller to add is the nearest to the error.
    void AddContext(const std::string& what) {
        context_ = context_.empty() ? what : what + ": " + context_;
        full_ = context_ + ": " + (traceback_.empty() ? message_ : traceback_);
    }
    const char* what() const noexcept override { return full_.c_str(); }

  private:
    std::string message_;
    std::string traceback_;
    std::string context_;
    std::string full_;
};

}  // namespace script
