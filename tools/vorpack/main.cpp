// vorpack: turns content sources into what the servers and the application carry.
#include <CLI/CLI.hpp>

#include "tools/CliExit.hpp"
#include "tools/vorpack/Commands.hpp"

int main(int argc, char** argv) {
    CLI::App app{"vorpack: builds bundles, compressed bundles, manifests, tables and navmeshes", "vorpack"};
    app.require_subcommand(1);
    for (const auto& add : vorpack::AllCommands()) add(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return tools::ExitForParseError(app, e);
    }
    return 0;
}
