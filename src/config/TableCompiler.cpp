/*
 * Turns table sources, JSON or CSV, into one serialized protobuf message whose type is chosen by
 * schema name. CompileTableManifest checks the manifest's entries and passes each one's files to
 * CompileTableFiles, which reads them and calls CompileTable; that fills a single root message,
 * source by source, through reflection. Both formats meet in Scalar: FromJson and FromCell produce
 * it, and SetScalar checks it against the field's type and stores it. Input errors are thrown as
 * TableCompileError with a place that grows more exact on the way down, while tolerable oddities
 * go to the result's warnings.
 */
#include "src/config/TableCompiler.hpp"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

#include "engine/core/Files.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Text.hpp"
#include "src/config/Schemas.hpp"
#include "src/config/zen/CSVReader.hpp"

using eng::EqualsIgnoreCase;

namespace config {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using Json = nlohmann::json;

// Callers lengthen the place as they descend, so a message reads like: a.csv: record 5: field
// "x"[2]: empty list element.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw TableCompileError(where + ": " + what);
}

std::string FieldWhere(const std::string& where, const FieldDescriptor& field) {
    return fmt::format("{}: field \"{}\"", where, field.name());
}

const char* JsonKind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "text";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::binary:
            return "binary";
        // Signed, unsigned and floating numbers are separate kinds in the JSON library; all of
        // them end here.
        default:
            return "a number";
    }
}

// One scalar value, whichever source it came from.
struct Scalar {
    // Tells which one of the members below holds the value; the others keep their defaults. A
    // fresh Scalar is text, and the CSV code relies on that when it sets only the text member.
    enum class Kind { Integer, Unsigned, Real, Boolean, Text } kind = Kind::Text;
    std::int64_t integer = 0;
    std::uint64_t unsigned_ = 0;
    double real = 0;
    bool boolean = false;
    std::string text;
};

Scalar FromJson(const Json& value, const std::string& where) {
    Scalar s;
    // Must come before the integer test, which is also true for unsigned numbers: in the other
    // order 18446744073709551615 would be read as a signed value.
    if (value.is_number_unsigned()) {
        s.kind = Scalar::Kind::Unsigned;
        s.unsigned_ = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        s.kind = Scalar::Kind::Integer;
        s.integer = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        s.kind = Scalar::Kind::Real;
        s.real = value.get<double>();
    } else if (value.is_boolean()) {
        s.kind = Scalar::Kind::Boolean;
        s.boolean = value.get<bool>();
    } else if (value.is_string()) {
        s.kind = Scalar::Kind::Text;
        s.text = value.get<std::string>();
    } else {
        // Lists, objects and null end here. A null field is skipped earlier by FieldFromJson, so a
        // null seen here is an element inside a list.
        Fail(where, fmt::format("expected a value, got {}", JsonKind(value)));
    }
    return s;
}

Scalar FromCell(const Zen::Value& value) {
    Scalar s;
    switch (Zen::TypeOf(value)) {
        case Zen::ValueType::Byte:
        case Zen::ValueType::Int16:
        case Zen::ValueType::Int32:
        case Zen::ValueType::Int64:
            s.kind = Scalar::Kind::Integer;
            // std::visit compiles the lambda for each type the value can hold, so the constexpr
            // test is needed to keep the cast away from types that are not numbers. bool and
            // char32_t count as integral in C++ and are excluded by name.
            std::visit(
                [&](auto v) {
                    if constexpr (std::is_integral_v<decltype(v)> && !std::is_same_v<decltype(v), bool> &&
                                  !std::is_same_v<decltype(v), char32_t>)
                        s.integer = static_cast<std::int64_t>(v);
                },
                value);
            break;
        case Zen::ValueType::UInt64:
            s.kind = Scalar::Kind::Unsigned;
            s.unsigned_ = std::get<std::uint64_t>(value);
            break;
        case Zen::ValueType::Single:
            s.kind = Scalar::Kind::Real;
            s.real = std::get<float>(value);
            break;
        case Zen::ValueType::Double:
            s.kind = Scalar::Kind::Real;
            s.real = std::get<double>(value);
            break;
        case Zen::ValueType::Boolean:
            s.kind = Scalar::Kind::Boolean;
            s.boolean = std::get<bool>(value);
            break;
        default:
            // A type without a case of its own is carried as text, so that a number field later
            // refuses it with a message about its kind.
            s.kind = Scalar::Kind::Text;
            s.text = Zen::ToText(value);
            break;
    }
    return s;
}

const char* ScalarKind(const Scalar& s) {
    switch (s.kind) {
        case Scalar::Kind::Integer:
        case Scalar::Kind::Unsigned:
            return "an integer";
        case Scalar::Kind::Real:
            return "a number";
        case Scalar::Kind::Boolean:
            return "a boolean";
        case Scalar::Kind::Text:
            return "text";
    }
    return "a value";
}

// The value as a whole number in [min, max]; reals must be integral.
template <class T>
T WholeNumber(const Scalar& s, const std::string& where) {
    // Declared to return T only so that it can stand in a return statement; Fail always throws.
    auto outOfRange = [&](const std::string& shown) -> T {
        Fail(where, fmt::format("{} is out of range", shown));
    };
    switch (s.kind) {
        case Scalar::Kind::Integer:
            if constexpr (std::is_unsigned_v<T>) {
                // The sign is tested before the cast: -1 cast to 64 unsigned bits becomes
                // 18446744073709551615, which would pass as a valid uint64.
                if (s.integer < 0 || static_cast<std::uint64_t>(s.integer) > std::numeric_limits<T>::max())
                    return outOfRange(std::to_string(s.integer));
            } else {
                if (s.integer < std::numeric_limits<T>::min() || s.integer > std::numeric_limits<T>::max())
                    return outOfRange(std::to_string(s.integer));
            }
            return static_cast<T>(s.integer);
        case Scalar::Kind::Unsigned:
            // For an int32 field the limit is 2147483647, so 2147483648 is refused here instead of
            // wrapping to a negative number.
            if (s.unsigned_ > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return outOfRange(std::to_string(s.unsigned_));
            return static_cast<T>(s.unsigned_);
        case Scalar::Kind::Real:
            // 3.0 passes and is stored as 3, while 3.5 is refused. NaN is unequal to itself and is
            // refused here too; infinity equals its own truncation and is caught by the range test
            // that follows.
            if (std::trunc(s.real) != s.real)
                Fail(where, fmt::format("expected a whole number, got {}", s.real));
            if (!(s.real >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  s.real <= static_cast<double>(std::numeric_limits<T>::max())))
                return outOfRange(fmt::format("{}", s.real));
            return static_cast<T>(s.real);
        default:
            Fail(where, fmt::format("expected an integer, got {}", ScalarKind(s)));
    }
}

double RealNumber(const Scalar& s, const std::string& where) {
    switch (s.kind) {
        case Scalar::Kind::Integer:
            // A double holds whole numbers exactly up to 2^53; larger ones may be rounded to a
            // neighbour.
            return static_cast<double>(s.integer);
        case Scalar::Kind::Unsigned:
            return static_cast<double>(s.unsigned_);
        case Scalar::Kind::Real:
            return s.real;
        default:
            Fail(where, fmt::format("expected a number, got {}", ScalarKind(s)));
    }
}

float SingleNumber(const Scalar& s, const std::string& where) {
    double d = RealNumber(s, where);
    // Only finite values are measured: 1e39 is refused, while infinity and NaN pass through as
    // they are. Digits beyond a float's precision are rounded without a message.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        Fail(where, fmt::format("{} is out of range for a 32-bit float", d));
    return static_cast<float>(d);
}

bool BooleanValue(const Scalar& s, const std::string& where) {
    if (s.kind == Scalar::Kind::Boolean) return s.boolean;
    // 0 and 1 count as false and true when they come as integers. The number 2, the real 1.0 and a
    // Scalar holding text are all refused.
    if ((s.kind == Scalar::Kind::Integer && (s.integer == 0 || s.integer == 1)) ||
        (s.kind == Scalar::Kind::Unsigned && s.unsigned_ <= 1))
        return s.kind == Scalar::Kind::Integer ? s.integer == 1 : s.unsigned_ == 1;
    Fail(where, fmt::format("expected a boolean, got {}", ScalarKind(s)));
}

const EnumValueDescriptor* EnumValue(const FieldDescriptor& field, const Scalar& s,
                                     const std::string& where) {
    const EnumValueDescriptor* value = nullptr;
    // Text is matched against the value names, exactly and with case; other kinds are taken as a
    // number, which must be whole and declared in the enum. A boolean fails inside WholeNumber.
    if (s.kind == Scalar::Kind::Text)
        value = field.enum_type()->FindValueByName(s.text);
    else
        value = field.enum_type()->FindValueByNumber(WholeNumber<std::int32_t>(s, where));
    if (!value)
        Fail(where,
             fmt::format("no value \"{}\" in {}", s.kind == Scalar::Kind::Text ? s.text : "that number",
                         field.enum_type()->full_name()));
    return value;
}

void SetScalar(Message& message, const FieldDescriptor& field, const Scalar& s, const std::string& where) {
    const Reflection& r = *message.GetReflection();
    // A repeated field gets the value appended, a single one gets it overwritten. So when two
    // sources set the same single field, the later source decides.
    const bool list = field.is_repeated();
    // Reflection calls must match the field's C++ type, since protobuf treats a mismatch as a
    // fatal error; each case therefore converts to exactly the type its Add and Set calls take.
    switch (field.cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: {
            auto v = WholeNumber<std::int32_t>(s, where);
            list ? r.AddInt32(&message, &field, v) : r.SetInt32(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_INT64: {
            auto v = WholeNumber<std::int64_t>(s, where);
            list ? r.AddInt64(&message, &field, v) : r.SetInt64(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT32: {
            auto v = WholeNumber<std::uint32_t>(s, where);
            list ? r.AddUInt32(&message, &field, v) : r.SetUInt32(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_UINT64: {
            auto v = WholeNumber<std::uint64_t>(s, where);
            list ? r.AddUInt64(&message, &field, v) : r.SetUInt64(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_FLOAT: {
            float v = SingleNumber(s, where);
            list ? r.AddFloat(&message, &field, v) : r.SetFloat(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_DOUBLE: {
            double v = RealNumber(s, where);
            list ? r.AddDouble(&message, &field, v) : r.SetDouble(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_BOOL: {
            bool v = BooleanValue(s, where);
            list ? r.AddBool(&message, &field, v) : r.SetBool(&message, &field, v);
            break;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
            // Numbers are not turned into text: a JSON 5 for a text field is an error, not "5".
            if (s.kind != Scalar::Kind::Text)
                Fail(where, fmt::format("expected text, got {}", ScalarKind(s)));
            list ? r.AddString(&message, &field, s.text) : r.SetString(&message, &field, s.text);
            break;
        }
        case FieldDescriptor::CPPTYPE_ENUM: {
            const EnumValueDescriptor* v = EnumValue(field, s, where);
            list ? r.AddEnum(&message, &field, v) : r.SetEnum(&message, &field, v);
            break;
        }
        // FieldFromJson sends message fields to MessageFromJson, and AddCsvSource refuses message
        // columns in the header, so neither brings one here.
        case FieldDescriptor::CPPTYPE_MESSAGE:
            Fail(where, "is a message");
    }
}

// Declared ahead because this function and FieldFromJson call each other, one level deeper for
// each nested message.
void MessageFromJson(Message& message, const Json& object, const std::string& where);

void FieldFromJson(Message& message, const FieldDescriptor& field, const Json& value,
                   const std::string& where) {
    const std::string at = FieldWhere(where, field);
    // null means the same as leaving the key out: the field stays unset, and for a list no element
    // is added.
    if (value.is_null()) return;
    const Reflection& r = *message.GetReflection();
    if (field.is_repeated()) {
        if (!value.is_array()) Fail(at, fmt::format("expected a list, got {}", JsonKind(value)));
        for (std::size_t i = 0; i < value.size(); ++i) {
            // List elements are numbered from 0 in messages, unlike table rows, which are numbered
            // from 1.
            const std::string element = fmt::format("{}[{}]", at, i);
            if (field.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
                MessageFromJson(*r.AddMessage(&message, &field), value[i], element);
            else
                SetScalar(message, field, FromJson(value[i], element), element);
        }
    } else if (field.cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        // MutableMessage creates the nested message if it is not there yet, so even an empty
        // object marks the field as present. If an earlier source already filled it, the new keys
        // are merged into it.
        MessageFromJson(*r.MutableMessage(&message, &field), value, at);
    } else {
        SetScalar(message, field, FromJson(value, at), at);
    }
}

void MessageFromJson(Message& message, const Json& object, const std::string& where) {
    if (!object.is_object())
        Fail(where, fmt::format("expected an object of {}, got {}", message.GetTypeName(), JsonKind(object)));
    const Descriptor& type = *message.GetDescriptor();
    for (const auto& [key, value] : object.items()) {
        // A key that begins with two slashes is a note for people reading the JSON. It has to be
        // skipped before the lookup, which would refuse it as an unknown field.
        if (key.rfind("//", 0) == 0) continue;
        const FieldDescriptor* field = type.FindFieldByName(key);
        // An unknown key stops the compile, so a misspelt field name cannot quietly leave a value
        // at its default.
        if (!field) Fail(where, fmt::format("no field \"{}\" in {}", key, type.full_name()));
        FieldFromJson(message, *field, value, where);
    }
}

// A message counts as a table when it has a repeated message field named "items". This is asked
// for only where a source consists of bare rows: a JSON list or a CSV.
const FieldDescriptor& ItemsField(const Message& root, const std::string& where) {
    const FieldDescriptor* items = root.GetDescriptor()->FindFieldByName("items");
    if (!items || !items->is_repeated() || items->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        Fail(where, fmt::format("{} is not a table (it has no list of rows \"items\")", root.GetTypeName()));
    return *items;
}

void AddJsonSource(Message& root, const TableSourceFile& source) {
    Json document;
    std::string error;
    if (!eng::TryParseJsonText(source.bytes, document, error)) Fail(source.name, error);
    // A JSON list holds bare rows, which are appended to "items"; an object describes the whole
    // root message, so it can also set fields beside the rows. Row numbers in messages start again
    // at 1 in each source.
    if (document.is_array()) {
        const FieldDescriptor& items = ItemsField(root, source.name);
        for (std::size_t i = 0; i < document.size(); ++i)
            MessageFromJson(*root.GetReflection()->AddMessage(&root, &items), document[i],
                            fmt::format("{}: row {}", source.name, i + 1));
    } else {
        MessageFromJson(root, document, source.name);
    }
}

// One CSV cell as written: its text (quotes removed, doubled quotes made single) and whether it
// was quoted. The compiler keeps the text of text columns exactly, so it splits records itself
// instead of taking the reader's converted values.
struct CsvCell {
    std::string text;
    bool quoted = false;
};

// The records of a CSV source, each with its 1-based record number. A record ends at CR LF or at
// a lone LF; a byte order mark at the start is skipped.
std::vector<std::pair<std::size_t, std::vector<CsvCell>>> SplitCsv(std::string_view bytes,
                                                                   const std::string& name) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::vector<std::pair<std::size_t, std::vector<CsvCell>>> records;
    std::size_t number = 0;
    while (!bytes.empty()) {
        // The line is cut before quotes are looked at, so a quoted cell cannot contain a line
        // break: one that does is reported below as having no closing quote.
        std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        // The last line may lack a line feed. npos + 1 would wrap to 0, nothing would be removed
        // and the loop would not end, so that case takes all remaining bytes.
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Blank lines are counted as well, so the number in a message equals the line number in a
        // text editor.
        ++number;
        const std::string where = fmt::format("{}: record {}", name, number);
        std::vector<CsvCell> cells;
        std::size_t i = 0;
        while (i < line.size()) {
            CsvCell cell;
            if (line[i] == '"') {
                cell.quoted = true;
                bool closed = false;
                // Reads up to the closing quote, taking a doubled quote as one character: the cell
                // "say ""hi""" gives the text say "hi". On leaving, i is just past the closing
                // quote.
                for (++i; i < line.size(); ++i) {
                    if (line[i] != '"') {
                        cell.text += line[i];
                    } else if (i + 1 < line.size() && line[i + 1] == '"') {
                        cell.text += '"';
                        ++i;
                    } else {
                        closed = true;
                        ++i;
                        break;
                    }
                }
                if (!closed)
                    Fail(where,
                         fmt::format("Invalid CSV format: a quoted cell has no closing quote: {}", line));
                if (i < line.size() && line[i] != ',')
                    Fail(where, fmt::format("Invalid CSV format: text after a closing quote: {}", line));
            } else {
                // An unquoted cell runs to the next comma or the line's end. Spaces are kept, and
                // a quote that is not the first character is ordinary text.
                std::size_t comma = line.find(',', i);
                cell.text = std::string(
                    line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
                i = comma == std::string_view::npos ? line.size() : comma;
            }
            cells.push_back(std::move(cell));
            if (i < line.size()) {  // the comma
                ++i;
                // For the line a,b, the position is already at the end after the second comma and
                // the loop would stop with two cells; this adds the empty third one.
                if (i == line.size()) cells.push_back({});  // an empty last cell
            }
        }
        // A blank line is kept as a record without cells, which is why the header records can be
        // found by position.
        records.emplace_back(number, std::move(cells));
    }
    return records;
}

// The value of an unquoted cell for a field that is not text: the narrowest reading that fits.
Scalar FromCsvCell(const CsvCell& cell) {
    // Quoting a cell keeps it text: a quoted 12 is refused by a number field, while a quoted name
    // still works for an enum field.
    if (cell.quoted) {
        Scalar s;
        s.text = cell.text;
        return s;
    }
    return FromCell(Zen::StringConverter::ConvertString(cell.text).first);
}

void AddCsvSource(Message& root, const TableSourceFile& source, std::vector<std::string>& warnings) {
    const FieldDescriptor& items = ItemsField(root, source.name);
    const Descriptor& row = *items.message_type();
    const auto records = SplitCsv(source.bytes, source.name);
    // Exactly three records are accepted and give a table source without rows.
    if (records.size() < 3)
        Fail(source.name,
             "the header records are missing: record 1 names the columns, record 2 holds notes, "
             "record 3 the column types, and the rows follow");

    // Columns -> fields, checked once.
    const std::vector<CsvCell>& header = records[0].second;
    std::vector<const FieldDescriptor*> fields(header.size(), nullptr);
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string& name = header[c].text;
        // A column with an empty name or one starting with # keeps a null field, and its cells are
        // passed over in each row.
        if (name.empty() || name.front() == '#') continue;
        const FieldDescriptor* field = row.FindFieldByName(name);
        if (!field)
            Fail(source.name,
                 fmt::format("column {} \"{}\": no such field in {}", c + 1, name, row.full_name()));
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            Fail(source.name, fmt::format("column \"{}\" is a message; write this table as JSON", name));
        fields[c] = field;
    }

    // Index 3 is the fourth record, the first one after the header. The notes and column types in
    // records 2 and 3 must be present but are not read; the types come from the schema.
    for (std::size_t r = 3; r < records.size(); ++r) {
        const auto& [number, cells] = records[r];
        if (cells.empty()) continue;  // a blank line
        const std::string where = fmt::format("{}: record {}", source.name, number);
        // The row is added before its cells are looked at, so a line holding nothing but commas
        // still makes a row, with its fields at their defaults.
        Message& item = *root.GetReflection()->AddMessage(&root, &items);
        // Only cells with text draw a warning; the trailing commas that spreadsheets like to add
        // pass in silence.
        for (std::size_t c = fields.size(); c < cells.size(); ++c)
            if (!cells[c].text.empty())
                warnings.push_back(
                    fmt::format("{}: column {} is beyond the header ({} columns); \"{}\" is ignored", where,
                                c + 1, fields.size(), cells[c].text));
        for (std::size_t c = 0; c < cells.size() && c < fields.size(); ++c) {
            const FieldDescriptor* field = fields[c];
            const CsvCell& cell = cells[c];
            // An empty cell leaves the field unset, quoted or not, and so does a cell missing at
            // the end of a short row.
            if (!field || cell.text.empty()) continue;
            const std::string at = FieldWhere(where, *field);
            const bool text = field->cpp_type() == FieldDescriptor::CPPTYPE_STRING;
            if (!field->is_repeated()) {
                Scalar s;
                // Text columns bypass the conversion, so 007 stays 007 and does not become the
                // number 7.
                if (text)
                    s.text = cell.text;
                else
                    s = FromCsvCell(cell);
                SetScalar(item, *field, s, at);
                continue;
            }
            // A list field takes its elements from one cell, split at semicolons: 1;2;3 adds three
            // numbers.
            std::size_t start = 0;
            for (std::size_t index = 0;; ++index) {
                std::size_t end = cell.text.find(';', start);
                // Each piece is marked as unquoted even if the whole cell was quoted, so "1;2" in
                // quotes still gives numbers.
                CsvCell piece{
                    cell.text.substr(start, end == std::string::npos ? std::string::npos : end - start),
                    false};
                const std::string element = fmt::format("{}[{}]", at, index);
                if (text) {
                    Scalar s;
                    s.text = piece.text;
                    SetScalar(item, *field, s, element);
                } else {
                    // In a text list a;;b gives three elements, the middle one empty. For other
                    // types an empty piece has no value to stand for, so 1;;2 and a trailing
                    // semicolon are errors.
                    if (piece.text.empty()) Fail(element, "empty list element");
                    SetScalar(item, *field, FromCsvCell(piece), element);
                }
                // Tested after the piece is stored, so the last piece, which has no semicolon
                // behind it, is included.
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
    }
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    // Binary mode hands over the bytes as stored; text mode would translate line ends on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TableCompileError(fmt::format("{}: cannot open", path.string()));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw TableCompileError(fmt::format("{}: cannot read", path.string()));
    return bytes;
}

bool IsPlainFileName(std::string_view name) {
    // Refusing a leading dot also rules out the names "." and "..", which the character test below
    // would let through.
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool IsInsideFolder(const std::filesystem::path& relative) {
    // On Windows a path such as C:x.csv has a drive but is not absolute, so the root name is
    // tested separately.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

}  // namespace

TableSourceFile ReadTableSourceFile(const std::filesystem::path& path) {
    TableSourceFile source;
    source.name = path.filename().string();
    std::string extension = path.extension().string();
    // Lowers ASCII letters only, so that .CSV and .Json are recognised; 32 is the distance from A
    // to a.
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (extension == ".json")
        source.format = TableSourceFormat::Json;
    else if (extension == ".csv")
        source.format = TableSourceFormat::Csv;
    else
        throw TableCompileError(
            fmt::format("{}: unknown source kind (expected .json or .csv)", path.string()));
    source.bytes = ReadWholeFile(path);
    return source;
}

TableCompileResult CompileTable(std::string_view schemaName, std::span<const TableSourceFile> sources) {
    const Descriptor* type = FindSchemaMessage(schemaName);
    if (!type)
        throw TableCompileError(fmt::format("no schema \"{}\"{}", schemaName, NearestSchemaHint(schemaName)));
    std::unique_ptr<Message> root = NewSchemaMessage(*type);
    TableCompileResult result;
    // The sources fill the same root in the order given, so rows of a later source come after
    // those of an earlier one. That order settles which row wins when an ID repeats.
    for (const TableSourceFile& source : sources) {
        if (source.format == TableSourceFormat::Json)
            AddJsonSource(*root, source);
        else
            AddCsvSource(*root, source, result.warnings);
    }

    const FieldDescriptor* items = type->FindFieldByName("items");
    // Tested here without ItemsField, because a schema that is not a table is allowed when its
    // source is a JSON object; it just gets no row count and no ID check.
    if (items && items->is_repeated() && items->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        const Reflection& r = *root->GetReflection();
        result.rows = static_cast<std::size_t>(r.FieldSize(*root, items));
        const FieldDescriptor* id = items->message_type()->FindFieldByName("ID");
        // The check for repeated IDs needs a single int32 field named exactly "ID"; for other row
        // types it is left out.
        if (id && !id->is_repeated() && id->cpp_type() == FieldDescriptor::CPPTYPE_INT32) {
            std::unordered_map<std::int32_t, std::size_t> seen;
            for (std::size_t i = 0; i < result.rows; ++i) {
                const Message& row = r.GetRepeatedMessage(*root, items, static_cast<int>(i));
                std::int32_t value = row.GetReflection()->GetInt32(row, id);
                // When the ID is already known, emplace changes nothing and returns the earlier
                // entry. Moving that entry on makes each warning name the nearest row before: ID 7
                // in rows 2, 5 and 9 reports 5 against 2, then 9 against 5. The repeated rows all
                // stay in the output.
                auto [at, fresh] = seen.emplace(value, i);
                if (!fresh) {
                    result.warnings.push_back(
                        fmt::format("{}: row {} repeats ID {} of row {}; the later row wins", schemaName,
                                    i + 1, value, at->second + 1));
                    at->second = i;
                }
            }
        }
    }
    if (!root->SerializeToString(&result.bytes))
        throw TableCompileError(fmt::format("{}: does not serialize", schemaName));
    return result;
}

TableCompileResult CompileTableFiles(std::string_view schemaName,
                                     std::span<const std::filesystem::path> files) {
    std::vector<TableSourceFile> sources;
    sources.reserve(files.size());
    // All files are read before any is parsed, so a missing file is reported ahead of errors in
    // the content of the others.
    for (const auto& file : files) sources.push_back(ReadTableSourceFile(file));
    return CompileTable(schemaName, sources);
}

std::vector<CompiledTable> CompileTableManifest(const std::filesystem::path& manifest,
                                                const std::filesystem::path& outDir,
                                                std::string_view extension) {
    const std::string where = manifest.string();
    Json document;
    std::string error;
    if (!eng::TryParseJsonText(ReadWholeFile(manifest), document, error)) Fail(where, error);
    if (!document.is_array()) Fail(where, "expected a list of tables");
    // The extension normally starts with a dot, which the name test refuses in first place, so an
    // x stands in for the table name: .pb is tested as x.pb.
    if (!extension.empty() && !IsPlainFileName(std::string("x") + std::string(extension)))
        Fail(where, fmt::format("bad extension \"{}\"", extension));

    // Source paths count from the manifest's folder, not from the directory the program was
    // started in.
    const std::filesystem::path base = manifest.parent_path();
    std::vector<CompiledTable> compiled;
    std::map<std::string, std::size_t> names;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const Json& entry = document[i];
        const std::string at = fmt::format("{}: table {}", where, i + 1);
        // The order matters: on a constant JSON object, reading a key that is absent is undefined,
        // so contains must come before each lookup.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("schema") || !entry["schema"].is_string())
            Fail(at, "expected {\"name\": text, \"schema\": text, \"sources\": [text, ...]}");
        try {
            eng::RequireKnownKeys(entry, {"name", "schema", "sources", "source"}, where,
                                  fmt::format("table {}", i + 1));
        } catch (const std::runtime_error& e) {
            // Turned into the compiler's own error type, so callers meet a bad key the same way as
            // other manifest errors.
            throw TableCompileError(e.what());
        }
        CompiledTable table;
        table.name = entry["name"].get<std::string>();
        table.schema = entry["schema"].get<std::string>();
        if (!IsPlainFileName(table.name))
            Fail(at, fmt::format("\"{}\" is not a plain file name", table.name));
        // The name becomes the output file's name, so a second entry with the same name would
        // overwrite the first one's table.
        if (!names.emplace(table.name, i).second)
            Fail(at, fmt::format("table \"{}\" is listed twice", table.name));

        std::vector<std::filesystem::path> files;
        // An entry may give a list, a single source or both; the single one is then added after
        // the list, and its rows come last.
        Json sources = entry.contains("sources") ? entry["sources"] : Json::array();
        if (entry.contains("source")) sources.push_back(entry["source"]);
        if (!sources.is_array() || sources.empty()) Fail(at, "no sources");
        for (const Json& source : sources) {
            if (!source.is_string()) Fail(at, "a source is not text");
            std::filesystem::path relative(source.get<std::string>());
            if (!IsInsideFolder(relative))
                Fail(at, fmt::format("source \"{}\" is outside the manifest's folder", relative.string()));
            files.push_back(base / relative);
        }
        // The manifest is the file that names the schema: the message points there.
        if (!FindSchemaMessage(table.schema))
            Fail(at, fmt::format("table \"{}\": no schema \"{}\"{}", table.name, table.schema,
                                 NearestSchemaHint(table.schema)));
        table.result = CompileTableFiles(table.schema, files);
        table.output = outDir / (table.name + std::string(extension));
        compiled.push_back(std::move(table));
    }

    // Everything compiled before anything is written, so a bad source leaves no half-built set.
    std::filesystem::create_directories(outDir);
    // Files are written one after another, and the first failure ends the run; tables ahead of it
    // in the manifest are already on disk by then.
    for (const CompiledTable& table : compiled)
        if (std::string why; !eng::WriteFileAtomically(table.output, table.result.bytes, &why))
            throw TableCompileError(why);
    return compiled;
}

}  // namespace config
