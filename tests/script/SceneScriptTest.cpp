// Scripts driving the engine: scene objects, components by name, transforms with Vector3 values,
// weak handles, and coroutines resumed by the loop driver on the manual clock.
#include <gtest/gtest.h>

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/script/LuaLooper.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "tests/script/ScriptFixture.hpp"

namespace test {
namespace {

// Adds nothing to the fixture; the class gives these tests a suite name of their own.
class SceneScriptTest : public ScriptTest {};

// Builds a scene from Lua and then checks it from both sides, in C++ on the engine's objects and
// in Lua on its handles. What later Eval calls need is global in the script; child is local and is
// found again by name. The UID has 18 digits, more than a double holds exactly, so it is a string.
TEST_F(SceneScriptTest, ScriptBuildsObjectsAddsComponentsAndMovesTransforms) {
    Run(R"(
        hero = GameObject.New("Hero")
        hero.tag = "Hero"
        local child = GameObject.New("Weapon")
        child.transform:SetParent(hero.transform)
        hero.transform.position = Vector3.New(1, 2, 3)
        child.transform.localPosition = Vector3(0, 1, 0)
        data = hero:AddComponent("LuaDataComp")
        data.UID = "123456789012345678"
        data.InterruptAttack = true
    )");
    eng::GameObject* hero = eng::GameObject::Find("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetTag(), "Hero");
    EXPECT_EQ(hero->transform()->GetPosition(), eng::Vector3(1, 2, 3));
    auto* data = hero->GetComponent<LuaDataComp>();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->UID, "123456789012345678");
    EXPECT_TRUE(data->InterruptAttack);
    // The hero stands at (1, 2, 3) and the child is offset by (0, 1, 0) without any rotation, so
    // its world position is (1, 3, 3).
    EXPECT_EQ(Eval("hero.transform:Find('Weapon').position == Vector3(1, 3, 3)").ToBool(), true);
    EXPECT_EQ(Eval("hero.transform.childCount").ToInt(), 1);
    // Looking a component up again must give something equal to the first handle, or scripts could
    // not compare objects.
    EXPECT_EQ(Eval("hero:GetComponent('LuaDataComp') == data").ToBool(), true);
    EXPECT_EQ(Eval("GameObject.FindWithTag('Hero') == hero").ToBool(), true);
    EXPECT_EQ(Eval("data.gameObject.name").ToString(), "Hero");
    Run("data.horse = GameObject.New('Horse')");
    // Fatal on failure, because the next line goes through the handle.
    ASSERT_TRUE(data->horse);
    EXPECT_EQ(data->horse->GetName(), "Horse");
    // Rotation round trip through Quaternion values.
    Run("hero.transform.rotation = Quaternion.Euler(0, 90, 0)");
    EXPECT_NEAR(hero->transform()->GetEulerAngles().y, 90.f, 1e-3);
    EXPECT_NEAR(Eval("hero.transform.eulerAngles.y").ToNumber(), 90.0, 1e-3);
    // A quarter turn about y takes forward, (0, 0, 1), to (1, 0, 0), so x close to 1 shows both
    // the angle and its direction. The angles above get a wider tolerance than this product.
    EXPECT_NEAR(Eval("(hero.transform.rotation * Vector3.forward).x").ToNumber(), 1.0, 1e-5);
    EXPECT_NEAR(Eval("hero.transform.forward.x").ToNumber(), 1.0, 1e-5);
}

// The world is stepped between Destroy and the checks, so nothing is said here about handles
// within the same frame. Destroying the object also makes the separately held transform null.
TEST_F(SceneScriptTest, DestroyedObjectsAreNullAndRefuseUse) {
    Run("go = GameObject.New('Doomed'); t = go.transform");
    EXPECT_FALSE(Eval("IsNull(go)").ToBool());
    Run("GameObject.Destroy(go)");
    world.Step();
    EXPECT_TRUE(Eval("IsNull(go)").ToBool());
    EXPECT_TRUE(Eval("IsNull(t)").ToBool());
    EXPECT_EQ(Eval("tostring(go)").ToString(), "null");
    std::string e = ErrorOf("go:SetActive(false)");
    EXPECT_NE(e.find("the GameObject was destroyed"), std::string::npos) << e;
    EXPECT_NE(ErrorOf("local p = t.position").find("destroyed"), std::string::npos);
    // Unlike other uses of a dead handle, destroying it again is allowed, so scripts need no check
    // before clean-up.
    EXPECT_NO_THROW(Run("GameObject.Destroy(go)"));
}

TEST_F(SceneScriptTest, UnknownComponentNameGivesNil) {
    // Has to exist before the call, as it must be listening when the message is logged.
    LogCapture logs;
    EXPECT_TRUE(Eval("GameObject.New('x'):AddComponent('NoSuchComponent')").IsNil());
    EXPECT_TRUE(logs.Contains("NoSuchComponent"));
}

// A routine runs at once up to its first wait, so the first mark is there before any frame. One
// step of the world is half a second, which puts the end of the wait exactly on the fourth step.
TEST_F(SceneScriptTest, CoroutineWaitsTwoSecondsOfGameTime) {
    Run(R"(
        marks = {}
        local host = GameObject.New("host")
        host:AddComponent("LuaLooper")
        co = coroutine.start(function(label)
            marks[#marks + 1] = label
            coroutine.wait(2)
            marks[#marks + 1] = Time.time
            coroutine.step(2)
            marks[#marks + 1] = Time.frameCount
        end, "started")
    )");
    EXPECT_EQ(Eval("#marks").ToInt(), 1);
    world.Step(3);  // 1.5 s
    EXPECT_EQ(Eval("#marks").ToInt(), 1);
    world.Step(1);  // 2.0 s
    ASSERT_EQ(Eval("#marks").ToInt(), 2);
    EXPECT_DOUBLE_EQ(Eval("marks[2]").ToNumber(), 2.0);
    // The routine resumed in the frame just run and called step(2) there, so this is the frame
    // that its wait counts from. One more step must leave it asleep, and the one after that wakes
    // it.
    const int frame = eng::Time::frameCount;
    world.Step(1);
    EXPECT_EQ(Eval("#marks").ToInt(), 2);
    world.Step(1);
    ASSERT_EQ(Eval("#marks").ToInt(), 3);
    EXPECT_EQ(Eval("marks[3]").ToInt(), frame + 2);
    // Finished routines must leave the waiting list, or it would grow for as long as the game
    // runs.
    EXPECT_EQ(script::LuaLoop::WaitingCoroutines(), 0);
}

// A wait counts from the moment it starts: before the loop driver's tick of a frame (a
// behaviour updated first, or a script run before the driver exists), after it, or inside a
// resumed coroutine.
TEST_F(SceneScriptTest, WaitsAreExactWhereverTheyStart) {
    // The file can name probe before it exists, because Lua looks the global up when Update runs.
    // The flag makes it probe once, in its first update.
    dir.Write("Resources/Lua/Early.lua", R"(
        local Early = {}
        function Early.Update() if not early_done then early_done = true; probe("before tick") end end
        return Early
    )");
    // Starts four routines at the place named by the tag and records how long each really waited,
    // measured from the frame and time of the call. Times are multiples of 0.5, which doubles hold
    // exactly, so the results can be compared without a tolerance.
    Run(R"(
        took = {}
        function probe(tag)
            local f0, t0 = Time.frameCount, Time.time
            coroutine.start(function() coroutine.step(1); took[tag .. " step 1"] = Time.frameCount - f0 end)
            coroutine.start(function() coroutine.step(3); took[tag .. " step 3"] = Time.frameCount - f0 end)
            coroutine.start(function() coroutine.wait(1); took[tag .. " wait 1"] = Time.time - t0 end)
            coroutine.start(function() coroutine.wait(0.5); took[tag .. " wait 0.5"] = Time.time - t0 end)
        end
    )");
    world.Step(3);  // the driver comes late, as after a long start-up
    Run("probe('no driver yet')");
    eng::GameObject* host = eng::GameObject::Create("host");
    // Added before the loop driver, so that its Update comes first in a frame and gives the place
    // before the tick.
    host->AddComponent<LuaMonoBehavior>()->RunLuaFile("Early");
    Run(R"(
        GameObject.Find("host"):AddComponent("LuaLooper")
        function Update() if not late_done then late_done = true; probe("after tick") end end
        coroutine.start(function() coroutine.step(1); probe("in a coroutine") end)
    )");
    // The longest wait is three frames and the latest probe starts one frame in, so ten frames
    // leave room for a routine that wakes too late to be reported with its wrong value.
    world.Step(10);
    const char* places[] = {"no driver yet", "before tick", "after tick", "in a coroutine"};
    const std::pair<const char*, double> waits[] = {
        {"step 1", 1}, {"step 3", 3}, {"wait 1", 1.0}, {"wait 0.5", 0.5}};
    for (const char* place : places)
        for (auto [wait, expected] : waits) {
            const std::string key = std::string(place) + " " + wait;
            EXPECT_DOUBLE_EQ(Eval("took['" + key + "']").ToNumber(), expected) << key;
        }
}

// The empty table given to coroutine.www is no request, yet the message is about the missing
// coroutine, so that check comes first. The position in the text is that of the calling script
// line.
TEST_F(SceneScriptTest, WaitingOutsideACoroutineSaysSo) {
    for (const char* call : {"coroutine.wait(1)", "coroutine.step(1)", "coroutine.www({})"}) {
        const std::string e = ErrorOf(call);
        EXPECT_NE(e.find("called outside a coroutine"), std::string::npos) << call << ": " << e;
        EXPECT_NE(e.find("test:1:"), std::string::npos) << call << ": " << e;
    }
}

TEST_F(SceneScriptTest, StoppedAndFailingCoroutinesEndAlone) {
    LogCapture logs;
    Run(R"(
        ran = {}
        GameObject.New("host"):AddComponent("LuaLooper")
        local stopped = coroutine.start(function() coroutine.wait(1); ran.stopped = true end)
        coroutine.start(function() coroutine.step(); error("broken routine") end)
        coroutine.start(function() coroutine.step(3); ran.other = true end)
        coroutine.stop(stopped)
    )");
    world.Step(5);
    EXPECT_TRUE(Eval("ran.stopped").IsNil());
    EXPECT_TRUE(Eval("ran.other").ToBool());
    // Logged as every script error is, with the routine that raised it and its traceback.
    EXPECT_TRUE(
        logs.Contains(eng::LogType::Exception,
                      "coroutine running function <test:5>: test:5: broken routine\nstack traceback:"));
    // The failure must be logged as an exception alone and not a second time as an ordinary error.
    EXPECT_FALSE(logs.Contains(eng::LogType::Error, "broken routine"));
}

TEST_F(SceneScriptTest, CoroutineWaitsForAWebRequest) {
    auto file = dir.Write("hello.txt", "hello from disk");
    // The path is spliced into the script as the argument that coroutine.start hands on to the
    // routine. The globals got and done are set after coroutine.www returns, so got stays nil
    // until the request has finished.
    Run(R"(
        GameObject.New("host"):AddComponent("LuaLooper")
        coroutine.start(function(url)
            local req = WebRequest.New(url)
            coroutine.www(req)
            got = req.text
            done = req.isDone
        end, "file://)" +
        file.string() + R"(")
    )");
    // Web completions are polled here too, in case the frame loop does not poll them itself.
    EXPECT_TRUE(world.StepUntil(
        [&] {
            eng::WebRequest::PollAll();
            // Both globals are set in the same resume without a wait between them, so done is
            // ready as soon as got is.
            return !Eval("got").IsNil();
        },
        50));
    EXPECT_EQ(Eval("got").ToString(), "hello from disk");
    EXPECT_TRUE(Eval("done").ToBool());
}

// The driver calls global functions by name, and they are defined before it is added so that no
// frame is missed.
TEST_F(SceneScriptTest, LoopDriverCallsTheScriptBeats) {
    Run(R"(
        beats = { update = 0, late = 0, fixed = 0 }
        function Update(dt, udt) beats.update = beats.update + 1; beats.dt = dt; beats.udt = udt end
        function LateUpdate() beats.late = beats.late + 1 end
        function FixedUpdate(fdt) beats.fixed = beats.fixed + 1; beats.fdt = fdt end
        GameObject.New("host"):AddComponent("LuaLooper")
    )");
    world.Step(2);
    EXPECT_EQ(Eval("beats.update").ToInt(), 2);
    EXPECT_EQ(Eval("beats.late").ToInt(), 2);
    // How many fixed updates fit into two frames depends on the engine's fixed step, so the test
    // asks for at least one and not for a number.
    EXPECT_GT(Eval("beats.fixed").ToInt(), 0);
    EXPECT_DOUBLE_EQ(Eval("beats.dt").ToNumber(), 0.5);
    EXPECT_DOUBLE_EQ(Eval("beats.fdt").ToNumber(), eng::Time::fixedDeltaTime);
}

// Exercises small engine calls from a script without running a frame. The form has no check of its
// own: the script would raise an error if AddField refused a string or a number.
TEST_F(SceneScriptTest, EngineNamesScriptsRelyOn) {
    Run(R"(
        Prefs.SetInt("Step", 3)
        Prefs.SetString("Name", "abc")
        Debug.Log("from script " .. 1)
        Application.targetFrameRate = 30
        form = WebForm.New()
        form:AddField("a", "1")
        form:AddField("n", 2)
    )");
    EXPECT_EQ(Eval("Prefs.GetInt('Step')").ToInt(), 3);
    EXPECT_EQ(Eval("Prefs.GetString('Name')").ToString(), "abc");
    EXPECT_TRUE(Eval("Prefs.HasKey('Step')").ToBool());
    Run("Prefs.DeleteKey('Step')");
    EXPECT_FALSE(Eval("Prefs.HasKey('Step')").ToBool());
    EXPECT_EQ(Eval("Time.deltaTime").ToNumber(), eng::Time::deltaTime);
    EXPECT_NE(ErrorOf("Time.time = 5").find("read-only"), std::string::npos);
    // The sides 3 and 4 give a distance of exactly 5.
    EXPECT_DOUBLE_EQ(Eval("Vector3.Distance(Vector3.zero, Vector3(3, 4, 0))").ToNumber(), 5.0);
    EXPECT_NEAR(Eval("Color.New(1, 0.5, 0, 1).g").ToNumber(), 0.5, 1e-9);
    EXPECT_TRUE(world.Logs().Contains("from script 1"));
}

}  // namespace
}  // namespace test
