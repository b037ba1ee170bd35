#pragma once
// Deployment settings: a flat JSON object read at start (hosts, app ids, keys, switches), with
// --set overrides. Values named as secrets are never shown by Describe.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Settings {
  public:
    static Settings& Instance();

    /// Merges a JSON object file and returns the keys it held; throws std::runtime_error with the
    /// reason on a bad file.
    std::vector<std::string> LoadFile(const std::filesystem::path& file);
    /// "key=value": the value is read as JSON when it parses (numbers, true/false), else as text.
    /// Throws std::invalid_argument when there is no '='.
    void SetFromText(std::string_view assignment);
    void Set(std::string key, nlohmann::json value) { values_[std::move(key)] = std::move(value); }
    bool Has(std::string_view key) const { return values_.contains(key); }

    std::string GetString(std::string_view key, std::string fallback = {}) const;
    long long GetInt(std::string_view key, long long fallback = 0) const;
    double GetDouble(std::string_view key, double fallback = 0) const;
    /// true/false, 1/0, yes/no in any letter case; anything else is the fallback.
    bool GetBool(std::string_view key, bool fallback = false) const;
    const nlohmann::json& Values() const { return values_; }

    /// One line per setting, secrets masked, for the start-up log.
    std::string Describe() const;
    static bool IsSecret(std::string_view key);

    void Clear() { values_ = nlohmann::json::object(); }

  private:
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace eng
