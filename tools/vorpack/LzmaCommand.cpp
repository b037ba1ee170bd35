// vorpack lzma IN OUT / vorpack unlzma IN OUT: compressed bundles in the LZMA "alone" layout.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "src/resources/LzmaAlone.hpp"

namespace {

struct LzmaPaths {
    std::string in;
    std::string out;
};

void AddOne(CLI::App& app, const char* name, const char* description,
            LzmaAlone::Result (*run)(const std::filesystem::path&, const std::filesystem::path&)) {
    // The options bind to these fields and the callback runs during parsing, after this function
    // has returned, so the lambda shares ownership.
    auto paths = std::make_shared<LzmaPaths>();
    CLI::App* command = app.add_subcommand(name, description);
    command->add_option("IN", paths->in, "input file")->required()->check(CLI::ExistingFile);
    command->add_option("OUT", paths->out, "output file (replaced only when complete)")->required();
    // Captures name as a bare pointer, so callers must pass a string that outlives the app, as the
    // literals below do.
    command->callback([paths, run, name] {
        LzmaAlone::Result result = run(paths->in, paths->out);
        if (!result) {
            std::fprintf(stderr, "vorpack %s: %s: %s\n", name, paths->in.c_str(), result.error.c_str());
            // RuntimeError is a ParseError, so main catches it and app.exit turns it into exit
            // code 1 without another message.
            throw CLI::RuntimeError(1);
        }
    });
}

}  // namespace

void AddLzmaCommand(CLI::App& app) {
    AddOne(app, "lzma", "compress a file into a compressed bundle (LZMA alone format)",
           &LzmaAlone::EncodeFile);
    AddOne(app, "unlzma", "decompress a compressed bundle (LZMA alone format)", &LzmaAlone::DecodeFile);
}
