#pragma once
// The Lua support scripts built into the binary (value types, class helpers, coroutines), in the
// order they run.
#include <span>
#include <string_view>

namespace script {

struct SupportScript {
    const char* name;
    std::string_view source;
};

std::span<const SupportScript> SupportScripts();

}  // namespace script
