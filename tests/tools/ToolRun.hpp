#pragma once
// Running the built tools (vorpack, vordev, vorclient) and nginx as child processes, the way a
// user runs them: command line in, exit code and output back.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tools_test {

/// A built executable: "tools/vorpack/vorpack", "app/vorclient" under the build folder.
std::string Built(const std::string& relative);
std::filesystem::path SourceDir();

struct RunResult {
    int code = -1;         ///< exit code; -1 when it was killed (see hung)
    bool hung = false;     ///< still running after the guard time, then killed
    std::string out, err;  ///< standard output and error
};

/// Runs to the end. The guard only stops a hang from blocking the suite; it measures nothing.
RunResult RunTool(const std::vector<std::string>& args,
                  std::chrono::seconds guard = std::chrono::seconds(120));

/// A process left running (a server) until Stop or destruction, its output in files.
class Background {
  public:
    explicit Background(const std::vector<std::string>& args);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    /// Waits until standard output holds `text` (or the process ends); the output so far.
    std::string WaitForOutput(const std::string& text, std::chrono::seconds guard = std::chrono::seconds(60));
    std::string Err() const;
    /// SIGTERM, then waits; the exit code (-1 when killed).
    int Stop();

  private:
    pid_t pid_ = -1;
    std::filesystem::path out_, err_;
};

/// A loopback TCP port that was free a moment ago.
int FreePort();
/// Waits until something accepts on 127.0.0.1:port.
bool WaitForPort(int port, std::chrono::seconds guard = std::chrono::seconds(30));

/// The paths vordev's request log (its standard error) shows as served whole: GET and 200, in order.
std::vector<std::string> VordevServed(const std::string& log);

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& text);

}  // namespace tools_test
