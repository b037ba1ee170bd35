/*
 * Pins how CSV text becomes a typed table: where records and cells end, which type a cell gets,
 * and how columns are found by name. Sources given as text, bytes, a file or a stream go through a
 * CSVReader into a DataTable, which Describe flattens to one line for comparison. The first three
 * records have roles: names, notes and types. The types record decides how empty cells after it
 * read, so the order of records matters in nearly all the inputs here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ConfigTestSupport.hpp"
#include "src/config/zen/CSVReader.hpp"

namespace {

using Zen::CSVReader;
using Zen::DataTable;

// "Type:text" per cell, cells joined by ", ", rows by " / ".
std::string Describe(const DataTable& table) {
    std::string out;
    for (std::size_t r = 0; r < table.Rows.size(); ++r) {
        // Separators are written even around a row without cells, so an empty row shows as two
        // slashes with nothing between them.
        if (r) out += " / ";
        const auto& cells = table.Rows[r].ItemArray;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c) out += ", ";
            // The type is part of the text because the value alone would not tell a Byte 7 from a
            // quoted, and so String, 7.
            out += std::string(Zen::TypeName(Zen::TypeOf(cells[c]))) + ":" + Zen::ToText(cells[c]);
        }
    }
    return out;
}

// One input with the Describe text it must give; the name is printed when the comparison fails.
struct TableCase {
    const char* name;
    std::string text;
    std::string rows;
};

TEST(CSVReader, DialectCases) {
    // A cell of one character that is no number reads as Char, longer text as String. Numbers take
    // the first type that fits: 7 is a Byte, -7 needs a sign and becomes Int16, 70000 is past
    // 65535 and becomes Int32. An empty cell under an int column turns into the text 0, hence
    // String:0 and not Byte:0, while one under a string column, or past the last type, stays
    // empty.
    const TableCase cases[] = {
        {"names, notes, types, data", "a,b\r\nnote\r\nint,string\r\n1,x",
         "Char:a, Char:b / String:int, String:string / Byte:1, Char:x"},
        {"an empty cell before the types record reads as empty text", ",x\r\nn\r\nint,string\r\n2,y",
         "String:, Char:x / String:int, String:string / Byte:2, Char:y"},
        {"an empty leading cell of an int column reads 0", "a,b\r\nn\r\nint,string\r\n,x",
         "Char:a, Char:b / String:int, String:string / String:0, Char:x"},
        {"an empty middle cell of a string column reads empty", "a,b,c\r\nn\r\nint,String,int\r\n1,,3",
         "Char:a, Char:b, Char:c / String:int, String:String, String:int / Byte:1, String:, Byte:3"},
        {"a trailing comma adds no cell", "a,b\r\nn\r\nint,string\r\nx,",
         "Char:a, Char:b / String:int, String:string / Char:x"},
        {"an empty cell past the types record stays empty", "a\r\nn\r\nint\r\n1,,2",
         "Char:a / String:int / Byte:1, String:, Byte:2"},
        {"doubled quotes in a quoted cell", "\"say \"\"hi\"\" now\",2", "String:say \"hi\" now, Byte:2"},
        {"a quoted cell stays text", "\"7\",7,\"\"", "String:7, Byte:7, String:"},
        {"a quoted cell ends at the first quote-comma", "\"a\"\",b\",c", "String:a, String:b\", Char:c"},
        {"a quoted cell starting with a comma is cut at its opening quote", "\",a\"", "String:, String:a\""},
        {"LF alone does not end a record", "1\n2\n3", "String:1\n2\n3"},
        {"CR alone does not end a record", "a\rb,c", "String:a\rb, Char:c"},
        {"an empty record is an empty row", "a\r\nn\r\n\r\nc", "Char:a /  / Char:c"},
        {"a final CR LF adds no record", "a\r\n", "Char:a"},
        {"numbers take the narrowest type", "7,-7,3.5,True,70000",
         "Byte:7, Int16:-7, Single:3.5, Boolean:True, Int32:70000"},
        {"text keeps its spaces", " a b ,c", "String: a b , Char:c"},
    };
    for (const TableCase& c : cases) {
        CSVReader reader{std::string_view(c.text)};
        // With both flags false the names and types records stay as ordinary rows and only the
        // second record, the note, is dropped.
        EXPECT_EQ(Describe(reader.CreateDataTable(false, false)), c.rows) << c.name;
    }
}

TEST(CSVReader, HeaderRowNamesTheColumns) {
    CSVReader reader("a,b\r\nnote\r\nint,string\r\n1,x");
    DataTable table = reader.CreateDataTable(true, false);
    // The names record fills Columns and also stays as row 0. With the note gone, the rows are
    // names, types and data, so the data row is at index 2.
    ASSERT_EQ(table.Rows.size(), 3u);
    EXPECT_EQ(table.Columns, (std::vector<std::string>{"a", "b"}));
    // types_ is filled from the third record while the table is built, so it is read after
    // CreateDataTable.
    EXPECT_EQ(reader.types_, (std::vector<std::string>{"int", "string"}));
    const Zen::DataRow& last = table[2];
    EXPECT_EQ(Zen::TypeOf(last["A"]), Zen::ValueType::Byte);
    // std::get throws if the cell holds another type, so this checks the stored alternative as
    // well as the number.
    EXPECT_EQ(std::get<std::uint8_t>(last["A"]), 1);
    EXPECT_EQ(std::get<char32_t>(last["b"]), U'x');
    EXPECT_EQ(table.GetIndex("B"), 1);
    EXPECT_EQ(table.GetIndex("c"), -1);
    // Outside the row or the columns: the empty text.
    EXPECT_EQ(std::get<std::string>(last["c"]), "");
    EXPECT_EQ(std::get<std::string>(last[5]), "");
    EXPECT_EQ(std::get<std::string>(last[-1]), "");
    // The back pointer must name this local object, so returning a table by value has to keep its
    // rows' pointers right.
    EXPECT_EQ(last.Table, &table);
}

// Column names match ignoring case for every script, not only ASCII, whatever the device's language.
TEST(CSVReader, GetIndexIgnoresCaseBeyondAscii) {
    DataTable table;
    // Columns is set directly because GetIndex needs no reader. The name with the byte FF is not
    // valid UTF-8: the letters around the byte still match in either case, but the byte itself
    // matches only itself, so FE in its place finds nothing.
    table.Columns = {"Name", "Äpfel", "ΣΟΦΊΑ", "дом", "İz", "x\xFFy", "Straße"};
    struct Case {
        const char* name;
        std::int32_t index;
    };
    const Case cases[] = {
        {"name", 0},   {"NAME", 0},   {"äpfel", 1},  {"ÄPFEL", 1},  {"σοφία", 2},   {"ДОМ", 3},
        {"x\xFFy", 5}, {"X\xFFY", 5}, {"straße", 6}, {"apfel", -1}, {"x\xFEy", -1}, {"nam", -1},
        {"Names", -1}, {"", -1},      {"iz", -1},  // a Turkish dotted capital I is not a plain i outside
                                                   // Turkish
    };
    for (const Case& c : cases) EXPECT_EQ(table.GetIndex(c.name), c.index) << c.name;
}

TEST(CSVReader, NoteRowIsKeptWhenAskedFor) {
    // The last record is a lone comma: its empty cell under the int column reads 0, and the
    // trailing comma adds no second cell.
    CSVReader reader("a\r\nnote\r\nint\r\n,");
    DataTable table = reader.CreateDataTable(true, true);
    EXPECT_EQ(Describe(table), "Char:a / String:note / String:int / String:0");
    EXPECT_EQ(table.Columns, (std::vector<std::string>{"a"}));
}

TEST(CSVReader, ByteOrderMarkIsSkippedOnlyForBytesAndFiles) {
    const std::string text = "a,b\r\nn\r\nint,string\r\n1,x";
    const std::string marked = "\xEF\xBB\xBF" + text;
    auto describe = [](CSVReader reader) { return Describe(reader.CreateDataTable(true, false)); };
    // The unmarked text gives the reference result; the sources that skip the mark must match it
    // exactly.
    const std::string plain = describe(CSVReader(std::string_view(text)));
    std::vector<std::uint8_t> bytes(marked.begin(), marked.end());
    EXPECT_EQ(describe(CSVReader(std::span<const std::uint8_t>(bytes))), plain);

    config_test::TempDir dir;
    config_test::WriteFile(dir.path() / "t.csv", marked);
    // The flag makes the first record the column names. The note is dropped here too, since the
    // result equals the table built with true and false.
    DataTable fromFile = CSVReader::ReadCSVFile((dir.path() / "t.csv").string(), true);
    EXPECT_EQ(Describe(fromFile), plain);
    EXPECT_EQ(fromFile.Columns, (std::vector<std::string>{"a", "b"}));
    // A text source keeps the mark as a character of its first cell.
    EXPECT_NE(describe(CSVReader(std::string_view(marked))), plain);
    // A short source is read from its first byte.
    std::vector<std::uint8_t> shortSource{0xEF, 0xBB};
    // Two bytes cannot hold the three-byte mark, so nothing is skipped and the source still gives
    // one row.
    EXPECT_EQ(CSVReader(std::span<const std::uint8_t>(shortSource)).CreateDataTable(false, false).Rows.size(),
              1u);
}

TEST(CSVReader, TextReaderSourceReadsLikeText) {
    std::istringstream in("x,1\r\ny,2");
    CSVReader reader(&in);
    // The second flag keeps the note record; without it the row with y would be dropped as the
    // second record.
    EXPECT_EQ(Describe(reader.CreateDataTable(false, true)), "Char:x, Byte:1 / Char:y, Byte:2");
}

TEST(CSVReader, EmptySourceHasNoRowsAndNoColumns) {
    CSVReader reader("");
    DataTable table = reader.CreateDataTable(true, false);
    EXPECT_TRUE(table.Rows.empty());
    EXPECT_TRUE(table.Columns.empty());
    // ReadRow reports the end of the source as an empty optional, not as a row without cells.
    EXPECT_FALSE(reader.ReadRow().has_value());
}

TEST(CSVReader, ErrorsAreRaised) {
    // The cast picks the constructor under test, as a bare nullptr could match more than one
    // pointer type.
    EXPECT_THROW({ CSVReader reader(static_cast<const char*>(nullptr)); }, Zen::CSVError);
    EXPECT_THROW({ CSVReader reader(static_cast<std::istream*>(nullptr)); }, Zen::CSVError);
    EXPECT_THROW({ CSVReader reader(Zen::FileInfo{}); }, Zen::CSVError);
    EXPECT_THROW(CSVReader::ReadCSVFile("/nonexistent/table.csv", true), Zen::CSVError);
    // Quotes do not protect a line break: the quoted cell of the first record never closes.
    EXPECT_THROW(CSVReader("\"a\r\nb\"").CreateDataTable(false, false), Zen::CSVError);
    // A try block is used instead of EXPECT_THROW so that the message can be checked: it quotes
    // the text from the opening quote of the unclosed cell, leaving out the cell before it.
    try {
        CSVReader reader("a,\"open");
        reader.CreateDataTable(false, false);
        ADD_FAILURE() << "an unclosed quote was accepted";
    } catch (const Zen::CSVError& e) {
        EXPECT_STREQ(e.what(), "Invalid CSV format: \"open");
    }
}

TEST(CSVReader, MalformedUtf8ReadsAsReplacementCharacters) {
    // The literal is split because b is a hex digit and would otherwise be taken into the escape
    // before it. FF can never occur in UTF-8, and C3 starts a two-byte sequence that the end of
    // the text cuts off; each becomes one U+FFFD.
    CSVReader reader(
        "a\xFF"
        "b,\xC3");
    auto row = reader.ReadRow();
    ASSERT_TRUE(row.has_value());
    ASSERT_EQ(row->size(), 2u);
    EXPECT_EQ(Zen::ToText((*row)[0]),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Zen::ToText((*row)[1]), "\xEF\xBF\xBD");
}

TEST(CSVReader, ScanRowsIsStored) {
    config_test::TempDir dir;
    // Two records leave one row because the second is the note, which is dropped.
    config_test::WriteFile(dir.path() / "t.csv", "a\r\nb");
    // The value is only kept; the whole file is read either way.
    EXPECT_EQ(CSVReader::ReadCSVFile((dir.path() / "t.csv").string(), false, 1).Rows.size(), 1u);
}

}  // namespace
