#pragma once
// The client executable's command line, deployment settings and main loop.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ClientOptions {
    std::string appDir = ".";
    std::string dataDir = "./data";
    std::vector<std::string> configFiles;
    std::vector<std::string> overrides;  // KEY=VALUE
    std::string luaPath;
    std::string dumpApi;  // --dump-api DIR: write the script API and exit
    std::optional<long> frames;
    std::optional<double> timeLimit;
    std::optional<double> fixedDt;
    int screenWidth = 1280;
    int screenHeight = 720;
    std::string inputFile;
    std::string phoneFile;
    bool demo = false;
    bool strict = false;  // the first logged Lua error ends the run with exit code 3
    bool watch = false;   // reload changed scripts from the --lua-path folders
    // Drawing: nothing of the graphics stack is touched unless one of the first three is given.
    bool window = false;
    std::string snapshotFile;
    std::string recordDir;
    int recordEvery = 1;
    std::string dumpSceneFile;
    std::string picturesDir;      // scripted screen captures; draws off-screen
    std::string recordAudioFile;  // the mix of the run's sound as WAV, on the game clock
};

/// Exit codes: 0 after a normal end or a limit, Application.Quit's code, 1 on a fatal start-up
/// error (bad settings among them: a missing or malformed update_host or manifest_public_key, an
/// unreadable settings file), 2 on a bad command line (the message goes to standard error), 3 on a
/// Lua error under --strict.
inline constexpr int kStrictScriptErrorExitCode = 3;
struct ParseResult {
    std::optional<ClientOptions> options;
    int exitCode = 0;
};
ParseResult ParseCommandLine(int argc, const char* const* argv);

/// Every deployment setting the client reads; others get a warning naming the nearest one.
std::span<const std::string_view> KnownSettings();

/// Applies the options (folders, screen, settings) and runs the client until it ends.
int RunClient(const ClientOptions& options);

}  // namespace app
