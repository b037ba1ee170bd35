// vorpack tables: compiles table sources (JSON rows or CSV) into table files.
//
//   vorpack tables --schema schemes.Skill --out skill.bytes skill.json [more.json ...]
//   vorpack tables --manifest content/demo/tables/tables.json --out-dir out/pb [--ext .bytes]
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "src/config/TableCompiler.hpp"
#include "tools/vorpack/Commands.hpp"
#include "tools/vorpack/Sources.hpp"

namespace {

// Filled by the parser before RunTables runs. An empty string or list means the option was not
// given, which is how RunTables picks its mode and finds missing arguments.
struct TablesOptions {
    std::vector<std::string> inputs;
    std::string schema;
    std::string out;
    std::string manifest;
    std::string outDir;
    std::string extension = ".bytes";
};

// Goes to stderr, leaving stdout to the one summary line per table.
void PrintWarnings(const config::TableCompileResult& result) {
    for (const std::string& warning : result.warnings)
        std::cerr << "vorpack tables: warning: " << warning << "\n";
}

void RunTables(const TablesOptions& options) {
    if (!options.manifest.empty()) {
        // Mixing the two modes is refused before anything is compiled. ValidationError is a
        // CLI::ParseError, so it passes the handlers in the callback and ends in main's catch.
        if (options.outDir.empty() || !options.inputs.empty() || !options.schema.empty() ||
            !options.out.empty())
            throw CLI::ValidationError("tables", "--manifest takes --out-dir (and --ext), and no sources");
        // Takes the output folder and the extension, so this branch only reports on the returned
        // tables and ends without reaching the single-table write below.
        auto tables = config::CompileTableManifest(options.manifest, options.outDir, options.extension);
        for (const auto& table : tables) {
            PrintWarnings(table.result);
            std::cout << table.output.string() << ": " << table.schema << ", " << table.result.rows
                      << " rows, " << table.result.bytes.size() << " bytes\n";
        }
        return;
    }
    if (options.schema.empty() || options.out.empty() || options.inputs.empty())
        throw CLI::ValidationError("tables", "give --schema, --out and at least one source, or --manifest");
    std::vector<std::filesystem::path> files(options.inputs.begin(), options.inputs.end());
    config::TableCompileResult result = config::CompileTableFiles(options.schema, files);
    PrintWarnings(result);
    std::filesystem::path out(options.out);
    // A bare name such as "skill.bytes" has no parent path, and there is no folder to create. For
    // "out/pb/skill.bytes" the folder out/pb must exist before WriteWholeFile is called; one that
    // is already there is fine.
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    vorpack::WriteWholeFile(out, result.bytes);
    std::cout << out.string() << ": " << options.schema << ", " << result.rows << " rows, "
              << result.bytes.size() << " bytes\n";
}

}  // namespace

void AddTablesCommand(CLI::App& app) {
    // The options outlive this function because parsing starts only after it returns: the parser
    // holds references to the fields, and the callback's copy of the pointer keeps them alive. A
    // local struct would leave those references dangling.
    auto options = std::make_shared<TablesOptions>();
    CLI::App* command =
        app.add_subcommand("tables", "Compile table sources (JSON rows or CSV) into table files");
    command->add_option("sources", options->inputs,
                        "Source files (.json, .csv); their rows are appended in order");
    command->add_option("-s,--schema", options->schema,
                        "Root message of the table, for example schemes.Skill");
    command->add_option("-o,--out", options->out, "Table file to write");
    // ExistingFile is checked while parsing, so a wrong manifest path is refused before the
    // callback runs.
    command->add_option("-m,--manifest", options->manifest, "JSON list of tables: name, schema, sources")
        ->check(CLI::ExistingFile);
    command->add_option("--out-dir", options->outDir, "Folder for the tables of a manifest");
    command->add_option("--ext", options->extension, "File extension of the tables of a manifest")
        ->capture_default_str();
    command->callback([options] {
        try {
            RunTables(*options);
        } catch (const config::TableCompileError& e) {
            std::cerr << "vorpack tables: " << e.what() << "\n";
            // RuntimeError is also a CLI::ParseError, so main's handler receives it along with
            // exit code 1. It carries no word of the cause, which is why the message is printed
            // first.
            throw CLI::RuntimeError(1);
        } catch (const std::filesystem::filesystem_error& e) {
            std::cerr << "vorpack tables: " << e.what() << "\n";
            throw CLI::RuntimeError(1);
        }
    });
}
