#pragma once
// Reading JSON text that a person wrote: a fault names the file, the line and the column, so a
// trailing comma or a missing quote can be found without guessing.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

/// Parses `text` (a UTF-8 byte-order mark in front is skipped). Throws std::runtime_error
/// "FILE: line L, column C: REASON" when it is not JSON.
nlohmann::json ParseJsonText(std::string_view text, std::string_view file);

/// The same without throwing: false with `error` ("FILE: line L, column C: REASON").
bool TryParseJsonText(std::string_view text, std::string_view file, nlohmann::json& out, std::string& error);

/// The same with `error` as "line L, column C: REASON", for callers that name the file their way.
bool TryParseJsonText(std::string_view text, nlohmann::json& out, std::string& error);

/// "line L, column C: REASON" for a parse error of `text`, lines and columns counted from 1.
std::string DescribeJsonError(std::string_view text, const nlohmann::json::parse_error& e);

/// "an object", "a list", "text", "a number", "true or false", "null": for messages.
const char* JsonKindName(const nlohmann::json& value);

}  // namespace eng
