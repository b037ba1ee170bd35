#pragma once
// Compiles table sources into table files: the bytes of a schema's root message, written the way
// the game's tables are (defaults left out, one key per list element).
//
// Sources:
// - JSON: an array of rows (objects keyed by the row's field names, lists as arrays, nested
//   messages as objects), appended to the root's `items`; or an object that is the root message
//   itself (for records that are not tables). Keys starting with "//" are notes and skipped.
// - CSV: record 1 names the columns after the row's fields, record 2 holds notes, record 3 the
//   column types; rows follow (a file without these three records is refused). A record ends at
//   CR LF or LF. A cell is quoted when it starts with '"' (a doubled quote inside stands for one).
//   A text field takes the cell's text exactly as written ("007" stays "007"); other fields read
//   the narrowest number, boolean (true/false in any case) or enumerator name that fits. A list
//   cell holds its elements separated by ';'. Columns with an empty name or a name starting with
//   "#" are skipped; a filled cell beyond the named columns is a warning.
#include <cstddef>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace config {

class TableCompileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TableSourceFormat { Json, Csv };

struct TableSourceFile {
    std::string name;  // for messages
    TableSourceFormat format = TableSourceFormat::Json;
    std::string bytes;
};

struct TableCompileResult {
    std::string bytes;
    std::size_t rows = 0;
    std::vector<std::string> warnings;  // for example a repeated ID (the later row wins)
};

/// Reads a source file; its extension (.json or .csv, any case) gives the format.
TableSourceFile ReadTableSourceFile(const std::filesystem::path& path);

/// Compiles the sources, in order, into the root message `schemaName` ("schemes.Skill").
TableCompileResult CompileTable(std::string_view schemaName, std::span<const TableSourceFile> sources);

TableCompileResult CompileTableFiles(std::string_view schemaName,
                                     std::span<const std::filesystem::path> files);

struct CompiledTable {
    std::string name;
    std::string schema;
    std::filesystem::path output;
    TableCompileResult result;
};

/// Compiles every table listed in a manifest, a JSON array of
///   {"name": "skill", "schema": "schemes.Skill", "sources": ["skill.json", ...]}
/// (sources relative to the manifest's folder), writing each to outDir / (name + extension).
/// A table name is a plain file name: letters, digits, '_', '-' and '.', not starting with '.'.
std::vector<CompiledTable> CompileTableManifest(const std::filesystem::path& manifest,
                                                const std::filesystem::path& outDir,
                                                std::string_view extension = ".bytes");

}  // namespace config
