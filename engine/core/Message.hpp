#pragma once
// The argument of a message sent by name (animation events, phone-side callbacks).
#include <string>
#include <variant>

namespace eng {

class Object;

using MessageArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

}  // namespace eng
