/*
 * Checks how a component runs the functions of a Lua table as the life events of a game object. A
 * test writes scripts under Resources/Lua, adds the component and lets it load one by bare file
 * name; loading runs Awake at once, while Start and Update wait for world.Step. Scripts note their
 * calls in Lua globals, which the test reads with Eval to compare both the calls and their order.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

class LuaMonoBehaviorTest : public ScriptTest {
  protected:
    // The script must be written before this is called, because RunLuaFile loads it and runs its
    // Awake before returning.
    LuaMonoBehavior* AddBehaviour(const char* file) {
        go = eng::GameObject::Create("Screen");
        auto* b = go->AddComponent<LuaMonoBehavior>();
        b->RunLuaFile(file);
        return b;
    }
    eng::GameObject* go = nullptr;
};

// A screen script that records every call it gets.
constexpr const char* kPanel = R"(
calls = calls or {}
local Panel = {}
function Panel:Awake() calls[#calls + 1] = "Awake:" .. tostring(self == Panel) .. ":" .. self.gameObject.name end
function Panel.Start() calls[#calls + 1] = "Start" end
function Panel.Update(text) calls[#calls + 1] = "Update:" .. tostring(text) end
function Panel.OnDisable() calls[#calls + 1] = "OnDisable" end
function Panel.OnDestroy() calls[#calls + 1] = "OnDestroy" end
function Panel:OnButton(button) calls[#calls + 1] = "OnButton:" .. button.name end
function Panel:OnToggleA() calls[#calls + 1] = "ToggleA" end
function Panel:OnToggleB() calls[#calls + 1] = "ToggleB" end
function Panel:Late() calls[#calls + 1] = "Late" end
function Panel:Sum(a, b) return a + b, "extra" end
return Panel
)";

TEST_F(LuaMonoBehaviorTest, LoadCallsAwakeAsMethodAndRegistersEvents) {
    dir.Write("Resources/Lua/Panel.lua", kPanel);
    LuaMonoBehavior* b = AddBehaviour("Panel");
    EXPECT_EQ(Eval("calls[1]").ToString(), "Awake:true:Screen");
    EXPECT_TRUE(b->HasRegistration("Update"));
    EXPECT_FALSE(b->HasRegistration("OnClick"));
    world.Step();
    EXPECT_EQ(Eval("calls[2]").ToString(), "Start");
    // One step ran both Start and Update, in that order. No text was registered for Update, so it
    // gets nil.
    EXPECT_EQ(Eval("calls[3]").ToString(), "Update:nil");
    // Sum is declared with a colon, so it gets the table as self and 2 and 3 as a and b. The
    // results are 5 and "extra", and both come back.
    std::vector<script::LuaValue> r = b->CallLuaFunction("Sum", std::vector<script::LuaValue>{2, 3});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].ToInt(), 5);
    EXPECT_TRUE(b->CallLuaFunction("NotThere").empty());
}

TEST_F(LuaMonoBehaviorTest, ScriptThatReturnsNoTableFailsWithoutAwake) {
    dir.Write("Resources/Lua/Number.lua", "awoken = false; return 42");
    LogCapture logs;
    LuaMonoBehavior* b = AddBehaviour("Number");
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "Lua脚本没有返回Table对象：Number"));
    EXPECT_FALSE(b->Table());
    // Without a table there is nothing to look functions up in: Register returns false and
    // CallLuaFunction an empty list, and both log the script and function name.
    EXPECT_FALSE(b->Register("Update"));
    EXPECT_TRUE(logs.Contains("Lua脚本：Number 执行函数 Update 失败"));
    EXPECT_TRUE(b->CallLuaFunction("Awake").empty());
    EXPECT_TRUE(logs.Contains("Lua脚本：Number 执行函数 Awake 失败"));
}

// An error in any life event is logged with the script's place and the Lua traceback, and the
// other events still run.
TEST_F(LuaMonoBehaviorTest, ErrorsInLifeEventsAreLoggedWithTheirTraceback) {
    dir.Write("Resources/Lua/AwakeFails.lua",
              "local A = {}\nfunction A.Awake() error('awake failed') end\nreturn A\n");
    dir.Write("Resources/Lua/Failing.lua", R"(local Failing = {}
function Failing.Awake() end
function Failing.Start() error("start failed") end
function Failing.Update() error("update failed") end
return Failing
)");
    LogCapture logs;
    // Awake runs inside RunLuaFile: its error reaches the caller, which logs what() as it is.
    try {
        AddBehaviour("AwakeFails");
        ADD_FAILURE() << "Awake raised nothing";
    } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("Lua/AwakeFails.lua:2: awake failed\nstack traceback:"),
                  std::string::npos)
            << e.what();
    }
    AddBehaviour("Failing");
    // The first step fails in Start and then in Update, the second in Update again: an error does
    // not unregister the event.
    world.Step(2);
    for (const char* where : {"Lua/Failing.lua:3: start failed", "Lua/Failing.lua:4: update failed"})
        EXPECT_TRUE(logs.Contains(where)) << where;
    // AwakeFails adds nothing to this count, since its error was thrown to the test and not
    // logged.
    int withTraceback = 0;
    for (const auto& e : logs.Entries())
        if (e.message.find("failed") != std::string::npos &&
            e.message.find("stack traceback:") != std::string::npos)
            ++withTraceback;
    EXPECT_EQ(withTraceback, 3);  // start, and the update of each frame
    EXPECT_EQ(logs.Count("update failed"), 2);
}

TEST_F(LuaMonoBehaviorTest, RegisterFuncTextSurvivesReloadAndUnRegisterStopsUpdates) {
    dir.Write("Resources/Lua/Panel.lua", kPanel);
    LuaMonoBehavior* b = AddBehaviour("Panel");
    world.Step();
    Run("calls = {}");
    Run("function Custom(text) calls[#calls + 1] = 'Custom:' .. text end");
    ASSERT_TRUE(b->RegisterFunc(Lua().GetFunction("Custom"), "Update", std::string("hello")));
    EXPECT_FALSE(b->RegisterFunc(script::LuaFunction(), "Update", std::nullopt));
    world.Step();
    EXPECT_EQ(Eval("calls[#calls]").ToString(), "Custom:hello");
    // A reload replaces the function with the table's own, but keeps the text.
    b->ReExecuteLuaFile();
    world.Step();
    // The script begins with "calls = calls or {}", so the reload keeps the older entries and the
    // newest has to be read from the end.
    EXPECT_EQ(Eval("calls[#calls]").ToString(), "Update:hello");
    b->UnRegister("Update");
    Run("calls = {}");
    world.Step(2);
    EXPECT_EQ(Eval("#calls").ToInt(), 0);
    // The text outlives UnRegister as well: Register takes Update from the table again, and the
    // next call still gets "hello".
    EXPECT_TRUE(b->Register("Update"));
    world.Step();
    EXPECT_EQ(Eval("calls[1]").ToString(), "Update:hello");
}

TEST_F(LuaMonoBehaviorTest, ClickReplacesTogglesAccumulate) {
    dir.Write("Resources/Lua/Panel.lua", kPanel);
    LuaMonoBehavior* b = AddBehaviour("Panel");
    eng::GameObject* button = eng::GameObject::Create("OkButton");
    eng::GameObject* toggle = eng::GameObject::Create("Toggle");
    Run("calls = {}");
    b->AddClick(button, "Late");
    // This takes the place of Late for the same button, so only OnButton runs on the click.
    b->AddClick(button, "OnButton");
    b->AddToggleChange(toggle, "OnToggleA");
    b->AddToggleChange(toggle, "OnToggleB");
    b->AddToggleChange(nullptr, "OnToggleA");
    EXPECT_TRUE(b->HandleClick(button));
    EXPECT_TRUE(b->HandleToggleChange(toggle));
    EXPECT_FALSE(b->HandleClick(toggle));
    EXPECT_EQ(Eval("table.concat(calls, ',')").ToString(), "OnButton:OkButton,ToggleA,ToggleB");
}

TEST_F(LuaMonoBehaviorTest, DestroyRunsDisableThenDestroyAndClears) {
    dir.Write("Resources/Lua/Panel.lua", kPanel);
    LuaMonoBehavior* b = AddBehaviour("Panel");
    Run("calls = {}");
    b->Destroy();
    EXPECT_EQ(Eval("table.concat(calls, ',')").ToString(), "OnDisable,OnDestroy");
    EXPECT_FALSE(b->HasRegistration("Update"));
    world.Step();
    // The count staying at 2 shows that the step neither updates the script nor runs its destroy
    // events a second time.
    EXPECT_EQ(Eval("#calls").ToInt(), 2);
}

TEST_F(LuaMonoBehaviorTest, ScriptsDriveTheBehaviourThroughItsBindings) {
    dir.Write("Resources/Lua/Panel.lua", kPanel);
    Run(R"(
        local go = GameObject.New("FromScript")
        b = LuaMonoBehavior.AddComponent(go, "LuaMonoBehavior")
        b:RunLuaFile("Panel")
        sum = b:CallLuaFunction("Sum", 4, 5)
        b:_Register("Late")
        b:RegisterFunc(function(t) lateText = t end, "OnClick", "clicked")
        file = b.LuaFile_
        b:AddWaitForEndOfFrame("Late")
    )");
    EXPECT_EQ(Eval("sum").ToInt(), 9);
    EXPECT_EQ(Eval("file").ToString(), "Panel");
    eng::GameObject* go2 = eng::GameObject::Find("FromScript");
    ASSERT_NE(go2, nullptr);
    auto* b = go2->GetComponent<LuaMonoBehavior>();
    ASSERT_NE(b, nullptr);
    b->OnClick();
    EXPECT_EQ(Eval("lateText").ToString(), "clicked");
    Run("calls = {}");
    world.Step();
    // Late comes after the Update of the same step because it was queued for the end of the frame.
    EXPECT_EQ(Eval("calls[#calls]").ToString(), "Late");
    std::string e = ErrorOf("b:RunLuaFile()");
    EXPECT_NE(e.find("'LuaMonoBehavior.RunLuaFile'"), std::string::npos) << e;
    EXPECT_EQ(Eval("b.LuaFile_").ToString(), "Panel");
}

TEST_F(LuaMonoBehaviorTest, ExVariantWithoutUpdateCostsNoCall) {
    dir.Write("Resources/Lua/Still.lua", R"(
        exCalls = {}
        local T = {}
        function T.Awake(self, go) exCalls[#exCalls + 1] = "Awake:" .. go.name end
        function T.Start(self, go) exCalls[#exCalls + 1] = "Start" end
        return T
    )");
    eng::GameObject* obj = eng::GameObject::Create("Still");
    auto* ex = obj->AddComponent<LuaMonoBehaviorEx>();
    EXPECT_FALSE(ex->lua_table_);  // no file name yet: logged, nothing runs
    ex->lua_file_name_ = "Still";
    // Scene data sets the name before the object wakes: do it the same way.
    eng::GameObject* obj2 = eng::GameObject::Create("Still2");
    // On an inactive object AddComponent does not wake the component, so the name is in place when
    // SetActive(true) runs Awake. Setting the name on the already awake ex loads nothing, which is
    // why "Awake:Still" is missing below.
    obj2->SetActive(false);
    auto* ex2 = obj2->AddComponent<LuaMonoBehaviorEx>();
    ex2->lua_file_name_ = "Still";
    obj2->SetActive(true);
    world.Step(3);
    EXPECT_EQ(Eval("table.concat(exCalls, ',')").ToString(), "Awake:Still2,Start");
    EXPECT_FALSE(ex2->lua_update_function_);
}

TEST_F(LuaMonoBehaviorTest, RefreshRerunsItsFile) {
    dir.Write("Resources/Lua/Refresh.lua", "refreshed = (refreshed or 0) + 1");
    eng::GameObject* obj = eng::GameObject::Create("r");
    auto* r = obj->AddComponent<LuaRefresh>();
    // No name is passed, so the component finds Refresh.lua by itself. Each call must run the file
    // afresh: the global goes from nil to 1 to 2, where a cached load would stop at 1.
    r->RefreshLuaFile();
    r->RefreshLuaFile();
    EXPECT_EQ(Eval("refreshed").ToInt(), 2);
}

}  // namespace
}  // namespace test
