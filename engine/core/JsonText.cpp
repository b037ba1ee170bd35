/*
 * Parses JSON text and turns the library's parse errors into short messages with line and column.
 * The overloads are layered: the one without a file name does the parsing, the next puts the file
 * in front of its error, and ParseJsonText turns that error into an exception.
 */
#include "engine/core/JsonText.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace eng {

namespace {

std::string_view WithoutBom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 5: REASON".
std::string Reason(const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    if (auto column = what.find(", column "); column != std::string::npos)
        if (auto colon = what.find(": ", column); colon != std::string::npos) return what.substr(colon + 2);
    // Without a position in the message only the bracketed id is cut off; failing that too, the
    // text is returned whole.
    if (auto bracket = what.find("] "); bracket != std::string::npos) return what.substr(bracket + 2);
    return what;
}

}  // namespace

std::string DescribeJsonError(std::string_view text, const nlohmann::json::parse_error& e) {
    // e.byte is the 1-based position of the byte where reading stopped.
    const std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    return fmt::format("line {0}, column {1}: {2}", line, at - lineStart + 1, Reason(e));
}

bool TryParseJsonText(std::string_view text, nlohmann::json& out, std::string& error) {
    text = WithoutBom(text);
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // `text` must be the view that was parsed, with the byte-order mark already removed, or
        // e.byte would point three bytes off.
        error = DescribeJsonError(text, e);
    }
    // A failed parse overwrites `out`, so a value left from an earlier call cannot pass for the
    // result.
    out = nlohmann::json::value_t::discarded;
    return false;
}

bool TryParseJsonText(std::string_view text, std::string_view file, nlohmann::json& out, std::string& error) {
    if (TryParseJsonText(text, out, error)) return true;
    error = fmt::format("{0}: {1}", file, error);
    return false;
}

nlohmann::json ParseJsonText(std::string_view text, std::string_view file) {
    nlohmann::json out;
    std::string error;
    if (!TryParseJsonText(text, file, out, error)) throw std::runtime_error(error);
    return out;
}

const char* JsonKindName(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::string:
            return "text";
        case nlohmann::json::value_t::boolean:
            return "true or false";
        case nlohmann::json::value_t::null:
            return "null";
        // nlohmann keeps signed, unsigned and floating-point numbers as separate kinds; they share
        // this wording.
        default:
            return "a number";
    }
}

}  // namespace eng
