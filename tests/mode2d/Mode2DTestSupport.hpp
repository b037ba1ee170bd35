#pragma once
// A 2D scene set-up: temporary app and data folders with the tile template among the built-in
// resources, a tiles bundle in the data folder, an orthographic main camera with the follow camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/BundleWriter.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderData.hpp"
#include "src/camera/CameraController.hpp"
#include "src/core/GameGlobal.hpp"
#include "src/mode2d/Mode2DTypes.hpp"
#include "src/resources/HotResManager.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace mode2dtest {

// Compares axis by axis without stopping at the first mismatch, and prints the whole vector for
// each axis that is off.
inline void ExpectNear(eng::Vector3 actual, eng::Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << eng::Math::ToString(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << eng::Math::ToString(actual);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << eng::Math::ToString(actual);
}

/// A 2 x 2 RGBA PNG.
inline std::string TilePng() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
        0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0xf0, 0x1f, 0x84, 0x41, 0x08, 0x0c, 0x01, 0x45, 0xcc, 0x07, 0xf9, 0xca, 0x27,
        0x19, 0xcf, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class Mode2DFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::RegisterRenderDataTypes();  // the tile template draws through a mesh renderer
        RegisterMode2DTypes();
        eng::Application::appDir = app.path();
        eng::Application::dataDir = data.path();
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
        eng::Resources::Reset();
        HotResManager::Reset();
        GameGlobal::tIs2D_ = true;
        // The tile template: a quad laid flat on the ground (its x-y plane turned onto x-z).
        const auto prefab = app / "Resources" / "plugin" / "prefab";
        std::filesystem::create_directories(prefab);
        std::ofstream(prefab / "Tile2D.prefab")
            << R"({"name": "Tile2D", "rotation": [90, 0, 0], "components": [{"type": "Tile2D"}]})";

        auto* go = eng::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        camera = go->AddComponent<eng::Camera>();
        camera->orthographic = true;
        controller = go->AddComponent<CameraController>();
    }
    void TearDown() override {
        GameGlobal::tIs2D_ = false;
        HotResManager::Reset();
        eng::AssetBundle::UnloadAllAssetBundles(false);
        eng::Resources::Reset();
    }

    /// Lists a bundle "tiles_<scene>" in the data folder holding the named pictures.
    void AddTilesBundle(const std::string& scene, const std::vector<std::string>& pictures) {
        std::vector<eng::BundleWriter::Entry> entries;
        for (const auto& p : pictures) entries.emplace_back(p, TilePng());
        const std::string name = "tiles_" + scene;
        // If writing fails, the assertion returns from here before the item is listed, so the
        // manager does not get a bundle that was not written. The calling test still continues.
        ASSERT_TRUE(eng::BundleWriter::WriteEntries(entries, data / name));
        HotResManager::Item item;
        item.name = name;
        item.path = HotResManager::ePath_PersistantDataPath;
        HotResManager::items_.Add(std::move(item));
    }

    test::TestWorld world{0.02};
    test::TempDir app{"vor2dapp"};
    test::TempDir data{"vor2ddata"};
    // Both are null until SetUp fills them; the fixture only borrows these objects and does not
    // delete them.
    eng::Camera* camera = nullptr;
    CameraController* controller = nullptr;
};

}  // namespace mode2dtest
