// The 2D scene through the real executable: the demo's tile template and scene on a 640 x 480
// screen, each tile's material given a colour of its own (red, green / blue, yellow for rows 0
// and 1), the follow camera's target sent far past the bottom left and then the top right corner.
// Where the camera is held, the scene's first and last tiles meet the picture's edges.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/assets/Texture2D.hpp"
#include "support/Emulator.hpp"
#include "support/TempDir.hpp"

namespace scene2d_edges {

namespace fs = std::filesystem;

constexpr const char* kMain = R"(
GameGlobal.tIs2D_ = true
local loading = GameObject.Find("LoadingScreen")
if loading then loading:SetActive(false) end
local cameraObject = GameObject.New("Camera2D")
cameraObject.tag = "MainCamera"
local camera = cameraObject:AddComponent("Camera")
camera.orthographic = true
camera.clearFlags = CameraClearFlags.SolidColor
camera.backgroundColor = Color.New(0, 0, 0, 1)
local follow = cameraObject:AddComponent("CameraController")
local scene = PrefabAsset.InstantiateBuiltIn("demo2d/Scene2DNear")
local colours = {["0_0"] = Color.New(1, 0, 0, 1), ["0_1"] = Color.New(0, 1, 0, 1),
                 ["1_0"] = Color.New(0, 0, 1, 1), ["1_1"] = Color.New(1, 1, 0, 1)}
for i = 0, scene.transform.childCount - 1 do
  local tile = scene.transform:GetChild(i)
  local key = tile.gameObject.name:match("(%d_%d)%.png$")
  tile:GetChild(0).gameObject:GetComponent("MeshRenderer").material.color = colours[key]
end
local target = GameObject.New("Target")
target.transform.position = Vector3.New(-100, 0, -100)
follow.target_ = target.transform
local frames = 0
function Main_Update()
  frames = frames + 1
  if frames == 30 then
    ScreenCapture.CaptureScreenshot("low.png")
    target.transform.position = Vector3.New(100, 0, 100)
  elseif frames == 60 then
    ScreenCapture.CaptureScreenshot("high.png")
  end
end
)";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Picture {
    eng::Texture2D::Decoded image;
    // 'r', 'g', 'b', 'y' for the tile colours, '.' for the background, '?' for anything else.
    char At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(image.height - 1 - y) * image.width + x) * 4;
        const bool r = image.pixels[i] > 150, g = image.pixels[i + 1] > 150, b = image.pixels[i + 2] > 150;
        const bool r0 = image.pixels[i] < 60, g0 = image.pixels[i + 1] < 60, b0 = image.pixels[i + 2] < 60;
        if (r && g0 && b0) return 'r';
        if (r0 && g && b0) return 'g';
        if (r0 && g0 && b) return 'b';
        if (r && g && b0) return 'y';
        if (r0 && g0 && b0) return '.';
        return '?';
    }
};

TEST(Scene2DEdgesRunTest, TheFirstAndLastTilesMeetTheCameraEdgesWhereItIsHeld) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    test::TempDir dir;
    dir.Write("lua/Main.lua", kMain);
    dir.Write("lua/SceneManager.lua", "return {}");
    const fs::path tiles = fs::path(source) / "content/demo/tiles";
    fs::create_directories(dir / "app/Resources/plugin/prefab");
    fs::create_directories(dir / "app/Resources/demo2d");
    fs::copy_file(tiles / "Tile2D.prefab", dir / "app/Resources/plugin/prefab/Tile2D.prefab");
    fs::copy_file(tiles / "Scene2DNear.prefab", dir / "app/Resources/demo2d/Scene2DNear.prefab");
    const fs::path out = dir / "out.txt";
    const std::string command = test::EmulatorCommand() + VOR_CLIENT_PATH + " --data-dir " +
                                (dir / "data").string() + " --app-dir " + (dir / "app").string() +
                                " --lua-path '" + (dir / "lua/?.lua").string() +
                                "' --set use_hot_bundle=false --frames 62 --fixed-dt 0.0333 --screen 640x480"
                                " --pictures " +
                                (dir / "pictures").string() + " > " + out.string() + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadFile(out);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    // The scene: 2 x 2 tiles of u = 256 / 60 = 4.267 units; the view: half height 240 / 2 / 60 = 2,
    // so 4 * 640 / 480 = 5.333 units wide. Held at the left edge, the view starts at x = 0 and the
    // tiles' seam (x = u) lies 4.267 / 5.333 * 640 = 512 pixels in; held at the right edge it ends
    // at x = 2u and the seam is 128 pixels in. Nearest the camera is row 1 (at the bottom of the
    // picture held low), farthest row 0.
    struct Case {
        const char* picture;
        char left, right;
        int seam;
    };
    for (const Case& c : {Case{"low.png", 'b', 'y', 512}, Case{"high.png", 'r', 'g', 128}}) {
        Picture p;
        const std::string png = ReadFile(dir / "pictures" / c.picture);
        ASSERT_TRUE(
            eng::Texture2D::Decode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()}, p.image))
            << c.picture << "\n"
            << output;
        ASSERT_EQ(p.image.width, 640);
        int wrong = 0;
        for (int y : {0, 1, 240, 478, 479})
            for (int x = 0; x < 640; ++x) {
                if (std::abs(x - c.seam) <= 1) continue;
                const char expected = x < c.seam ? c.left : c.right;
                if (p.At(x, y) != expected) {
                    if (wrong++ < 5)
                        ADD_FAILURE() << c.picture << " at " << x << "," << y << ": " << p.At(x, y);
                }
            }
        EXPECT_EQ(wrong, 0) << c.picture;
    }
}

}  // namespace scene2d_edges
