/*
 * Drives the navigation component, the surface queries and ray casts from Lua, and checks the
 * results from C++. The fixture registers the bindings, creates a fresh script state per test and
 * destroys it afterwards, so script globals last for one test. Run executes a chunk that leaves
 * its results in globals, Eval reads them back as expressions, and ErrorOf catches script errors.
 * Frames are stepped from C++ in between, which is when the callbacks assigned by scripts fire.
 */
#include <gtest/gtest.h>

#include <string>

#include "NavigationFixture.hpp"
#include "engine/device/Application.hpp"
#include "engine/nav/NavMesh.hpp"
#include "src/script/LuaManager.hpp"
#include "support/TempDir.hpp"

namespace {

class NavigationBindingsTest : public test::NavigationFixture {
  protected:
    NavigationBindingsTest() {
        // The registrar has to be added before Create, so that the new state is built with the
        // navigation bindings in it.
        LuaManager::AddRegistrar(&RegisterNavigationBindings);
        LuaManager::Instance().Create();
    }
    ~NavigationBindingsTest() override { LuaManager::DestroyInstance(); }

    // Lua shows a chunk name that starts with an equals sign as it stands, so error messages name
    // the chunk test.
    std::vector<script::LuaValue> Run(const std::string& code) {
        return LuaManager::Instance().DoString(code, "=test");
    }
    // An expression with several results yields just the first, and one with no results yields a
    // default value instead of failing.
    script::LuaValue Eval(const std::string& expression) {
        auto r = Run("return " + expression);
        return r.empty() ? script::LuaValue() : r.front();
    }
    // An empty string means the code ran without an error, so comparing the result with "" asks
    // whether the script was refused.
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(NavigationBindingsTest, AScriptWalksACharacterAndHearsItStop) {
    Walker w = MakeWalker({3, 0, 10});
    // The second request, at z 80, is too far from the surface. It is refused and leaves the
    // accepted one running, so HasDestination is still true afterwards.
    Run(R"(
        nav = GameObject.Find("walker"):GetComponent("NavigationComp")
        stops = 0
        nav.eStop = NavigationComp.DStop(function() stops = stops + 1 end)
        accepted = nav:SetNavDestination(Vector3.New(6, 0, 12), false)
        far = nav:SetNavDestination(Vector3.New(6, 0, 80), false)
    )");
    EXPECT_TRUE(Eval("accepted").ToBool());
    EXPECT_FALSE(Eval("far").ToBool());
    EXPECT_TRUE(Eval("nav.HasDestination").ToBool());
    EXPECT_TRUE(w.nav->GetHasDestination());
    // The script callback is polled for at most 500 frames, so a walker that never arrives fails
    // the test instead of hanging it.
    ASSERT_TRUE(world.StepUntil([&] { return Eval("stops").ToInt() > 0; }, 500));
    EXPECT_EQ(Eval("stops").ToInt(), 1);
    EXPECT_FALSE(Eval("nav.HasDestination").ToBool());
    EXPECT_LT(Eval("Vector3.Distance(nav.destination_, nav.gameObject.transform.position)").ToNumber(), 0.2);

    // The assigned function reads back; nil clears the notification.
    EXPECT_TRUE(Eval("type(nav.eStop) == 'function'").ToBool());
    Run("nav.eStop = nil");
    EXPECT_TRUE(w.nav->eStop.Empty());
    EXPECT_TRUE(Eval("nav.eStop == nil").ToBool());
}

TEST_F(NavigationBindingsTest, MembersAreTheContract) {
    Walker w = MakeWalker({3, 0, 10});
    Run(R"(
        nav = GameObject.Find("walker"):GetComponent("NavigationComp")
        nav.LuaCallbackOnStop = "Arrived"
        nav.run_speed_ = 50
        rotations = 0
        nav.eStopRotation = function() rotations = rotations + 1 end
        nav:SetRotationTarget(nav.gameObject, true)
    )");
    EXPECT_EQ(w.nav->GetLuaCallbackOnStop(), "Arrived");
    EXPECT_EQ(w.nav->run_speed_, 50);
    EXPECT_TRUE(w.nav->m_isRotating);
    // The kept-facing rotation ends in the first frame because the walker is standing, and that
    // fires the plain Lua function assigned to eStopRotation without the DStop wrapper.
    world.Step();
    EXPECT_EQ(Eval("rotations").ToInt(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Eval("nav.nav_mesh_agent_.stoppingDistance").ToNumber()), 0.1f);
    EXPECT_FALSE(Eval("nav:IsDashing()").ToBool());

    // The second argument has no default in scripts. Leaving it out raises an error that names the
    // method, and no walk starts.
    EXPECT_NE(ErrorOf("nav:SetNavDestination(Vector3.New(6, 0, 12))").find("SetNavDestination"),
              std::string::npos);
    EXPECT_FALSE(w.nav->GetHasDestination());
    // The agent's isOnNavMesh can be read but not assigned, and DStop accepts a function but not a
    // number.
    EXPECT_NE(ErrorOf("nav.nav_mesh_agent_.isOnNavMesh = false"), "");
    EXPECT_NE(ErrorOf("NavigationComp.DStop(5)"), "");
}

TEST_F(NavigationBindingsTest, SurfaceQueriesAndRayCastsReturnTheirHits) {
    // Queries that fill an out parameter in C# style return it as a second result here, after the
    // success flag. The missed sample starts at height 30 with a reach of 10, so the surface is
    // out of range.
    Run(R"(
        okSample, sample = NavMesh.SamplePosition(Vector3.New(5, 3, 10), 10, NavMesh.AllAreas)
        missSample = NavMesh.SamplePosition(Vector3.New(5, 30, 10), 10, NavMesh.AllAreas)
        path = NavMeshPath.New()
        okPath = NavMesh.CalculatePath(Vector3.New(3, 0, 10), Vector3.New(16, 0, 17), NavMesh.AllAreas, path)
        corners = #path.corners
        walkable = NavMesh.GetAreaFromName("Walkable")
        okRay, hit = Physics.Raycast(Ray.New(Vector3.New(3, 50, 10), Vector3.New(0, -1, 0)), 100)
        missRay, none = Physics.Raycast(Vector3.New(3, 50, 10), Vector3.New(0, 1, 0))
        hitName = hit.collider.gameObject.name
    )");
    EXPECT_TRUE(Eval("okSample").ToBool());
    EXPECT_NEAR(Eval("sample.position.y").ToNumber(), 0, 0.2);
    EXPECT_FALSE(Eval("missSample").ToBool());
    EXPECT_TRUE(Eval("okPath").ToBool());
    // A straight path would have two corners, its start and its end. A third means that it bends.
    EXPECT_GE(Eval("corners").ToInt(), 3) << "round the gap by the bridge";
    EXPECT_EQ(Eval("path.status").ToInt(), 0);
    EXPECT_EQ(Eval("walkable").ToInt(), 0);
    EXPECT_TRUE(Eval("okRay").ToBool());
    EXPECT_NEAR(Eval("hit.point.y").ToNumber(), 0, 1e-4);
    // The ray starts at height 50 and points straight down at terrain of height 0, so the distance
    // is 50, inside the limit of 100.
    EXPECT_NEAR(Eval("hit.distance").ToNumber(), 50, 1e-3);
    EXPECT_EQ(Eval("hitName").ToString(), "terrain");
    EXPECT_FALSE(Eval("missRay").ToBool());
    EXPECT_TRUE(Eval("none == nil").ToBool());
    EXPECT_TRUE(Eval("MeshCollider ~= nil and BoxCollider ~= nil").ToBool());
}

TEST_F(NavigationBindingsTest, TheHeroFacesTheScriptsTarget) {
    Walker w = MakeWalker({4, 0, 10}, "Hero");
    auto* target = eng::GameObject::Create("target");
    target->transform()->SetPosition({4, 0, 6});  // behind
    // The state machine gets no target from this test; the hero's target comes from this script
    // function instead.
    Run(R"(AIModule = { GetTargetTransform = function() return GameObject.Find("target").transform end })");

    schemes::Skill::Item skill;
    // These values give a hit area in front of the character. The target stands 4 units behind it,
    // so a full turn is due in one frame.
    skill.set_damageparameter1(2);
    skill.set_damageparameter2(2);
    skill.set_damageparameter3(5);
    skill.set_damageparameter4(1);
    ASSERT_TRUE(w.fsm->GotoState(eAS_GeneralAttack));
    w.fsm->CurrentState()->skill_item_ = &skill;
    w.fsm->CurrentState()->Interrupted = false;
    world.Step();
    EXPECT_LT(w.go->transform()->GetForward().z, -0.9999f);
    // The skill is a local variable and the walker outlives it, so the pointer has to be cleared
    // before the test returns.
    w.fsm->CurrentState()->skill_item_ = nullptr;
}

TEST_F(NavigationBindingsTest, SetUpEntriesRunFromScripts) {
    auto* monster = eng::GameObject::Create("monster");
    monster->SetTag("Monster");
    monster->transform()->SetPosition({4, 0, 12});
    Run(R"(
        local go = GameObject.Find("monster")
        local setup = go:AddComponent("MonsterComp")
        setup:OnEnable()
        hasNav = go:GetComponent("NavigationComp") ~= nil
    )");
    EXPECT_TRUE(Eval("hasNav").ToBool());
    // Even with OnEnable called by hand from the script, the set-up leaves exactly one navigation
    // component.
    EXPECT_EQ(monster->GetComponents<NavigationComp>().size(), 1u);
}

}  // namespace

namespace {

TEST_F(NavigationBindingsTest, AScriptActivatesASceneSurfaceFromTheBuiltInResources) {
    test::TempDir app;
    const auto& data = test::TestSurfaceData();
    // The size is passed explicitly because the surface data is binary and may contain zero bytes.
    app.Write("Resources/arena.navmesh",
              std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    app.Write("Resources/broken.navmesh", "not a navmesh");
    eng::Application::appDir = app.path();
    // The fixture's surface is removed first, so the sample below can succeed only on the one
    // loaded from the file.
    eng::NavMesh::SetActive(nullptr);
    EXPECT_TRUE(Eval("NavMesh.LoadActive('arena')").ToBool());
    EXPECT_TRUE(Eval("(NavMesh.SamplePosition(Vector3.New(5, 3, 10), 10, NavMesh.AllAreas))").ToBool());
    EXPECT_FALSE(Eval("NavMesh.LoadActive('missing')").ToBool());
    EXPECT_FALSE(Eval("NavMesh.LoadActive('broken')").ToBool());
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "no navmesh asset missing.navmesh"));
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "broken.navmesh"));
    // The application directory is static and the temporary one goes away with this test, so it is
    // set back.
    eng::Application::appDir = ".";
}

}  // namespace
