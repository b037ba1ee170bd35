#pragma once
// Application control: frame rate, screen sleep, quitting, URLs, and the folders the client uses.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Application {
    static inline int targetFrameRate = 30;
    /// Seconds of no input before the screen may sleep; NeverSleep keeps it on.
    static inline int sleepTimeout = -2;
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;

    static inline std::filesystem::path appDir = ".";   ///< install folder
    static inline std::filesystem::path dataDir = ".";  ///< writable data folder
    static std::filesystem::path streamingAssetsPath() { return appDir / "StreamingAssets"; }
    static std::filesystem::path resourcesPath() { return appDir / "Resources"; }
    static const std::filesystem::path& persistentDataPath() { return dataDir; }

    static inline std::string platform = "Android";
    static inline std::string version = "1.0.0";
    static inline bool isMobilePlatform = true;
    static inline bool isEditor = false;

    /// Asks the frame loop to stop after this frame with the given exit code.
    static void Quit(int exitCode = 0);
    static std::optional<int> QuitRequested() { return quitCode_; }
    static void OpenURL(std::string url) { openedUrls.push_back(std::move(url)); }
    static inline std::vector<std::string> openedUrls;

    static void Reset();

  private:
    static inline std::optional<int> quitCode_;
};

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 160.f;
};

}  // namespace eng
