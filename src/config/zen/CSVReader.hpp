#pragma once
// Reader of comma-separated table files, in this dialect:
// - records end only at CR LF (a lone CR or LF belongs to the cell; quotes do not protect a
//   line break);
// - a quoted cell runs to the first quote that is followed by a comma (or to a quote at the end
//   of the record), doubled quotes inside read as one, and it stays text;
// - an unquoted cell runs to the next comma and is converted by StringConverter;
// - record 3 names the column types; from record 4 on an empty cell reads "" in a "string"
//   column and "0" in any other.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "src/config/zen/DataTable.hpp"
#include "src/config/zen/StringConverter.hpp"

namespace Zen {

/// A file to read; an empty path stands for no file.
struct FileInfo {
    std::filesystem::path path;
};

/// Raised for a missing source or a badly quoted cell.
class CSVError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CSVReader {
  public:
    static constexpr std::string_view NEWLINE = "\r\n";

    /// A file; a byte order mark at its start is skipped.
    explicit CSVReader(const FileInfo& file);
    /// A text (UTF-8); null is an error.
    explicit CSVReader(const char* text);
    explicit CSVReader(std::string_view text);
    /// A text reader, read to its end; null is an error.
    explicit CSVReader(std::istream* reader);
    /// A byte array; a byte order mark at its start is skipped.
    explicit CSVReader(std::span<const std::uint8_t> bytes);

    static DataTable ReadCSVFile(const std::string& filename, bool headerRow);
    static DataTable ReadCSVFile(const std::string& filename, bool headerRow, std::int32_t scanRows);

    /// Every record becomes a row except record 2 (the notes) unless `noteRow`; record 3 also
    /// gives the column types; with `headerRow` the first row's cells name the columns.
    DataTable CreateDataTable(bool headerRow, bool noteRow);

    /// The cells of the next record, or nothing at the end of the data.
    std::optional<std::vector<Value>> ReadRow();

    /// Takes one cell off the front of `currentLine`.
    Value ReadNextObject();

    void Dispose();

    std::vector<std::string> types_;
    std::int32_t ScanRows = 0;
    std::string currentLine;

  private:
    void SetSource(std::string_view bytes, bool skipByteOrderMark);
    std::string_view Remaining() const { return std::string_view(currentLine).substr(linePos_); }

    std::string data_;  // the source as valid UTF-8
    std::size_t readPos_ = 0;
    std::size_t linePos_ = 0;  // start of what is left of currentLine
    bool typesKnown_ = false;
};

}  // namespace Zen
