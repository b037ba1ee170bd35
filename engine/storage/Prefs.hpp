#pragma once
// The key-value settings store: int, float and string values under text keys, kept in one SQLite
// file in the data folder. Every write is committed before the call returns. A key holds one type
// at a time; reading it as another type gives the default. Safe from any thread.
//
// Until Open is called (and after Close) the store lives in memory only, with a warning.
#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

class Prefs {
  public:
    /// Opens (creating if needed, with its folder) the store file, closing any open one. A file
    /// that is not a readable database is moved aside to "<file>.corrupt" and started afresh.
    /// Returns false (and keeps an in-memory store) when the file cannot be used at all.
    static bool Open(const std::filesystem::path& file);
    static void Close();
    static bool IsOpen();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    /// Deletes every key of the store; the engine's own values (below) stay.
    static void DeleteAll();
    /// Writes are durable already; kept for callers written against the usual API.
    static void Save() {}

    /// The engine's own values (the device identifier and the like), kept apart from the keys
    /// that the game sees: HasKey and DeleteAll do not touch them.
    static std::string GetEngineValue(std::string_view name);
    static void SetEngineValue(std::string_view name, std::string_view value);
};

}  // namespace eng
