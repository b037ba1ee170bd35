/*
 * Holds configuration as one flat JSON object and reads it back by type. Files and KEY=VALUE
 * assignments write into the same object, so the later write to a key wins. The typed getters
 * convert what they can and otherwise return the caller's fallback, while Describe prints every
 * entry with the values of keys matched by IsSecret masked.
 */
#include "engine/core/Settings.hpp"

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>

#include "engine/core/JsonText.hpp"
#include "engine/core/Text.hpp"

namespace eng {

Settings& Settings::Instance() {
    static Settings settings;
    return settings;
}

std::vector<std::string> Settings::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("cannot read settings file {0}", file.string()));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json j;
    std::string error;
    if (!TryParseJsonText(text, j, error))
        throw std::runtime_error(
            fmt::format("settings file {0} is not valid JSON: {1}", file.string(), error));
    // A bare array or number is valid JSON too, but has no keys to merge.
    if (!j.is_object())
        throw std::runtime_error(fmt::format("settings file {0} must hold a JSON object", file.string()));
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // The whole value is replaced; an object nested under an existing key is not merged into
        // the old one.
        values_[it.key()] = it.value();
        keys.push_back(it.key());
    }
    return keys;
}

void Settings::SetFromText(std::string_view assignment) {
    std::size_t eq = assignment.find('=');
    // Only the first '=' splits, so "a=b=c" sets a to "b=c". An empty key is refused, but "a=" is
    // accepted and stores empty text.
    if (eq == std::string_view::npos || eq == 0)
        throw std::invalid_argument(fmt::format("'{0}' is not KEY=VALUE", assignment));
    std::string key(assignment.substr(0, eq));
    std::string text(assignment.substr(eq + 1));
    // With exceptions off, text that is not JSON comes back as discarded and is kept as it was
    // typed. "port=8080" stores a number, "host=abc" a string, and "list=[1,2]" the string
    // "[1,2]", which keeps assigned values flat.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || value.is_object() || value.is_array()) value = text;
    values_[key] = value;
}

std::string Settings::GetString(std::string_view key, std::string fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || it->is_null()) return fallback;
    // dump() would put quotes around a string, so strings are returned directly; a number such as
    // 8080 becomes "8080".
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

long long Settings::GetInt(std::string_view key, long long fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_number()) return it->get<long long>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        try {
            // Base 0 follows the prefix: "0x10" gives 16 and "010" gives 8. Trailing text is
            // ignored, so "12ab" gives 12; text with no leading number, or one out of range,
            // throws and ends in the fallback.
            return std::stoll(it->get<std::string>(), nullptr, 0);
        } catch (...) {
        }
    }
    return fallback;
}

double Settings::GetDouble(std::string_view key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    return fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const std::string s = ToLowerAscii(it->get<std::string>());
        if (s == "true" || s == "1" || s == "yes") return true;
        if (s == "false" || s == "0" || s == "no") return false;
    }
    return fallback;
}

bool Settings::IsSecret(std::string_view key) {
    // Must come before the suffix test below, which would match its "key" ending.
    if (key == "manifest_public_key") return false;  // public by nature
    // These match anywhere in the name, so "db_password_file" is masked as well.
    for (std::string_view marker : {"secret", "password", "passwd"})
        if (key.find(marker) != std::string_view::npos) return true;
    // Keys and tokens themselves, not the settings that merely name them ("token_check_hosts").
    for (std::string_view suffix : {"key", "token"})
        if (key.ends_with(suffix)) return true;
    return false;
}

std::string Settings::Describe() const {
    std::string out;
    // Text that is not UTF-8 is shown with replacement marks rather than thrown on.
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        std::string shown = IsSecret(it.key())
                                ? std::string("****")
                                : it.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += fmt::format("{0}={1}\n", it.key(), shown);
    }
    return out;
}

}  // namespace eng
