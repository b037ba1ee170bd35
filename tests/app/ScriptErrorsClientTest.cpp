// Script errors as the composed client reports them: each logged once, at the exception level,
// with what raised it; shown over the game in its pictures until a key or a tap; --strict still
// ends the run with exit code 3.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ClientRun.hpp"
#include "app/ScriptErrorScreen.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/device/ErrorOverlay.hpp"
#include "src/script/ScriptError.hpp"
#include "support/TestWorld.hpp"

namespace {

namespace fs = std::filesystem;

// Errors from the per-frame function (through a method and a local), a coroutine, and a
// behaviour's event, each on its own frame.
constexpr const char* kMain = R"(local Hero = {}
function Hero:Attack(n)
  local t = nil
  return t.x + n
end
local function helper() Hero:Attack(1) end
function Main_Update()
  if Time.frameCount == 3 then helper() end
  if Time.frameCount == 4 then
    coroutine.start(function() coroutine.step(1); error("the routine broke") end)
  end
end
)";
constexpr const char* kSceneManager = R"(local S = {}
function S.Update()
  if Time.frameCount == 7 then error("the behaviour broke") end
end
return S
)";

eng::Texture2D::Decoded ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string bytes = s.str();
    eng::Texture2D::Decoded image;
    eng::Texture2D::Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, image);
    return image;
}

// The overlay's band is red across the top of the picture; the game's own pictures are not.
bool RedBandAtTop(const eng::Texture2D::Decoded& image) {
    int red = 0;
    const int y = image.height / 10;  // rows from the top in the file
    for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
        red += p[0] > 120 && p[1] < 60 && p[2] < 60;
    }
    return red > image.width / 2;
}

TEST(ScriptErrorsClient, EveryScriptErrorIsOneExceptionEntryNamingWhatRaisedIt) {
    test::LogCapture logs;
    test::ClientRun run(kMain);
    run.dir.Write("lua/SceneManager.lua", kSceneManager);
    ASSERT_EQ(run.Go(), 0);
    const struct {
        const char* context;
        const char* error;
    } rows[] = {
        {"per-frame call of Main_Update: ", "Main.lua:4: attempt to index local 't' (a nil value)"},
        {"coroutine running function <", "Main.lua:10: the routine broke"},
        {"behaviour SceneManager on '", "SceneManager.lua:3: the behaviour broke"},
    };
    for (const auto& row : rows) {
        int entries = 0;
        for (const test::LogEntry& e : logs.Entries()) {
            if (e.message.find(row.error) == std::string::npos) continue;
            ++entries;
            EXPECT_EQ(e.type, eng::LogType::Exception) << e.message;
            EXPECT_EQ(e.message.rfind(row.context, 0), 0u) << e.message;
            EXPECT_NE(e.message.find("\nstack traceback:\n"), std::string::npos) << e.message;
        }
        EXPECT_EQ(entries, 1) << row.error;
    }
    EXPECT_TRUE(logs.Contains(eng::LogType::Exception, "', event Update: "));
    EXPECT_TRUE(logs.Contains(eng::LogType::Exception, "Main.lua:8: in function 'Main_Update'"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Exception, "Main.lua:4: in method 'Attack'"));
}

TEST(ScriptErrorsClient, TheErrorShowsOverTheGameUntilATapOrAKey) {
    struct Row {
        const char* what;
        std::string input;  // scripted input after the error of frame 3 (0.1 s)
        bool shown;
    } rows[] = {
        {"nothing pressed", "", true},
        {"a tap", R"([{"time": 0.2, "type": "touch", "phase": "tap", "position": [30, 30]}])", false},
        {"a key", R"([{"time": 0.2, "type": "key", "key": "Space", "action": "press"}])", false},
    };
    for (const Row& row : rows) {
        test::LogCapture logs;
        test::ClientRun run(kMain);
        run.dir.Write("lua/SceneManager.lua", "return {}");
        run.options.screenWidth = 320;
        run.options.screenHeight = 240;
        run.options.snapshotFile = (run.dir / "shot.png").string();
        if (!row.input.empty()) run.options.inputFile = run.dir.Write("input.json", row.input).string();
        ASSERT_EQ(run.Go(), 0) << row.what;
        EXPECT_EQ(RedBandAtTop(ReadPng(run.dir / "shot.png")), row.shown) << row.what;
        EXPECT_EQ(logs.Contains("error overlay dismissed"), !row.shown) << row.what;
        if (!row.shown) continue;
        // The last error is the one shown: the coroutine's, after the first went unread.
        const auto shown = eng::ErrorOverlay::Current();
        ASSERT_TRUE(shown) << row.what;
        EXPECT_EQ(shown->count, 2);
        EXPECT_EQ(shown->file, (run.dir / "lua/Main.lua").string() + ":10");
        EXPECT_EQ(shown->message, (run.dir / "lua/Main.lua").string() + ":10: the routine broke");
        EXPECT_EQ(shown->title.rfind("coroutine running function <", 0), 0u) << shown->title;
    }
}

TEST(ScriptErrorsClient, StrictStillEndsTheRunWithThreeAndThePictureShowsWhy) {
    test::ClientRun run(kMain);
    run.dir.Write("lua/SceneManager.lua", "return {}");
    run.options.strict = true;
    run.options.screenWidth = 320;
    run.options.screenHeight = 240;
    run.options.snapshotFile = (run.dir / "shot.png").string();
    EXPECT_EQ(run.Go(), 3);
    EXPECT_TRUE(RedBandAtTop(ReadPng(run.dir / "shot.png")));
}

// What the overlay shows of an error: the file and line come from the message, or from the
// first script level when the message has no position.
TEST(ScriptErrorsClient, TheOverlayNamesTheFileAndLineAndEveryLevel) {
    const struct {
        script::ScriptError error;
        const char* file;
        std::vector<std::string> traceback;
    } rows[] = {
        {script::ScriptError(
             "bundle lua:Main.lua:5: boom",
             "bundle lua:Main.lua:5: boom\nstack traceback:\n\t[C]: in function 'error'\n\tbundle "
             "lua:Main.lua:5: in function 'Main_Update'"),
         "bundle lua:Main.lua:5",
         {"[C]: in function 'error'", "bundle lua:Main.lua:5: in function 'Main_Update'"}},
        {script::ScriptError(
             "a table as the error",
             "a table as the error\nstack traceback:\n\t[C]: in function 'error'\n\tUI.lua:12: in "
             "method 'Open'\n\tUI.lua:30: in function 'UI.Show'"),
         "UI.lua:12",
         {"[C]: in function 'error'", "UI.lua:12: in method 'Open'", "UI.lua:30: in function 'UI.Show'"}},
        {script::ScriptError("Main.lua:3: '=' expected near 'x'", "Main.lua:3: '=' expected near 'x'"),
         "Main.lua:3",
         {}},
    };
    for (const auto& row : rows) {
        const auto shown = app::DescribeScriptError(row.error);
        EXPECT_EQ(shown.file, row.file) << row.error.Message();
        EXPECT_EQ(shown.message, row.error.Message());
        EXPECT_EQ(shown.traceback, row.traceback) << row.error.Message();
    }
}

}  // namespace
