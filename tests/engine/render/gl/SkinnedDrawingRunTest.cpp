// A skinned model posed by its animator and drawn by the client (`--snapshot`): at each clip time
// the arm's pixels are where the bone math from the clip's keys puts them, and not where it does
// not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/assets/ModelData.hpp"
#include "engine/assets/Texture2D.hpp"
#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace skinned_run_test {

namespace fs = std::filesystem;
using eng::ModelChannel;

// Root at the origin; Arm one unit up. A red bar 0.4 wide from y = 1 to y = 3 hangs wholly on Arm
// (bind pose); "wave" turns Arm a quarter turn about +Z in one second.
eng::ModelData ArmModel() {
    eng::ModelData m;
    m.materials.push_back({.name = "red", .baseColor = {1, 0, 0, 1}, .doubleSided = false});
    m.bones.resize(2);
    m.bones[0].name = "Root";
    m.bones[1] = {.name = "Arm", .parent = 0, .position = {0, 1, 0}};
    m.bones[1].inverseBind[3][1] = -1;  // translation by (0, -1, 0)
    eng::ModelMesh bar{.name = "Bar", .material = 0};
    bar.positions = {{-0.2f, 1, 0}, {0.2f, 1, 0}, {-0.2f, 3, 0}, {0.2f, 3, 0}};
    bar.normals.assign(4, {0, 0, -1});
    bar.joints.assign(4, {1, 0, 0, 0});
    bar.weights.assign(4, {1, 0, 0, 0});
    bar.indices = {0, 2, 1, 1, 2, 3};
    m.meshes.push_back(bar);
    const float s = std::sqrt(0.5f);
    m.clips.push_back({"wave",
                       1,
                       {{1,
                         ModelChannel::Path::Rotation,
                         ModelChannel::Interpolation::Linear,
                         {0, 1},
                         {0, 0, 0, 1, 0, 0, s, s}}}});
    return m;
}

// An orthographic camera at (0, 1.5, -6) looking along +Z, 2.5 units half-height on a 200 x 200
// screen: 40 pixels a unit, the world point (x, y) at pixel (100 + 40 x, 100 + 40 (y - 1.5)).
constexpr const char* kMain = R"(
local camGo = GameObject.New("Main Camera")
camGo.transform.position = Vector3.New(0, 1.5, -6)
local cam = camGo:AddComponent("Camera")
cam.clearFlags = CameraClearFlags.SolidColor
cam.backgroundColor = Color.New(0, 0, 0, 1)
cam.orthographic = true
cam.orthographicSize = 2.5
local hero = PrefabAsset.InstantiateBuiltIn("StripHero")
local animator = hero:GetComponent("Animator")
animator.speed = 0
animator:Play("wave", 0, CLIP_TIME)
-- The loading screen is put away, as a game does once it has loaded.
function Main_Update()
  local loading = GameObject.Find("LoadingScreen")
  if loading then loading:SetActive(false) end
end
)";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Pixel {
    int r, g;
};

Pixel At(const eng::Texture2D::Decoded& image, float worldX, float worldY) {
    const int x = static_cast<int>(std::lround(100 + 40 * worldX));
    const int y = static_cast<int>(std::lround(100 + 40 * (worldY - 1.5f)));
    const std::size_t i = (static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1]};
}

TEST(SkinnedDrawingRunTest, TheArmIsDrawnWhereTheClipPutsItAtEachTime) {
    test::TempDir dir;
    const std::string model = eng::WriteModel(ArmModel());
    dir.Write("app/Resources/strip_model.vmodel", model);
    dir.Write("app/Resources/strip_ctl.controller",
              R"({"name": "strip_ctl", "layers": [{"name": "Base", "defaultState": "wave",
                  "states": [{"name": "wave", "clip": "wave", "length": 1, "loop": false}]}]})");
    dir.Write("app/Resources/StripHero.prefab",
              R"({"name": "StripHero", "components": [{"type": "Animator", "controller": "strip_ctl"}],
                  "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer",
                    "sharedMesh": "strip_model", "material": {"name": "white"}}]}]})");
    dir.Write("lua/SceneManager.lua", "return {}");
    for (float t : {0.f, 0.5f, 1.f}) {
        std::string main = kMain;
        main.replace(main.find("CLIP_TIME"), 9, std::to_string(t));
        dir.Write("lua/Main.lua", main);
        const fs::path shot = dir / "shot.png", out = dir / "out.txt";
        const std::string command =
            test::EmulatorCommand() + VOR_CLIENT_PATH + " --app-dir " + (dir / "app").string() +
            " --data-dir " + (dir / "data").string() + " --lua-path '" + (dir / "lua/?.lua").string() +
            "' --set use_hot_bundle=false --frames 4 --fixed-dt 0.0333 --screen 200x200 "
            "--snapshot " +
            shot.string() + " > " + out.string() + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(out);
        const std::string bytes = ReadAll(shot);
        eng::Texture2D::Decoded image;
        ASSERT_TRUE(eng::Texture2D::Decode(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, image));
        ASSERT_EQ(image.width, 200);
        // The arm turns t quarter turns about the pivot (0, 1): a point d along it is at
        // (-d sin a, 1 + d cos a). Its middle and tip are red; where it pointed at the other
        // times is black.
        const float a = t * 3.14159265f / 2;
        for (float d : {0.6f, 1.8f}) {
            const Pixel on = At(image, -d * std::sin(a), 1 + d * std::cos(a));
            EXPECT_GT(on.r, 100) << "t " << t << " d " << d << "\n" << ReadAll(out);
            EXPECT_LT(on.g, 40) << "t " << t << " d " << d;
        }
        for (float other : {0.f, 0.5f, 1.f}) {
            if (other == t) continue;
            const float b = other * 3.14159265f / 2;
            const Pixel off = At(image, -1.5f * std::sin(b), 1 + 1.5f * std::cos(b));
            EXPECT_LT(off.r, 30) << "t " << t << " where t " << other << " puts the arm";
        }
    }
}

}  // namespace skinned_run_test
