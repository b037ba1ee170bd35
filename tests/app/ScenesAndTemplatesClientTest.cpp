// Scenes opened and templates copied by a game's scripts, through the running client: the
// scripts record what they see in the settings store, read back after the run.
#include <gtest/gtest.h>

#include "app/ClientApp.hpp"
#include "engine/nav/NavMeshBuilder.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace {

// Builds a flat 20 x 20 square at height 0 into navmesh data with the builder's default settings.
// A failed build is reported through EXPECT, so the run still goes on with whatever data came
// back.
std::string NavMeshBytes() {
    eng::NavMeshBuildSource ground;
    ground.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Two triangles share the diagonal from corner 0 to corner 2. The corner order matters: for 0,
    // 2, 1 the cross product of the edges (20, 0, 20) and (20, 0, 0) is (0, 400, 0), so the face
    // points up, and the second triangle does likewise.
    ground.indices = {0, 2, 1, 0, 3, 2};
    auto built = eng::NavMeshBuilder::Build({ground}, {});
    EXPECT_TRUE(built.ok) << built.error;
    // Built from an iterator pair, so zero bytes inside the binary data are kept.
    return {built.data.begin(), built.data.end()};
}

// Plays the scripts in this process for a fixed number of frames and returns the client's exit
// code. Resources, scripts and data share one temporary directory, so the settings store can be
// opened there afterwards. The fixed step keeps the frame-by-frame expectations independent of the
// machine's speed.
int RunScripts(const test::TempDir& dir, long frames) {
    app::ClientOptions o;
    o.appDir = dir.path().string();
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    o.frames = frames;
    o.fixedDt = 0.1;
    return app::RunClient(o);
}

// Holds the settings store open for the life of the object. Create it only after RunScripts has
// returned, when the scripts have written their results. The store is reached through static
// calls, so the tests also read integers straight from eng::Prefs while this object lives.
struct Prefs {
    explicit Prefs(const test::TempDir& dir) { EXPECT_TRUE(eng::Prefs::Open(dir / "data/prefs.sqlite")); }
    ~Prefs() { eng::Prefs::Close(); }
    std::string operator[](const char* key) const { return eng::Prefs::GetString(key); }
};

// "arena" names the navmesh file written next to the scene. The terrain box is 1 high and centred
// at y = -0.5, so its top lies at y = 0 and spans -10 to 10 in x and z, exactly the navmesh
// square.
constexpr const char* kBattleScene = R"({
  "name": "Battle",
  "navmesh": "arena",
  "roots": [{"name": "Hero", "position": [1, 0, 2]},
            {"name": "Camp", "children": [{"name": "Fire"}]}],
  "terrain": {"name": "Terrain", "layer": 9, "components": [{"type": "BoxCollider", "size": [20, 1, 20], "center": [0, -0.5, 0]}]}
})";

// Main.lua asks for the scene asynchronously, watches the operation from Main_Update, and once it
// is done makes the plain and the failing loads in that same frame. The C++ side then compares the
// stored strings and the captured log.
TEST(ScenesAndTemplatesClientTest, AScriptOpensAScenePlainlyAndAsynchronously) {
    test::LogCapture logs;
    test::TempDir dir{"vorscene"};
    dir.Write("Resources/Battle.scene", kBattleScene);
    dir.Write("Resources/arena.navmesh", NavMeshBytes());
    dir.Write("Resources/Broken.scene", R"({"name": "Broken", "rots": []})");
    dir.Write("Resources/Flat.scene", R"({"name": "Flat", "terrain": "Plane"})");
    dir.Write("Resources/Grounded.scene", R"({"name": "Grounded", "ground": {}})");
    dir.Write("Resources/Comma.scene", "{\"name\": \"Comma\",\n  \"roots\": [],\n}\n");
    dir.Write("Resources/Typo.prefab", R"({"name": "Typo", "components": [{"type": "MeshRendrer"}]})");
    // The client's scene manager behaviour hears every load.
    dir.Write("lua/SceneManager.lua", R"(return {OnLevelWasLoaded = function()
        Prefs.SetInt("levelLoaded", Prefs.GetInt("levelLoaded", 0) + 1) end})");
    // Progress is sampled once at the request and then in up to three updates. The operation stays
    // done for the remaining frames, so "checked" keeps the block from running again and counting
    // further loads. "heard" is stored before the plain reload, so it holds one entry, while
    // "again" reads the list after it.
    dir.Write("lua/Main.lua", R"(
        local kept = GameObject.New("Keeper"); GameObject.DontDestroyOnLoad(kept)
        local old = GameObject.New("OldGround")
        local heard = {}
        SceneManager.sceneLoaded = function(scene, mode) heard[#heard + 1] = scene.name .. "/" .. mode end
        local op = SceneManager.LoadSceneAsync("Battle")
        local progress = {string.format("%.1f:%s", op.progress, tostring(op.isDone))}
        local frames, checked = 0, false
        op.completed = function() Prefs.SetString("completed", frames .. " " .. tostring(GameObject.Find("Hero") ~= nil)) end
        function Main_Update()
          frames = frames + 1
          if #progress < 4 then progress[#progress + 1] = string.format("%.1f:%s", op.progress, tostring(op.isDone)) end
          if op.isDone and not checked then
            checked = true
            local hero = GameObject.Find("Hero")
            local onNav = NavMesh.SamplePosition(Vector3.New(2, 1, 2), 2, NavMesh.AllAreas)
            local hitGround, hit = Physics.Raycast(Vector3.New(3, 10, 3), Vector3.New(0, -1, 0))
            local scene = SceneManager.GetActiveScene()
            Prefs.SetString("progress", table.concat(progress, " "))
            Prefs.SetString("heard", table.concat(heard, ","))
            Prefs.SetString("scene", scene.name .. ":" .. scene.rootCount)
            Prefs.SetString("objects", string.format("hero=%s fire=%s old=%s kept=%s",
              tostring(hero ~= nil and hero.transform.position == Vector3.New(1, 0, 2)),
              tostring(GameObject.Find("Camp/Fire") ~= nil), tostring(IsNull(old)), tostring(not IsNull(kept))))
            Prefs.SetString("ground", string.format("nav=%s ray=%s %s", tostring(onNav), tostring(hitGround),
              hitGround and hit.collider.gameObject.name or "-"))
            -- Plainly, at once: the scene again (roots built anew), a broken one, a missing one.
            local again = SceneManager.LoadScene("Battle")
            Prefs.SetString("again", string.format("%s %d %s", tostring(again), #heard, SceneManager.GetActiveScene().name))
            Prefs.SetString("bad", tostring(SceneManager.LoadScene("Broken")) .. " " .. tostring(SceneManager.LoadScene("Nowhere")))
            -- Asynchronously they fail at the call as well: no operation that would end as done.
            Prefs.SetString("worse", string.format("%s %s %s", tostring(SceneManager.LoadScene("Flat")),
              tostring(SceneManager.LoadScene("Grounded")), tostring(SceneManager.LoadScene("Comma"))))
            local typo = GameObject.Instantiate(Resources.Load("Typo"))
            Prefs.SetString("typo", typo.name .. " " .. tostring(typo:GetComponent("MeshRenderer") == nil))
            Prefs.SetString("badAsync", tostring(SceneManager.LoadSceneAsync("Broken")) .. " " .. tostring(SceneManager.LoadSceneAsync("Nowhere")))
            Prefs.SetString("after", SceneManager.GetActiveScene().name .. " " .. tostring(GameObject.Find("Hero") ~= nil))
          end
        end)");
    ASSERT_EQ(RunScripts(dir, 10), 0);
    Prefs prefs(dir);
    // Asked in the hand-over (frame 1): 0 then and in frame 1's update, 0.9 at frame 2, done at 3.
    EXPECT_EQ(prefs["progress"], "0.0:false 0.0:false 0.9:false 1.0:true");
    EXPECT_EQ(prefs["completed"], "2 true");  // after frame 2's update, with the scene open
    EXPECT_EQ(prefs["heard"], "Battle/0");
    // The failing loads add nothing to this count.
    EXPECT_EQ(eng::Prefs::GetInt("levelLoaded"), 2);  // the asynchronous load and the plain one
    EXPECT_EQ(prefs["scene"], "Battle:3");            // two roots and the terrain
    // Here old=true means that the object was destroyed with the scene it was in; the kept one
    // survived both that and the load.
    EXPECT_EQ(prefs["objects"], "hero=true fire=true old=true kept=true");
    EXPECT_EQ(prefs["ground"], "nav=true ray=true Terrain");
    // The 2 shows that sceneLoaded has already run when the plain LoadScene returns.
    EXPECT_EQ(prefs["again"], "true 2 Battle");
    EXPECT_EQ(prefs["bad"], "false false");
    EXPECT_EQ(prefs["badAsync"], "nil nil");
    // A value of the wrong kind, a key no scene has, text that is not JSON, an unknown type.
    EXPECT_EQ(prefs["worse"], "false false false");
    EXPECT_TRUE(logs.Contains(R"(Flat.scene: "terrain" is text, not an object)"));
    EXPECT_FALSE(logs.Contains("is not a JSON object (terrain)"));
    EXPECT_TRUE(logs.Contains(
        R"(Grounded.scene: unknown key "ground" (a scene has "name", "roots", "navmesh" and "terrain"))"));
    EXPECT_TRUE(logs.Contains("Comma: line 3, column 1: "));
    // The suggested MeshRenderer is only named in the log, not added in place of the misspelt
    // type.
    EXPECT_EQ(prefs["typo"], "Typo true");  // built, the unknown component left out
    EXPECT_TRUE(logs.Contains(
        R"(the root.components[0]: "MeshRendrer" is not a component type (did you mean "MeshRenderer"?))"));
    EXPECT_FALSE(logs.Contains("AddComponent: 'MeshRendrer'"));
    // Read after all the failing loads: none of them closed the open scene or removed its hero.
    EXPECT_EQ(prefs["after"], "Battle true");
    EXPECT_TRUE(logs.Contains(R"(Broken.scene: unknown key "rots" (did you mean "roots"?))"));
    EXPECT_EQ(logs.Count("Scene 'Nowhere' couldn't be loaded"), 2);  // plainly and asynchronously
    // Each attempt reports the broken file anew, once for the plain load and once for the
    // asynchronous one.
    EXPECT_EQ(logs.Count(R"(unknown key "rots")"), 2);
}

// Covers copies of a template, of a scene object built from one, and of a single component. Heroes
// are moved in frame 1 and cameras read in frame 3, which gives the cameras updates in between to
// follow.
TEST(ScenesAndTemplatesClientTest, AScriptCopiesTemplatesAndSceneObjects) {
    test::LogCapture logs;
    test::TempDir dir{"vortpl"};
    // A minimap rig: its camera follows the hero of the same copy, named by path.
    dir.Write("Resources/Rig.prefab", R"({"name": "Rig", "children": [
        {"name": "Hero", "position": [4, 0, 5]},
        {"name": "MapCam", "components": [{"type": "Camera"},
          {"type": "MiniMapCamera", "hero_": "Hero", "camera_": "MapCam", "height_": 30}]}]})");
    dir.Write("Resources/BadRig.prefab", R"({"name": "BadRig", "chidren": []})");
    dir.Write("lua/SceneManager.lua", "return {}");
    // The copy c is made after a's hero has moved and its own hero is then sent elsewhere, so a
    // camera still tied to a's hero would show up. Instantiate with nil raises an error, hence the
    // pcall; without it the update would break off before storing the result.
    dir.Write("lua/Main.lua", R"(
        local tpl = Resources.Load("Rig")
        local a = GameObject.Instantiate(tpl)
        local holder = GameObject.New("Holder")
        local b = Object.Instantiate(tpl, holder.transform)
        local old = tpl:Instantiate()
        local plain = GameObject.New("Plain"); plain.tag = "Player"
        local source = plain:AddComponent("AudioSource")
        local copyOfSource = GameObject.Instantiate(source)
        local c
        local frames = 0
        function Main_Update()
          frames = frames + 1
          if frames == 1 then
            a.transform:Find("Hero").position = Vector3.New(-3, 0, 7)
            c = GameObject.Instantiate(a)     -- a scene object built from the template
            c.transform:Find("Hero").position = Vector3.New(9, 0, 9)
          elseif frames == 3 then
            local function cam(rig) local p = rig.transform:Find("MapCam").position return string.format("%g,%g,%g", p.x, p.y, p.z) end
            Prefs.SetString("names", table.concat({a.name, b.name, old.name, c.name, copyOfSource.gameObject.name}, ","))
            Prefs.SetString("parent", tostring(b.transform.parent == holder.transform))
            Prefs.SetString("cams", table.concat({cam(a), cam(b), cam(c)}, " "))
            Prefs.SetString("plain", string.format("%s %s", copyOfSource.gameObject.tag, tostring(copyOfSource ~= source)))
            Prefs.SetString("bad", tostring(GameObject.Instantiate(Resources.Load("BadRig"))))
            local ok, err = pcall(GameObject.Instantiate, nil)
            Prefs.SetString("nil", tostring(ok) .. " " .. tostring(err):match("Instantiate[^\n]*"))
          end
        end)");
    ASSERT_EQ(RunScripts(dir, 5), 0);
    Prefs prefs(dir);
    // Copies of a loaded template keep its name, while copies of scene objects gain "(Clone)".
    // Copying the AudioSource copied the whole object that carries it.
    EXPECT_EQ(prefs["names"], "Rig,Rig,Rig,Rig(Clone),Plain(Clone)");
    // b was given the holder's transform as its second argument, which became its parent.
    EXPECT_EQ(prefs["parent"], "true");
    // Each camera hovers 30 above the hero of its own copy.
    EXPECT_EQ(prefs["cams"], "-3,30,7 4,30,5 9,30,9");
    EXPECT_EQ(prefs["plain"], "Player true");
    // A template with an unknown key yields nil rather than a partly built object, and raises no
    // error.
    EXPECT_EQ(prefs["bad"], "nil");
    EXPECT_TRUE(logs.Contains(R"(BadRig: unknown key "chidren" in the root (did you mean "children"?))"));
    // The script's match drops whatever precedes "Instantiate" in the error, such as a script
    // position, and find allows for more text after the expected words.
    EXPECT_NE(prefs["nil"].find("false Instantiate: the object to copy is nil or destroyed"),
              std::string::npos)
        << prefs["nil"];
}

}  // namespace
