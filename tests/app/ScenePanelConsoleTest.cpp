// The scene panel's Lua console as the client connects it: each line answered as the Lua prompt
// answers it, in the client's own script state.
#include <gtest/gtest.h>

#include "app/Composition.hpp"
#include "app/ScenePanelHooks.hpp"
#include "engine/core/Engine.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/gl/ScenePanel.hpp"
#include "src/script/LuaManager.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

class ScenePanelConsole : public ::testing::Test {
  protected:
    test::TempDir dir{"vorconsole"};
    test::LogCapture quiet;

    void SetUp() override {
        eng::Engine::Reset();
        app::ClientOptions o;
        o.dataDir = (dir / "data").string();
        std::filesystem::create_directories(o.dataDir);
        eng::Application::dataDir = o.dataDir;
        ASSERT_TRUE(app::StartServices(o));
        LuaManager::Instance().Create();
        app::ConnectScenePanel();
        LuaManager::Instance().DoString("GameObject.New('Hero')", "setup");
    }
    void TearDown() override {
        eng::gl::ScenePanel::Hooks() = {};
        eng::Engine::Reset();
        app::StopServices();
    }
    static std::string Console(const std::string& line) { return eng::gl::ScenePanel::Hooks().runLua(line); }
    // What the scripts' own tostring makes of an expression: the prompt shows exactly that.
    static std::string ToString(const std::string& expression) {
        return LuaManager::Instance()
            .DoString("return tostring(" + expression + ")", "expected")
            .at(0)
            .ToString();
    }
};

TEST_F(ScenePanelConsole, AnswersAsTheLuaPromptDoes) {
    const std::string vector = ToString("Vector3.New(1, 2, 3)");
    const std::string hero = ToString("GameObject.Find('Hero')");
    ASSERT_EQ(vector, "(1.00, 2.00, 3.00)");
    ASSERT_NE(hero.find("Hero"), std::string::npos) << hero;
    const struct {
        const char* line;
        std::string answer;
    } rows[] = {
        {"Vector3.New(1,2,3)", vector},
        {"GameObject.Find(\"Hero\")", hero},
        {"print(1+1)", "2"},
        {"1, 'two', nil", "1\ttwo\tnil"},
        {"x = 5", ""},  // a statement that prints nothing answers nothing
        {"x", "5"},
        {"print('a', 2); return 3", "a\t2\n3"},
        {"print('one') print('two')", "one\ntwo"},
        {"nil", "nil"},
        {"-- a comment", ""},
        {"(1 + 2) * 2", "6"},
    };
    for (const auto& row : rows) EXPECT_EQ(Console(row.line), row.answer) << row.line;
    // Errors answer with Lua's message, and the scripts' print is theirs again afterwards.
    EXPECT_EQ(Console("error('bad')").rfind("console:1: bad", 0), 0u) << Console("error('bad')");
    EXPECT_EQ(Console("1 +").rfind("console:1:", 0), 0u) << Console("1 +");
    testing::internal::CaptureStdout();
    LuaManager::Instance().DoString("print('scripts print to standard output')", "after");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scripts print to standard output\n");
    // A line that sets print keeps what it set.
    Console("function print() end");
    EXPECT_EQ(Console("print == nil"), "false");
    EXPECT_EQ(LuaManager::Instance().DoString("return debug.getinfo(print).what", "after").at(0).ToString(),
              "Lua");
}

}  // namespace
