#include "src/config/zen/CSVReader.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Text.hpp"

using eng::EqualsIgnoreCase;

namespace Zen {
namespace {

// Copies `in` as UTF-8, each malformed byte replaced by U+FFFD, as a decoding text reader would.
std::string ValidUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    auto continuation = [&](std::size_t k) { return k < in.size() && (at(k) & 0xC0) == 0x80; };
    while (i < in.size()) {
        unsigned char b = at(i);
        std::size_t length = 0;
        if (b < 0x80) {
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = continuation(i + 1) ? 2 : 0;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (continuation(i + 1) && continuation(i + 2)) {
                unsigned char b1 = at(i + 1);
                bool overlong = b == 0xE0 && b1 < 0xA0;
                bool surrogate = b == 0xED && b1 >= 0xA0;
                length = overlong || surrogate ? 0 : 3;
            }
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
                unsigned char b1 = at(i + 1);
                bool overlong = b == 0xF0 && b1 < 0x90;
                bool beyond = b == 0xF4 && b1 >= 0x90;
                length = overlong || beyond ? 0 : 4;
            }
        }
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(in.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace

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
    if (skipByteOrderMark && bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    data_ = ValidUtf8(bytes);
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
        if (record == 2 && !noteRow) continue;
        if (record == 3) {
            for (const Value& value : *row) types_.push_back(ToText(value));
            typesKnown_ = true;
        }
        table.Add(std::move(*row));
    }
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
        if (!cell.empty() && cell.front() == '"') cell.erase(0, 1);
        if (!cell.empty() && cell.back() == '"') cell.pop_back();
        return cell;
    }
    return StringConverter::ConvertString(cell).first;
}

void CSVReader::Dispose() {
    // The source was read whole when the reader was made; closing is only letting it go.
    data_.clear();
    data_.shrink_to_fit();
    readPos_ = 0;
}

}  // namespace Zen
