#pragma once
// The client executable's command line, deployment settings and main loop.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct ClientOptions {
    std::string appDir = ".";
    std::string dataDir = "./data";
    std::vector<std::string> configFiles;
    std::vector<std::string> overrides;  // KEY=VALUE
    std::string luaPath;
    std::optional<long> frames;
    std::optional<double> timeLimit;
    std::optional<double> fixedDt;
    int screenWidth = 1280;
    int screenHeight = 720;
    std::string inputFile;
    std::string phoneFile;
    bool demo = false;
    // Drawing: nothing of the graphics stack is touched unless one of the first three is given.
    bool window = false;
    std::string snapshotFile;
    std::string recordDir;
    int recordEvery = 1;
    std::string dumpSceneFile;
    std::string picturesDir;  // scripted screen captures; draws off-screen
};

/// Exit codes: 0 after a normal end or a limit, Application.Quit's code, 1 on a fatal start-up
/// error, 2 on a bad command line (the message goes to standard error).
struct ParseResult {
    std::optional<ClientOptions> options;
    int exitCode = 0;
};
ParseResult ParseCommandLine(int argc, const char* const* argv);

/// Applies the options (folders, screen, settings) and runs the client until it ends.
int RunClient(const ClientOptions& options);

}  // namespace app
