/*
 * Tests how a 2D scene cuts its pixel size into ground tiles and frames them with the camera, and
 * when those tiles load their pictures. One fixture builds the scene from JSON through the prefab
 * loader and reads the layout straight afterwards. The other aims the shared camera at a ground
 * point and steps the world, since loading depends on visibility and on frames passing. The layout
 * numbers rest on 256-pixel tiles at 60 pixels per unit under a camera pitched 35 degrees.
 */
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/Prefab.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Renderer.hpp"
#include "src/mode2d/Scene2D.hpp"
#include "src/mode2d/Tile.hpp"
#include "src/mode2d/Tile2D.hpp"
#include "tests/mode2d/Mode2DTestSupport.hpp"

namespace {

using mode2dtest::ExpectNear;

class Scene2DTest : public mode2dtest::Mode2DFixture {
  protected:
    // Instantiates a prefab with a single component; the braces around the fields wrap them in the
    // JSON array that the component list needs. The layout is ready on return, so callers read the
    // tiles without stepping the world.
    Scene2D* Build(nlohmann::json fields) {
        fields["type"] = "Scene2D";
        auto* go = eng::Prefab::Instantiate({{"name", "Scene"}, {"components", {fields}}});
        return go->GetComponent<Scene2D>();
    }
};

TEST_F(Scene2DTest, DefaultsMakeNoTilesButStillSetUpTheCamera) {
    Scene2D* scene = Build(nlohmann::json::object());
    EXPECT_EQ(scene->number_tiles_x, 0);
    EXPECT_EQ(scene->number_tiles_z, 0);
    EXPECT_EQ(scene->transform()->GetChildCount(), 0);
    // u = 256 / 60 and k = 1 / sin 35 degrees.
    EXPECT_NEAR(scene->TileWorldSize(), 4.2667f, 1e-4f);
    EXPECT_NEAR(scene->GroundStretch(), 1.7434f, 1e-4f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.f);  // 600 pixels * 0.5 / 60
    ExpectNear(camera->transform()->GetEulerAngles(), {35, 0, 0});
    // 0.9599311 radians is 55 degrees, the complement of the 35 degree pitch.
    EXPECT_NEAR(controller->alpha_2d_, 0.9599311f, 1e-5f);
    EXPECT_NEAR(controller->distance_2d_, 17.140740f, 1e-4f);
}

TEST_F(Scene2DTest, AWideSceneLaysOutNamedTilesAndTheCameraRectangle) {
    Scene2D* scene = Build({{"name_", "demo"}, {"size_scene_x", 1024}, {"size_scene_z_", 512}});
    // One tile takes 256 pixels: 1024 / 256 = 4 columns and 512 / 256 = 2 rows, hence 8 children.
    ASSERT_EQ(scene->number_tiles_x, 4);
    ASSERT_EQ(scene->number_tiles_z, 2);
    ASSERT_EQ(scene->transform()->GetChildCount(), 8);
    // Children are stored row by row and named row_column, so child 5 is 1_1. The position checks
    // further down pick children by index and depend on this order.
    std::vector<std::string> names;
    for (eng::Transform* t : scene->transform()->Children()) names.push_back(t->gameObject()->GetName());
    EXPECT_EQ(names,
              (std::vector<std::string>{"demo/Tiles/0_0.png", "demo/Tiles/0_1.png", "demo/Tiles/0_2.png",
                                        "demo/Tiles/0_3.png", "demo/Tiles/1_0.png", "demo/Tiles/1_1.png",
                                        "demo/Tiles/1_2.png", "demo/Tiles/1_3.png"}));
    // Across, 4 * 4.266667 = 17.066667. In depth each tile is stretched by 1.743447 to 7.438706,
    // so two rows reach 14.877413.
    EXPECT_NEAR(scene->max_x_, 17.066667f, 1e-4f);
    EXPECT_NEAR(scene->max_z_, 14.877413f, 1e-4f);

    // Row 0 lies at the far edge: the tiles cover [0, max_x_] x [0, max_z_] on the ground.
    eng::Transform* first = scene->transform()->GetChild(0);  // "demo/Tiles/0_0.png"
    ASSERT_NE(first, nullptr);
    // Tiles are placed by their centre: half a tile from the left edge, 4.266667 / 2, and half a
    // tile in front of the far edge, 14.877413 - 7.438706 / 2.
    ExpectNear(first->GetPosition(), {2.133333f, 0, 11.158059f});
    eng::Bounds bounds;
    ASSERT_TRUE(first->gameObject()->GetComponent<Tile2D>()->GetWorldBounds(bounds));
    ExpectNear(bounds.size(), {4.266667f, 0, 7.438706f});
    ExpectNear(scene->transform()->GetChild(7)->GetPosition(), {14.933333f, 0, 3.719353f});

    // h = 5, aspect 16:9.
    ExpectNear(controller->camera_inner_left_bottom_, {8.888889f, 0, -5.323638f});
    // The view is 17.777778 wide and 2 * 5 * 1.743447 = 17.434 deep, more than the scene in both
    // directions. The right limit is 17.066667 - 8.888889 = 8.177778, which is less than the left
    // one, and the top lies below the bottom in the same way. Code using the two corners cannot
    // assume they are sorted.
    ExpectNear(controller->camera_inner_right_top_, {8.177778f, 0, -7.880694f});
}

TEST_F(Scene2DTest, ABuildReplacesTheChildrenAndAMissingTemplateIsLogged) {
    auto* go = eng::GameObject::Create("Scene");
    eng::GameObject::Create("Old")->transform()->SetParent(go->transform());
    // The template has to be gone before the component is added. The scene keeps its default of
    // zero tiles, yet the template is still looked up, so the error appears even though nothing
    // would be laid out.
    std::filesystem::remove(app / "Resources" / "plugin" / "prefab" / "Tile2D.prefab");
    eng::Resources::Reset();
    go->AddComponent<Scene2D>();
    world.Step();  // the old child goes at the end of the frame
    EXPECT_EQ(go->transform()->GetChildCount(), 0);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "plugin/prefab/Tile2D"));
}

class TileTest : public mode2dtest::Mode2DFixture {
  protected:
    /// Aims the 2D camera (pitched 35 degrees) at a ground point from 20 units away.
    void LookAt(eng::Vector3 ground) {
        // Half height 5 at 16:9 shows 8.89 units to either side of the point, and 5 / sin 35 =
        // 8.72 along the ground before and behind it. The tests choose their aim points by this
        // reach.
        camera->orthographicSize = 5;
        camera->transform()->SetEulerAngles({35, 0, 0});
        // Backing off along the view direction keeps the ground point in the middle of the
        // picture.
        camera->transform()->SetPosition(ground - camera->transform()->GetForward() * 20.f);
    }
};

TEST_F(TileTest, ATileLoadsItsPictureAFrameAfterEachTimeItBecomesVisible) {
    AddTilesBundle("demo", {"0_0.png"});
    camera->transform()->SetPosition({500, 0, 0});  // looking elsewhere
    auto* scene = eng::Prefab::Instantiate(
        {{"name", "Scene"},
         {"components",
          {{{"type", "Scene2D"}, {"name_", "demo"}, {"size_scene_x", 256}, {"size_scene_z_", 256}}}}});
    auto* tile = scene->transform()->GetChild(0)->gameObject()->GetComponent<Tile2D>();
    world.Step(3);
    EXPECT_EQ(tile->LoadCount(), 0);

    // The centre of the only tile: 4.2667 / 2 across and 7.4387 / 2 in depth.
    LookAt({2.13f, 0, 3.72f});
    world.Step();
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->LoadCount(), 0);  // one frame later
    world.Step();
    EXPECT_EQ(tile->LoadCount(), 1);
    ASSERT_TRUE(tile->mainTexture());
    EXPECT_EQ(tile->mainTexture()->width(), 2);
    EXPECT_TRUE(tile->bilinearFilter());
    EXPECT_TRUE(tile->clampWrap());
    world.Step(3);
    EXPECT_EQ(tile->LoadCount(), 1);  // staying visible loads nothing more

    // With x = 200 the view's left edge is near 191, far past the tile's end at 4.27. Loading
    // follows the change to visible, so the return costs one step to be seen and one to load, and
    // the count rises to 2.
    LookAt({200, 0, 3.72f});
    world.Step();
    EXPECT_FALSE(tile->isVisible());
    LookAt({2.13f, 0, 3.72f});
    world.Step(2);
    EXPECT_EQ(tile->LoadCount(), 2);
}

TEST_F(TileTest, AMissingPictureLogsTheTileName) {
    // The scene below is two tiles wide but the bundle holds only the first picture. Aiming at x =
    // 4.27, their shared edge, brings both into view so that both are requested.
    AddTilesBundle("demo", {"0_0.png"});
    LookAt({4.27f, 0, 3.72f});
    eng::Prefab::Instantiate(
        {{"name", "Scene"},
         {"components",
          {{{"type", "Scene2D"}, {"name_", "demo"}, {"size_scene_x", 512}, {"size_scene_z_", 256}}}}});
    world.Step(2);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "demo/Tiles/0_1.png"));
    EXPECT_FALSE(world.Logs().Contains(eng::LogType::Error, "demo/Tiles/0_0.png"));
}

TEST_F(TileTest, BuiltInTilesComeFromTheResources) {
    std::filesystem::create_directories(app / "Resources" / "pics");
    // The stream is a temporary, so the file is closed and its bytes are written out at the end of
    // this statement, before the tile looks for it.
    std::ofstream(app / "Resources" / "pics" / "a.png", std::ios::binary) << mode2dtest::TilePng();
    // The object's name doubles as the picture's path below Resources.
    auto* go = eng::GameObject::Create("pics/a.png");
    go->transform()->SetEulerAngles({90, 0, 0});
    auto* tile = go->AddComponent<Tile>();
    LookAt({0, 0, 0});
    world.Step(2);
    ASSERT_TRUE(tile->mainTexture());
    EXPECT_TRUE(tile->clampWrap());
    EXPECT_FALSE(tile->bilinearFilter());
}

TEST_F(TileTest, TheDemoTilesBundleFillsTheDemoScene) {
    // The demo content is read from the source tree, so the test run has to set this variable; the
    // assertion stops the test before a path is built from null.
    const char* source = std::getenv("VOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::filesystem::path tiles = std::filesystem::path(source) / "content" / "demo" / "tiles";
    // Replaces the fixture's own template, so the renderer check at the end exercises the shipped
    // one.
    std::filesystem::copy_file(tiles / "Tile2D.prefab",
                               app / "Resources" / "plugin" / "prefab" / "Tile2D.prefab",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(eng::BundleWriter::WriteFolder(tiles / "demo2d" / "Tiles", data / "tiles_demo2d"));
    // The item ties the bundle name to the data directory it was just written to. Both have to be
    // in place before the tiles start loading.
    HotResManager::Item item;
    item.name = "tiles_demo2d";
    item.path = HotResManager::ePath_PersistantDataPath;
    HotResManager::items_.Add(std::move(item));

    std::ifstream in(tiles / "Scene2D.prefab");
    auto* scene = eng::Prefab::Instantiate(nlohmann::json::parse(in));
    ASSERT_EQ(scene->transform()->GetChildCount(), 4);
    LookAt({4.27f, 0, 7.44f});  // the middle of the 2 x 2 tiles
    world.Step(2);
    for (eng::Transform* t : scene->transform()->Children()) {
        SCOPED_TRACE(t->gameObject()->GetName());
        const auto& picture = t->gameObject()->GetComponent<Tile2D>()->mainTexture();
        EXPECT_TRUE(picture);
        // The template draws the picture: it is the main texture of the tile's renderer.
        const auto* renderer = t->gameObject()->GetComponentInChildren<eng::Renderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->GetMaterial(), nullptr);
        EXPECT_EQ(renderer->GetMaterial()->mainTexture, picture);
    }
    // Tile errors carry the picture's path, such as demo/Tiles/0_1.png, so this one word catches a
    // failed load of any tile.
    EXPECT_FALSE(world.Logs().Contains(eng::LogType::Error, "Tiles"));
}

}  // namespace
