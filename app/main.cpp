#include "app/ClientApp.hpp"

int main(int argc, char** argv) {
    auto parsed = app::ParseCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    return app::RunClient(*parsed.options);
}
