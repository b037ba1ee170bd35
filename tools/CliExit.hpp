#pragma once
// How the tools end on a command-line error: the reason on standard error and exit code 2, the
// same as vorclient; help ends with 0 and a command's own failure keeps its code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

namespace tools {

inline int ExitForParseError(CLI::App& app, const CLI::ParseError& e) {
    if (dynamic_cast<const CLI::CallForHelp*>(&e) || dynamic_cast<const CLI::CallForAllHelp*>(&e) ||
        dynamic_cast<const CLI::CallForVersion*>(&e))
        return app.exit(e);
    if (dynamic_cast<const CLI::RuntimeError*>(&e)) return e.get_exit_code();
    std::string reason = e.what();
    // With no subcommand chosen, CLI11 blames the missing subcommand even when the first word
    // was an unknown option or command: name that word instead.
    if (dynamic_cast<const CLI::RequiredError*>(&e) && app.get_subcommands().empty() &&
        !app.remaining().empty())
        reason = "unknown option or command: " + app.remaining().front();
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", app.get_name().c_str(),
                 reason.c_str());
    return 2;
}

}  // namespace tools
