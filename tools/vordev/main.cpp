// vordev: the local development server (update server, collectors, web login, game server).
#include <csignal>
#include <cstdio>
#include <thread>

#include <CLI/CLI.hpp>

#include "tools/vordev/DevServer.hpp"

namespace {
// A signal handler may do very little, so it just sets a flag of the type the standard allows for
// this, and main polls it.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vordev: the local development server"};
    vordev::DevServerOptions o;
    std::string root, scenario, records;
    app.add_option("--root", root, "the update server's tree")->required()->check(CLI::ExistingDirectory);
    app.add_option("--scenario", scenario, "game server scenario (JSON)")->check(CLI::ExistingFile);
    app.add_option("--http-port", o.httpPort, "update server port (0: any free port)");
    app.add_option("--game-port", o.gamePort, "game server port (0: any free port)");
    app.add_option("--records", records, "file the collectors append what they receive to");
    app.add_option("--platform-port", o.platformPort, "aggregator, token check and voice port (0: any free port)");
    // On a bad option or --help, this macro returns from main with CLI11's exit code.
    CLI11_PARSE(app, argc, argv);
    o.serverRoot = root;
    o.scenario = scenario;
    o.recordFile = records;
    // Declared outside the try block, so after a failed Start the destructor still stops whatever
    // had come up.
    vordev::DevServer server(o);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vordev: %s\n", e.what());
        return 1;
    }
    std::printf("vordev: update server %s, game server 127.0.0.1:%d, platform %s\n", server.HttpBaseUrl().c_str(),
                server.GamePort(), server.PlatformBaseUrl().c_str());
    // Stdout is usually block-buffered when piped; without the flush, a script waiting for the
    // chosen ports would not see them while the server runs.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reached within about 100 ms of the signal, the length of one polling sleep.
    server.Stop();
    return 0;
}
