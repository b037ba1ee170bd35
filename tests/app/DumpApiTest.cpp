// vorclient --dump-api: the reference covers every class the running client registers, its stubs
// load in a plain Lua state, and the committed docs/script-api.md is the one this build writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <lua.hpp>
#include <sstream>
#include <vector>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "src/script/bind/ApiNotes.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"
#include "tests/app/ScriptRun.hpp"

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// The bound classes the running client shows its scripts, found by walking the globals: a
/// class table's text form is its own name.
std::vector<std::string> ClassesOfARunningClient(test::TempDir& dir) {
    EXPECT_EQ(test::RunMain(dir, R"(
        local names = {}
        local function scan(t, prefix, depth)
            for k, v in pairs(t) do
                if type(k) == "string" and type(v) == "table" and getmetatable(v) ~= nil
                    and tostring(v) == prefix .. k then
                    names[#names + 1] = prefix .. k
                    if depth < 2 then scan(v, prefix .. k .. ".", depth + 1) end
                end
            end
        end
        scan(_G, "", 0)
        table.sort(names)
        Prefs.SetString("classes", table.concat(names, "\n"))
    )",
                            2),
              0);
    std::vector<std::string> names;
    if (!eng::Prefs::Open(dir / "data/prefs.sqlite")) return names;
    std::istringstream list(eng::Prefs::GetString("classes"));
    eng::Prefs::Close();
    for (std::string line; std::getline(list, line);) names.push_back(line);
    return names;
}

TEST(DumpApiTest, TheReferenceCoversEveryClassAndItsStubsLoad) {
    test::LogCapture logs;
    test::TempDir dir;
    const std::filesystem::path api = dir / "api";
    app::ClientOptions o;
    o.dumpApi = api.string();
    ASSERT_EQ(app::RunClient(o), 0);
    const std::string markdown = ReadAll(api / "script-api.md");
    ASSERT_FALSE(markdown.empty());

    const std::vector<std::string> classes = ClassesOfARunningClient(dir);
    ASSERT_GT(classes.size(), 50u);
    for (const char* known :
         {"GameObject", "Premier", "HotResManager", "Network", "Network.DConnectResult", "UILabel"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), known), classes.end()) << known;
    for (const std::string& name : classes) {
        EXPECT_NE(markdown.find("\n## " + name + "\n"), std::string::npos)
            << name << " is missing from the reference";
        const std::string stub = ReadAll(api / "lua" / (name + ".lua"));
        EXPECT_NE(stub.find("---@class " + name), std::string::npos) << name << " has no stub";
    }

    // Every stub loads and runs in a plain Lua state (globals first, then classes by name, so a
    // nested class finds its owner).
    std::vector<std::filesystem::path> stubs;
    for (const auto& entry : std::filesystem::directory_iterator(api / "lua")) stubs.push_back(entry.path());
    std::sort(stubs.begin(), stubs.end());
    ASSERT_GT(stubs.size(), classes.size());
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (const auto& stub : stubs) {
        const int status = luaL_dofile(L, stub.string().c_str());
        EXPECT_EQ(status, 0) << stub << ": " << (status ? lua_tostring(L, -1) : "");
        lua_settop(L, 0);
    }
    lua_close(L);
}

TEST(DumpApiTest, CommittedReferenceIsUpToDate) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "VOR_SOURCE_DIR is not set";
    test::LogCapture logs;
    test::TempDir dir;
    app::ClientOptions o;
    o.dumpApi = (dir / "api").string();
    ASSERT_EQ(app::RunClient(o), 0);
    const std::string written = ReadAll(dir / "api/script-api.md");
    const std::string committed = ReadAll(std::filesystem::path(source) / "docs/script-api.md");
    EXPECT_TRUE(written == committed) << "docs/script-api.md is stale; regenerate it with:\n"
                                         "  build/dev/app/vorclient --dump-api build/dev/api && cp "
                                         "build/dev/api/script-api.md docs/script-api.md";
    EXPECT_TRUE(ReadAll(dir / "api/components.md") ==
                ReadAll(std::filesystem::path(source) / "docs/components.md"))
        << "docs/components.md is stale; regenerate it with:\n"
           "  build/dev/app/vorclient --dump-api build/dev/api && cp build/dev/api/components.md "
           "docs/components.md";
}

// Every registered class and member has words and parameter names, and no note speaks of a member
// that is not there: the dump tells of each gap on its error stream.
TEST(DumpApiTest, EveryMemberHasANoteAndEveryNoteAMember) {
    test::LogCapture logs;
    test::TempDir dir;
    app::ClientOptions o;
    o.dumpApi = (dir / "api").string();
    std::ostringstream errors;
    std::streambuf* old = std::cerr.rdbuf(errors.rdbuf());
    const int code = app::RunClient(o);
    std::cerr.rdbuf(old);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(errors.str().find("--dump-api:"), std::string::npos) << errors.str();

    // The reference reads as a reference: words beside members, names beside types.
    const std::string markdown = ReadAll(dir / "api/script-api.md");
    for (const char* expected :
         {"`obj:SetNavDestination(dst: Vector3, showEffect: boolean) -> boolean`",
          "`Vector3.New(x: number, y: number, z: number) -> Vector3`",
          "`pb.decode(type: string, bytes: string) -> table`",
          "`coroutine.wait(seconds: number, co: thread) -> any`", "`schemes.Skill`", "(GameObject\\|nil)[]"})
        EXPECT_NE(markdown.find(expected), std::string::npos) << expected;
    EXPECT_EQ(markdown.find("arg1"), std::string::npos);
    const std::string stub = ReadAll(dir / "api/lua/NavigationComp.lua");
    EXPECT_NE(stub.find("---@param dst Vector3"), std::string::npos) << stub;
}

// A template's fields as the reference gives them: the shape a file writes and the default a
// missing field keeps (the follow camera orbits at 16, a shake starts 0.1 wide and applies).
TEST(DumpApiTest, TheFieldReferenceGivesEachFieldItsShapeAndDefault) {
    test::LogCapture logs;
    test::TempDir dir;
    app::ClientOptions o;
    o.dumpApi = (dir / "api").string();
    ASSERT_EQ(app::RunClient(o), 0);
    const std::string fields = ReadAll(dir / "api/components.md");
    for (const char* row :
         {"| `distance_temp_` | number | `16.0` |", "| `range_` | number | `0.1` |",
          "| `pauseShake` | boolean | `true` |", "| `camera_inner_right_top_` | [x, y, z] |"})
        EXPECT_NE(fields.find(row), std::string::npos) << row;
    for (const char* type :
         {"\n## MeshRenderer\n", "\n## NavMeshAgent\n", "\n## UILabel\n", "\n## LuaMonoBehavior\n"})
        EXPECT_NE(fields.find(type), std::string::npos) << type;
}

// The classes written in Lua have no registration to check their notes against: the running
// client must have every member the notes describe.
TEST(DumpApiTest, NotesOfScriptSideClassesNameWhatScriptsHave) {
    std::string checks = "local missing = {}\n";
    for (const auto& [name, note] : script::bind::BuiltInApiNotes().classes) {
        if (!note.scriptSide) continue;
        for (const script::bind::MemberNote& m : note.members) {
            const std::string where = m.instance && !m.isFunction ? name + ".New()[\"" + m.name + "\"]"
                                                                  : name + "[\"" + m.name + "\"]";
            const std::string test = m.isFunction ? "type(" + where + ") == \"function\"" : where + " ~= nil";
            checks +=
                "if not (" + test + ") then missing[#missing + 1] = \"" + name + "." + m.name + "\" end\n";
        }
    }
    checks += "Prefs.SetString(\"missing\", table.concat(missing, \" \"))\n";
    test::LogCapture logs;
    test::TempDir dir;
    ASSERT_EQ(test::RunMain(dir, checks, 2), 0);
    ASSERT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite"));
    EXPECT_EQ(eng::Prefs::GetString("missing"), "");
    eng::Prefs::Close();
}

}  // namespace
