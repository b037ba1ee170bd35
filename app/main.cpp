#include <cstdio>

#include "app/ClientApp.hpp"

int main(int argc, char** argv) {
    // Script output and the engine log interleave in the order they happen, even through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    auto parsed = app::ParseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    return app::RunClient(*parsed.options);
}
