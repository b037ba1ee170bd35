#pragma once
// Checks that a JSON object holds only the keys a format knows: a misspelt key must fail loudly,
// naming the file and the nearest known key, instead of being read as absent.
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

namespace eng {

/// The known key nearest to `key` (edit distance, letter case ignored), or "" when none is close.
std::string ClosestKey(std::string_view key, std::span<const std::string_view> known);

/// The message for an unknown key: `FILE: unknown key "url" in WHERE (did you mean "mirrors"?)`.
std::string UnknownKeyMessage(std::string_view file, std::string_view where, std::string_view key,
                              std::span<const std::string_view> known);

/// Throws std::runtime_error with UnknownKeyMessage for the first key of `object` not in `known`.
/// `where` names the object inside the file ("entry 3", "components[1]"); it may be empty.
/// A value that is not an object is left to the caller's own type check.
void RequireKnownKeys(const nlohmann::json& object, std::span<const std::string_view> known,
                      std::string_view file, std::string_view where = {});
void RequireKnownKeys(const nlohmann::json& object, std::initializer_list<std::string_view> known,
                      std::string_view file, std::string_view where = {});

}  // namespace eng
