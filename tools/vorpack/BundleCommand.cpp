// vorpack bundle FOLDER OUT: packs every file under FOLDER into the bundle OUT (a zip file, one
// entry per asset, named by its path relative to FOLDER). Editor leftovers are not packed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/BundleWriter.hpp"
#include "tools/vorpack/Sources.hpp"

namespace {

struct BundlePaths {
    std::string folder;
    std::string out;
};

}  // namespace

void AddBundleCommand(CLI::App& app) {
    auto paths = std::make_shared<BundlePaths>();
    CLI::App* command =
        app.add_subcommand("bundle", "pack a folder into a bundle (zip, one entry per asset)");
    command->add_option("FOLDER", paths->folder, "content folder")->required()->check(CLI::ExistingDirectory);
    command->add_option("OUT", paths->out, "bundle file to write (replaced only when complete)")->required();
    command->callback([paths] {
        std::vector<eng::BundleWriter::Entry> entries;
        try {
            entries = vorpack::FolderEntries(paths->folder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vorpack bundle: %s\n", e.what());
            throw CLI::RuntimeError(1);
        }
        // Packing into the folder itself: the bundle being written is not one of its entries.
        std::error_code ec;
        const auto out = std::filesystem::weakly_canonical(std::filesystem::absolute(paths->out), ec);
        const auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(paths->folder), ec);
        const std::string self = out.lexically_relative(folder).generic_string();
        std::erase_if(entries, [&self](const eng::BundleWriter::Entry& e) {
            // A bundle cut short in an earlier run leaves its temporary file beside it.
            return e.first == self || (e.first.starts_with(self + ".") && e.first.ends_with(".tmp"));
        });
        eng::BundleWriter::Result result = eng::BundleWriter::WriteEntries(std::move(entries), paths->out);
        if (!result) {
            std::fprintf(stderr, "vorpack bundle: %s\n", result.error.c_str());
            throw CLI::RuntimeError(1);
        }
        std::printf("%s: %zu entries\n", paths->out.c_str(), result.entries);
    });
}
