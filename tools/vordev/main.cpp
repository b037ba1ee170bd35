// vordev: the local development server (update server, collectors, web login, game server).
//
//   vordev serve SERVER_TREE [--http-port 0] [--scenario S.json] ...   serve a published tree
//   vordev --root SERVER_TREE [...]                                    the same, older spelling
//
// Every HTTP request is logged on standard error: method, path, status, bytes, milliseconds.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <thread>

#include "tools/CliExit.hpp"
#include "tools/vordev/DevServer.hpp"

namespace {
// A signal handler may do very little; setting a flag of this type is allowed, and the loop in
// Serve polls it.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
    stopRequested = 1;
}

// CLI11 writes into these fields through references, so the object must outlive the parse. The
// paths are read as strings and moved into options by Serve.
struct ServerArguments {
    vordev::DevServerOptions options;
    std::string root, scenario, records;
};

// Called once for the app and once for "serve", each with its own arguments, so both spellings
// take the same options and only the chosen set reaches Serve.
void AddServerOptions(CLI::App& app, ServerArguments& a) {
    app.add_option("--scenario", a.scenario, "game server scenario (JSON)")->check(CLI::ExistingFile);
    app.add_option("--http-port", a.options.httpPort, "update server port (0: any free port)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--game-port", a.options.gamePort, "game server port (0: any free port)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--records", a.records, "file the collectors append what they receive to");
    app.add_option("--platform-port", a.options.platformPort,
                   "aggregator, token check and voice port (0: any free port)")
        ->check(CLI::Range(0, 65535));
}

int Serve(ServerArguments& a) {
    a.options.serverRoot = a.root;
    a.options.scenario = a.scenario;
    a.options.recordFile = a.records;
    a.options.logRequests = true;
    // Declared outside the try block: if Start throws after some servers are up, the destructor
    // stops them on the way out.
    vordev::DevServer server(a.options);
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vordev: %s\n", e.what());
        return 1;
    }
    std::printf("vordev: update server %s, game server 127.0.0.1:%d, platform %s\n",
                server.HttpBaseUrl().c_str(), server.GamePort(), server.PlatformBaseUrl().c_str());
    // Without the flush, a program reading this line through a pipe would not see the addresses
    // while the server runs.
    std::fflush(stdout);
    // Installed after Start, so a signal during startup still ends the process in the default way.
    // Afterwards the loop notices one within about 100 ms and stops the servers in order.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vordev: the local development server", "vordev"};
    ServerArguments top, served;
    app.add_option("--root", top.root, "the update server's tree")->check(CLI::ExistingDirectory);
    AddServerOptions(app, top);
    CLI::App* serve = app.add_subcommand("serve", "serve a published update tree (see vorpack publish)");
    serve->add_option("SERVER_TREE", served.root, "the tree to serve")
        ->required()
        ->check(CLI::ExistingDirectory);
    AddServerOptions(*serve, served);
    try {
        app.parse(argc, argv);
        // The subcommand is optional to CLI11, because --root works without it. Having neither is
        // therefore tested here, inside the try, so that it ends like other command-line errors.
        if (!serve->parsed() && top.root.empty())
            throw CLI::RequiredError("vordev serve SERVER_TREE (or --root)");
    } catch (const CLI::ParseError& e) {
        return tools::ExitForParseError(app, e);
    }
    return Serve(serve->parsed() ? served : top);
}
