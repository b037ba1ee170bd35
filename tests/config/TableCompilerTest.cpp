/*
 * Checks that tables written as JSON or CSV become protobuf bytes for a named schema, and that bad
 * input is refused with an error that points at the fault. Most tests go through Compile, which
 * wraps one in-memory text as a source, and then compare the raw bytes, or the text that protoc
 * decodes from them once Squeeze has evened out its blanks. The manifest tests work on files in a
 * temporary directory, because there the compiler reads the sources and writes the output itself.
 * Refusals arrive as TableCompileError and are matched on a part of the message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.hpp"
#include "src/config/SkillScheme.hpp"
#include "src/config/TableCompiler.hpp"

namespace {

using config::TableCompileError;
using config::TableSourceFile;
using config::TableSourceFormat;
using config_test::RunProtoc;

// The one source is named "test". The compiler puts that name in front of the place it reports,
// which is why later cases look for texts such as "test: record 5".
config::TableCompileResult Compile(const char* schema, TableSourceFormat format, std::string text) {
    std::vector<TableSourceFile> sources{{"test", format, std::move(text)}};
    return config::CompileTable(schema, sources);
}

// protoc's text form with white space squeezed, for comparisons.
std::string Squeeze(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n';
        // A blank is dropped when nothing has been kept yet or when the last character kept is a
        // blank, so "a {\n  b" becomes "a { b". Blanks inside quoted values are squeezed too, so a
        // test value with a run of blanks would not compare as written.
        if (space && (out.empty() || out.back() == ' ')) continue;
        out.push_back(space ? ' ' : c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(TableCompiler, JsonRowsDecodeWithProtoc) {
    // HP 0, the empty HeadImg and InterruptAttack false equal the field defaults, so they leave
    // nothing in the bytes and are absent from the expected text. The key that begins with //
    // matches no field and is passed over instead of being refused as unknown.
    auto result = Compile("schemes.Monster", TableSourceFormat::Json, R"([
        {"ID": 2001, "Name": "Wolf", "View": 8.5, "AI": [3, -1], "InterruptAttack": true, "HP": 0, "HeadImg": ""},
        {"// note": "rows may carry notes", "ID": -2, "DieFlySpeed": 1e-3, "InterruptAttack": false}
    ])");
    EXPECT_EQ(result.rows, 2u);
    // protoc prints fields by field number, not in the order of the source keys, so the expected
    // text has to follow the schema's numbering.
    EXPECT_EQ(Squeeze(RunProtoc("--decode=schemes.Monster", result.bytes)),
              "items { ID: 2001 Name: \"Wolf\" View: 8.5 AI: 3 AI: -1 InterruptAttack: true } "
              "items { ID: -2 DieFlySpeed: 0.001 }");
}

TEST(TableCompiler, ListsAreWrittenOneKeyPerElementAndDefaultsLeftOut) {
    // In the expected bytes 0a opens a row and 06 counts the six bytes after it. The list's key is
    // 50 hex, which is 10 * 8 + 0, and it comes again before each element. The empty object still
    // makes a row, 0a 00. The length 10 is passed because the last byte is zero, and a string
    // built from the literal alone would end before it.
    auto result = Compile("schemes.SkillVocation", TableSourceFormat::Json,
                          R"([{"ID": 1, "Combo1": 0, "SkillAttackFrameID": [7, 8]}, {}])");
    // items{ID=1, 10:7, 10:8}, items{} - no packed run, no zero Combo1.
    EXPECT_EQ(result.bytes, std::string("\x0a\x06\x08\x01\x50\x07\x50\x08\x0a\x00", 10));
}

TEST(TableCompiler, SkillAttackFrameMapIdHasNumber100) {
    // Key 100 takes two bytes: 100 * 8 is 800, whose low seven bits are 20 hex, sent as A0 with
    // the continuation bit set, and the rest is 06. The row length 0d is 13: five bytes for the
    // name, five for the float and three for the ID. The ID stands first in the JSON but is
    // written last, since fields go out by number.
    auto result = Compile("schemes.SkillAttackFrameMap", TableSourceFormat::Json,
                          R"([{"ID": 3, "AnimationName": "pg1", "Frame1": 0.5}])");
    // Row: key 100/varint (A0 06) 03, key 1/bytes "pg1", key 2/fixed32 0.5.
    EXPECT_EQ(result.bytes, std::string("\x0a\x0d\x0a\x03pg1\x15\x00\x00\x00\x3f\xa0\x06\x03", 15));
    EXPECT_EQ(Squeeze(RunProtoc("--decode=schemes.SkillAttackFrameMap", result.bytes)),
              "items { AnimationName: \"pg1\" Frame1: 0.5 ID: 3 }");
}

TEST(TableCompiler, RootObjectAndNestedMessages) {
    // This schema's root is a single message and not a list of items, so the source is an object.
    // There are no rows to count, and the row count stays 0 although the message has content.
    auto plot = Compile("Misc.CameraPlot", TableSourceFormat::Json, R"({
        "speed": 2,
        "point": [{"fov": 45, "monsters": [{"monsterId": 7, "x": 1.5, "skillId": 3}]}, {"distance": 10}]
    })");
    EXPECT_EQ(plot.rows, 0u);
    EXPECT_EQ(
        Squeeze(RunProtoc("--decode=Misc.CameraPlot", plot.bytes)),
        "point { fov: 45 monsters { monsterId: 7 x: 1.5 skillId: 3 } } point { distance: 10 } speed: 2");

    // Each object in a nested list becomes its own block, and a list inside that block repeats its
    // key per element just as a list in a row does.
    auto frames =
        Compile("Misc.SkillKeyFrames", TableSourceFormat::Json,
                R"([{"ID": 1, "animations": [{"name": "pg1", "kfs": [0.25, 0.5], "dashType": [1]}]}])");
    EXPECT_EQ(Squeeze(RunProtoc("--decode=Misc.SkillKeyFrames", frames.bytes)),
              "items { ID: 1 animations { name: \"pg1\" kfs: 0.25 kfs: 0.5 dashType: 1 } }");
}

TEST(TableCompiler, CsvSourceInTheTableDialect) {
    // The first record names the fields, and data starts at the fourth. The schema decides how a
    // cell is read: AI is marked string in the third record, yet its cells are split at semicolons
    // into integers. A column whose name starts with # is left out whatever its cells hold.
    const std::string csv =
        "ID,Name,AI,View,InterruptAttack,HeadImg,#comment\r\n"
        "id,name,ai list,view,interrupt,head,notes\r\n"
        "int,string,string,float,bool,string,string\r\n"
        "2001,Wolf,3;-1;300,8.5,True,\"007\",anything\r\n"
        "2002,,,,0,,\r\n"
        "\r\n"
        "2003,7,5,1,1,x,\r\n";
    auto result = Compile("schemes.Monster", TableSourceFormat::Csv, csv);
    // The blank line between the data records is not a row, so the count is 3 and not 4.
    EXPECT_EQ(result.rows, 3u);
    // Row 2002 has only empty cells and a 0 after its ID, so the ID alone is left. Both True and 1
    // read as true, and the quoted 007 and the bare 7 stay text because their fields are text.
    EXPECT_EQ(Squeeze(RunProtoc("--decode=schemes.Monster", result.bytes)),
              "items { ID: 2001 Name: \"Wolf\" View: 8.5 AI: 3 AI: -1 AI: 300 HeadImg: \"007\" "
              "InterruptAttack: true } "
              "items { ID: 2002 } "
              "items { ID: 2003 Name: \"7\" View: 1 AI: 5 HeadImg: \"x\" InterruptAttack: true }");
}

TEST(TableCompiler, CompiledTableLoadsThroughTheIndexer) {
    config_test::MemoryTables tables;
    config_test::CapturedLog log;
    // The key must be the name under which SkillScheme asks for its table, and the bytes must be
    // stored before Load reads them.
    tables.files["skill"] =
        Compile("schemes.Skill", TableSourceFormat::Json,
                R"([{"ID": 9, "AttackAnimation": "pg1", "CanMove": true, "DamageParameter2": 2.5}])")
            .bytes;
    SkillScheme skills;
    ASSERT_TRUE(skills.Load());
    // A fatal check, because the lines below dereference the item.
    ASSERT_NE(skills.GetItem(9), nullptr);
    EXPECT_EQ(skills.GetItem(9)->attackanimation(), "pg1");
    EXPECT_TRUE(skills.GetItem(9)->canmove());
    EXPECT_FLOAT_EQ(skills.GetItem(9)->damageparameter2(), 2.5f);
}

TEST(TableCompiler, RepeatedIdIsAWarning) {
    // Rows are counted from 1 in the message. The repeat is reported but does not stop the
    // compile, so the call returns normally.
    auto result = Compile("schemes.Skill", TableSourceFormat::Json, R"([{"ID": 4}, {"ID": 5}, {"ID": 4}])");
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("row 3 repeats ID 4 of row 1"), std::string::npos)
        << result.warnings[0];
}

// One source that must be refused, with the schema and format it is compiled under.
struct BadSource {
    const char* schema;
    TableSourceFormat format;
    const char* text;
    const char* message;  // a part of the error
};

TEST(TableCompiler, BadSourcesAreErrorsThatSayWhere) {
    // Several values sit just past a limit: 2147483648 is one more than the largest 32-bit signed
    // integer, and 1e39 is above the float maximum of about 3.4e38. Rows, records and columns are
    // counted from 1, but a list index from 0, so "x" in [1, "x"] is element [1]. CSV records
    // include the three header records, which makes the first data record number 4.
    const BadSource cases[] = {
        {"schemes.Nope", TableSourceFormat::Json, "[]", "no schema \"schemes.Nope\""},
        {"Misc.CameraPlot", TableSourceFormat::Json, "[{}]", "is not a table"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"ID\": 1}, {\"Nmae\": \"x\"}]",
         "test: row 2: no field \"Nmae\" in schemes.Skill.Item"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"ID\": \"1\"}]",
         "field \"ID\": expected an integer, got text"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"ID\": 2147483648}]", "2147483648 is out of range"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"ID\": 1.5}]", "expected a whole number"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"Name\": 3}]", "field \"Name\": expected text"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"Push\": 2}]", "expected a boolean"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"DelayRate\": 1e39}]",
         "out of range for a 32-bit float"},
        {"schemes.Monster", TableSourceFormat::Json, "[{\"AI\": 3}]", "field \"AI\": expected a list"},
        {"schemes.Monster", TableSourceFormat::Json, "[{\"AI\": [1, \"x\"]}]",
         "field \"AI\"[1]: expected an integer"},
        {"schemes.ThreeVsThree", TableSourceFormat::Json, "[{\"Duration\": -1}]", "-1 is out of range"},
        {"schemes.Skill", TableSourceFormat::Json, "[{\"ID\": 1},", "test: "},
        {"schemes.Skill", TableSourceFormat::Json, "[3]", "row 1: expected an object"},
        {"schemes.Skill", TableSourceFormat::Csv, "ID,Nmae\r\nn\r\nint,string\r\n1,x", "column 2 \"Nmae\""},
        {"schemes.Skill", TableSourceFormat::Csv, "ID\r\nn\r\nint\r\nx",
         "record 4: field \"ID\": expected an integer"},
        {"schemes.Skill", TableSourceFormat::Csv, "ID\r\nn\r\nint\r\n\"1", "Invalid CSV format"},
        {"schemes.Monster", TableSourceFormat::Csv, "AI\r\nn\r\nstring\r\n1;;2", "empty list element"},
        {"Misc.SkillKeyFrames", TableSourceFormat::Csv, "animations\r\nn\r\nstring\r\nx",
         "write this table as JSON"},
    };
    for (const BadSource& c : cases) {
        try {
            Compile(c.schema, c.format, c.text);
            // Reached only when Compile did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const TableCompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << "error for " << c.text << " was: " << e.what();
        }
    }
}

TEST(TableCompiler, ManifestWritesEveryTableOrNone) {
    config_test::TempDir dir;
    const auto src = dir.path() / "src";
    std::filesystem::create_directories(src);
    config_test::WriteFile(src / "a.json", R"([{"ID": 1}])");
    config_test::WriteFile(src / "b.csv", "ID,Name\r\nn\r\nint,string\r\n2,x\r\n");
    // The first table joins a JSON and a CSV source under one schema, one row from each, which
    // gives the 2 rows expected below. A table names its input either with "sources" and a list or
    // with "source" and a single file, and paths are taken relative to the manifest.
    config_test::WriteFile(src / "m.json", R"([
        {"name": "skill", "schema": "schemes.Skill", "sources": ["a.json", "b.csv"]},
        {"name": "Tips", "schema": "schemes.Tips", "source": "a.json"}
    ])");
    auto tables = config::CompileTableManifest(src / "m.json", dir.path() / "out");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].result.rows, 2u);
    // The file on disk must hold the same bytes as the returned result, and its name is the
    // table's name with .bytes added.
    EXPECT_EQ(config_test::ReadFile(dir.path() / "out" / "skill.bytes"), tables[0].result.bytes);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "Tips.bytes"));

    // Refused here are names or paths that lead out of the manifest's directory, an empty source
    // list, a name used twice and a source that does not exist.
    const char* bad[] = {
        R"([{"name": "../x", "schema": "schemes.Skill", "sources": ["a.json"]}])",
        R"([{"name": "x", "schema": "schemes.Skill", "sources": ["../a.json"]}])",
        R"([{"name": "x", "schema": "schemes.Skill", "sources": ["/etc/passwd"]}])",
        R"([{"name": "x", "schema": "schemes.Skill", "sources": []}])",
        R"([{"name": "x", "schema": "schemes.Skill", "sources": ["a.json"]},
            {"name": "x", "schema": "schemes.Skill", "sources": ["a.json"]}])",
        R"([{"name": "y", "schema": "schemes.Skill", "sources": ["a.json"]},
            {"name": "z", "schema": "schemes.Skill", "sources": ["missing.json"]}])",
    };
    for (const char* manifest : bad) {
        config_test::WriteFile(src / "bad.json", manifest);
        EXPECT_THROW(config::CompileTableManifest(src / "bad.json", dir.path() / "out2"), TableCompileError)
            << manifest;
    }
    // In the last manifest table y is good and z names a missing file. Had y been written as soon
    // as it was compiled, its file would be here, so output has to wait until the whole manifest
    // has compiled.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out2" / "y.bytes"));
}

// A schema name or a manifest that is wrong is reported in the manifest's words: its file, the
// table, the nearest schema; a manifest that is not JSON, with its line and column.
TEST(TableCompiler, ManifestFaultsNameTheManifestTheTableAndTheNearestSchema) {
    config_test::TempDir dir;
    config_test::WriteFile(dir.path() / "a.json", R"([{"ID": 1}])");
    // The manifest text, and the part of the error it must produce.
    struct Case {
        const char* manifest;
        const char* said;
    } cases[] = {
        {R"([{"name": "monster", "schema": "schemes.Monstr", "source": "a.json"}])",
         R"(tables.json: table 1: table "monster": no schema "schemes.Monstr" (did you mean "schemes.Monster"?))"},
        {R"([{"name": "m", "schema": "schemes.skill", "source": "a.json"}])",
         R"(no schema "schemes.skill" (did you mean "schemes.Skill"?))"},
        {"[\n  {\"name\": \"m\", \"schema\": \"schemes.Skill\", \"source\": \"a.json\"},\n]",
         "tables.json: line 3, column 1: "},
    };
    for (const Case& c : cases) {
        config_test::WriteFile(dir.path() / "tables.json", c.manifest);
        try {
            config::CompileTableManifest(dir.path() / "tables.json", dir.path() / "out");
            ADD_FAILURE() << c.manifest;
        } catch (const TableCompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}

TEST(TableCompiler, DemoTablesCompile) {
    config_test::TempDir dir;
    // The manifest is read from the source tree while the output goes to the temporary directory,
    // so the run leaves the tree as it was.
    const auto manifest = config_test::SourceDir() / "content" / "demo" / "tables" / "tables.json";
    auto tables = config::CompileTableManifest(manifest, dir.path());
    EXPECT_GE(tables.size(), 10u);
    // A warning counts as a failure here, so a repeated ID or a stray cell in the demo tables
    // breaks this test.
    for (const auto& table : tables) EXPECT_TRUE(table.result.warnings.empty()) << table.name;
}

}  // namespace

namespace {

struct TextCell {
    const char* cell;      // as written in the file
    const char* expected;  // the text the table holds
};

TEST(TableCompiler, CsvTextCellsKeepTheirTextExactly) {
    // Many of these would change if a cell were read as a number or boolean on the way: 007 would
    // lose its zeros, 1.50 its last digit, and the 23-digit value does not fit in 64 bits. Only
    // CSV quoting is undone: the outer quotes go and a doubled quote becomes one.
    const TextCell cases[] = {
        {"007", "007"},
        {"true", "true"},
        {"1.50", "1.50"},
        {"12345678901234567890123", "12345678901234567890123"},
        {"-0", "-0"},
        {"1e3", "1e3"},
        {"x", "x"},
        {"\"a,b\"", "a,b"},
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
    };
    for (const TextCell& c : cases) {
        const std::string csv = std::string("ID,Name\r\nn,n\r\nint,string\r\n1,") + c.cell + "\r\n";
        auto result = Compile("schemes.Skill", TableSourceFormat::Csv, csv);
        std::string expected = c.expected;
        std::string escaped;
        // protoc prints a quote inside a string as a backslash and a quote, so the expected text
        // is escaped the same way: say "hi" becomes say \"hi\".
        for (char ch : expected) escaped += ch == '"' ? std::string("\\\"") : std::string(1, ch);
        EXPECT_EQ(Squeeze(RunProtoc("--decode=schemes.Skill", result.bytes)),
                  "items { ID: 1 Name: \"" + escaped + "\" }")
            << c.cell;
    }
}

TEST(TableCompiler, CsvRecordsEndAtCrLfOrLf) {
    for (const char* end : {"\r\n", "\n"}) {
        // The last record has no line end after it and must still count as a row, with either kind
        // of ending.
        const std::string csv =
            std::string("ID,Name") + end + "n,n" + end + "int,string" + end + "1,a" + end + "2,b";
        auto result = Compile("schemes.Skill", TableSourceFormat::Csv, csv);
        EXPECT_EQ(result.rows, 2u) << (end[0] == '\r' ? "CRLF" : "LF");
        EXPECT_EQ(Squeeze(RunProtoc("--decode=schemes.Skill", result.bytes)),
                  "items { ID: 1 Name: \"a\" } items { ID: 2 Name: \"b\" }");
    }
}

TEST(TableCompiler, CsvCellsBeyondTheHeaderAreWarningsNamingFileRecordAndColumn) {
    // The three header records and the row 1,a come first, so the longer row is record 5, and its
    // third cell lies past the two named columns. The row is kept and the extra cell is only
    // reported.
    auto result = Compile("schemes.Skill", TableSourceFormat::Csv,
                          "ID,Name\r\nn,n\r\nint,string\r\n1,a\r\n2,b,stray\r\n");
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("test: record 5: column 3"), std::string::npos) << result.warnings[0];
    EXPECT_NE(result.warnings[0].find("stray"), std::string::npos) << result.warnings[0];
    // Within the header: no warning.
    EXPECT_TRUE(Compile("schemes.Skill", TableSourceFormat::Csv, "ID,Name\r\nn,n\r\nint,string\r\n1,a\r\n")
                    .warnings.empty());
}

TEST(TableCompiler, CsvWithoutTheHeaderRecordsIsRefused) {
    // Each text has fewer than three records, with and without a final line end.
    for (const char* csv : {"", "ID,Name\r\n", "ID,Name\r\nn,n\r\n", "ID,Name\nn,n"}) {
        EXPECT_THROW(Compile("schemes.Skill", TableSourceFormat::Csv, csv), TableCompileError) << csv;
    }
    // The loop above has already shown that this text throws, so only the wording is checked here.
    try {
        Compile("schemes.Skill", TableSourceFormat::Csv, "ID,Name\r\nn,n\r\n");
    } catch (const TableCompileError& e) {
        EXPECT_NE(std::string(e.what()).find("header records are missing"), std::string::npos) << e.what();
    }
    // Exactly the three header records and no rows is a table of 0 rows.
    EXPECT_EQ(Compile("schemes.Skill", TableSourceFormat::Csv, "ID,Name\r\nn,n\r\nint,string\r\n").rows, 0u);
}

TEST(TableCompiler, CsvQuotingErrorsNameTheRecord) {
    // In the first text the quote opened in record 5 is never closed before the text ends. In the
    // second a character follows the closing quote in record 4.
    const std::pair<const char*, const char*> cases[] = {
        {"ID,Name\r\nn,n\r\nint,string\r\n1,a\r\n2,\"open\r\n", "test: record 5: Invalid CSV format"},
        {"ID,Name\r\nn,n\r\nint,string\r\n1,\"a\"b\r\n", "test: record 4: Invalid CSV format"},
    };
    for (const auto& [csv, message] : cases) {
        try {
            Compile("schemes.Skill", TableSourceFormat::Csv, csv);
            ADD_FAILURE() << "accepted: " << csv;
        } catch (const TableCompileError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(TableCompiler, UnknownKeyInAManifestNamesTheFileAndTheNearestKey) {
    config_test::TempDir dir;
    config_test::WriteFile(dir.path() / "a.json", R"([{"ID": 1}])");
    // The misspelt key must be reported itself, together with the key it resembles, and not merely
    // as a table without sources.
    config_test::WriteFile(dir.path() / "tables.json",
                           R"([{"name": "x", "schema": "schemes.Skill", "sorces": ["a.json"]}])");
    try {
        config::CompileTableManifest(dir.path() / "tables.json", dir.path() / "out");
        ADD_FAILURE() << "accepted an unknown key";
    } catch (const TableCompileError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("tables.json"), std::string::npos) << what;
        EXPECT_NE(what.find("\"sorces\""), std::string::npos) << what;
        EXPECT_NE(what.find("\"sources\""), std::string::npos) << what;
    }
}

}  // namespace
