/*
 * Reads comma-separated text into rows of values and gathers them into a DataTable. Each
 * constructor loads its whole source into data_ through SetSource; ReadRow then cuts off one line
 * at a time and calls ReadNextObject for its cells. CreateDataTable drives that loop and keeps the
 * third record as column types, which from then on decide how ReadRow fills empty cells. Rows are
 * consumed as they are read, so a second CreateDataTable on the same reader finds none.
 */
#include "src/config/zen/CSVReader.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Text.hpp"
#include "engine/core/Utf8.hpp"

using eng::EqualsIgnoreCase;

namespace Zen {
namespace {}  // namespace

CSVReader::CSVReader(const FileInfo& file) {
    if (file.path.empty()) throw CSVError("Null FileInfo passed to CSVReader");
    std::ifstream in(file.path, std::ios::binary);
    if (!in) throw CSVError("Could not find file '" + file.path.string() + "'");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CSVError("Could not read file '" + file.path.string() + "'");
    SetSource(bytes, true);
}

CSVReader::CSVReader(const char* text) {
    if (!text) throw CSVError("Null string passed to CSVReader");
    SetSource(text, false);
}

CSVReader::CSVReader(std::string_view text) {
    SetSource(text, false);
}

CSVReader::CSVReader(std::istream* reader) {
    if (!reader) throw CSVError("Null TextReader passed to CSVReader");
    std::ostringstream all;
    all << reader->rdbuf();
    SetSource(all.str(), false);
}

CSVReader::CSVReader(std::span<const std::uint8_t> bytes) {
    SetSource(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
}

void CSVReader::SetSource(std::string_view bytes, bool skipByteOrderMark) {
    // Files and raw byte spans ask for this; strings and streams keep a leading mark as data.
    if (skipByteOrderMark && bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    data_ = eng::SanitizeUtf8(bytes);  // each malformed byte becomes U+FFFD, as a text reader does
    readPos_ = 0;
}

DataTable CSVReader::ReadCSVFile(const std::string& filename, bool headerRow) {
    CSVReader reader(FileInfo{filename});
    DataTable table = reader.CreateDataTable(headerRow, false);
    reader.Dispose();
    return table;
}

DataTable CSVReader::ReadCSVFile(const std::string& filename, bool headerRow, std::int32_t scanRows) {
    CSVReader reader(FileInfo{filename});
    reader.ScanRows = scanRows;
    DataTable table = reader.CreateDataTable(headerRow, false);
    reader.Dispose();
    return table;
}

DataTable CSVReader::CreateDataTable(bool headerRow, bool noteRow) {
    DataTable table;
    int record = 0;
    while (std::optional<std::vector<Value>> row = ReadRow()) {
        ++record;
        // A skipped notes record still counts, so the types are found at record 3 either way.
        if (record == 2 && !noteRow) continue;
        // The types are stored after their own record is parsed, so filling by type starts with
        // record 4.
        if (record == 3) {
            for (const Value& value : *row) types_.push_back(ToText(value));
            typesKnown_ = true;
        }
        table.Add(std::move(*row));
    }
    // The first record is copied into Columns but also stays in Rows.
    if (headerRow && !table.Rows.empty()) {
        for (const Value& value : table.Rows.front().ItemArray) table.Columns.push_back(ToText(value));
    }
    return table;
}

std::optional<std::vector<Value>> CSVReader::ReadRow() {
    if (readPos_ >= data_.size()) return std::nullopt;
    std::size_t end = data_.find(NEWLINE, readPos_);
    if (end == std::string::npos) {
        currentLine.assign(data_, readPos_, std::string::npos);
        readPos_ = data_.size();
    } else {
        currentLine.assign(data_, readPos_, end - readPos_);
        readPos_ = end + NEWLINE.size();
    }
    linePos_ = 0;

    std::vector<Value> values;
    while (linePos_ < currentLine.size()) {
        // A comma where a cell should start means the cell is empty. With types int,string,int the
        // line ,,5 gives "0", "" and then the converted 5.
        if (currentLine[linePos_] == ',' && typesKnown_) {
            std::size_t column = values.size();
            // A column past the types record has no declared type: its empty cells stay empty.
            bool text = column >= types_.size() || EqualsIgnoreCase(types_[column], "string");
            values.emplace_back(std::string(text ? "" : "0"));
            ++linePos_;
        } else {
            values.push_back(ReadNextObject());
        }
    }
    return values;
}

Value CSVReader::ReadNextObject() {
    std::string_view r = Remaining();
    const std::size_t n = r.size();
    const bool quoted = !r.empty() && r.front() == '"';
    std::size_t i = 0;
    if (!quoted) {
        i = r.find(',');
        if (i == std::string_view::npos) i = n;
    } else {
        // The cell ends at the first quote followed by a comma, or else at a quote closing the
        // line. For "a,b",c that quote is at index 4, so i becomes 5 and the next cell starts at
        // 6.
        std::size_t pair = r.find("\",");
        if (pair != std::string_view::npos)
            i = pair;
        else if (r.back() == '"')
            i = n - 1;
        else
            throw CSVError("Invalid CSV format: " + std::string(r));
        ++i;  // past the closing quote
    }

    std::string cell;
    cell.reserve(i);
    for (std::size_t k = 0; k < i; ++k) {
        cell.push_back(r[k]);
        if (r[k] == '"' && k + 1 < i && r[k + 1] == '"') ++k;  // a doubled quote reads as one
    }
    linePos_ = i >= n ? currentLine.size() : linePos_ + i + 1;

    if (quoted) {
        // An empty quoted cell was folded to a single quote by the loop, so the erase already
        // empties it and the second check keeps back() off an empty string. Quoted text skips
        // ConvertString, so "007" keeps its zeros.
        if (!cell.empty() && cell.front() == '"') cell.erase(0, 1);
        if (!cell.empty() && cell.back() == '"') cell.pop_back();
        return cell;
    }
    return StringConverter::ConvertString(cell).first;
}

// Afterwards ReadRow returns nullopt, while types_ is kept.
void CSVReader::Dispose() {
    // The source was read whole when the reader was made; closing is only letting it go.
    data_.clear();
    data_.shrink_to_fit();
    readPos_ = 0;
}

}  // namespace Zen
