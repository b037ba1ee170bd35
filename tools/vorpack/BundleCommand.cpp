// vorpack bundle FOLDER OUT: packs every file under FOLDER into the bundle OUT (a zip file, one
// entry per asset, named by its path relative to FOLDER).
#include <cstdio>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/assets/BundleWriter.hpp"

namespace {

struct BundlePaths {
    std::string folder;
    std::string out;
};

}  // namespace

void AddBundleCommand(CLI::App& app) {
    auto paths = std::make_shared<BundlePaths>();
    CLI::App* command = app.add_subcommand("bundle", "pack a folder into a bundle (zip, one entry per asset)");
    command->add_option("FOLDER", paths->folder, "content folder")->required()->check(CLI::ExistingDirectory);
    command->add_option("OUT", paths->out, "bundle file to write (replaced only when complete)")->required();
    command->callback([paths] {
        eng::BundleWriter::Result result = eng::BundleWriter::WriteFolder(paths->folder, paths->out);
        if (!result) {
            std::fprintf(stderr, "vorpack bundle: %s\n", result.error.c_str());
            throw CLI::RuntimeError(1);
        }
        std::printf("%s: %zu entries\n", paths->out.c_str(), result.entries);
    });
}
