#pragma once
// A clean resource manager over temporary application and data folders, with helpers to put
// bundles where the catalogue says they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/AssetLoader.hpp"
#include "engine/assets/BundleWriter.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/Application.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/resources/HotResManager.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace hotrestest {

using Entries = std::vector<eng::BundleWriter::Entry>;
using Item = HotResManager::Item;

inline std::string Prefab(std::string_view name) {
    return "{\"name\": \"" + std::string(name) + "\"}";
}

class HotResFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Application::appDir = app.path();
        eng::Application::dataDir = data.path();
        std::filesystem::create_directories(app / "StreamingAssets");
        HotResManager::Reset();
        ZIPWrapper::Reset();
        eng::Resources::Reset();
        eng::Prefs::DeleteAll();
        eng::Settings::Instance().Clear();
        // The frame loop moves web requests on.
        eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [] { eng::WebRequest::PollAll(); });
    }
    void TearDown() override {
        eng::AssetLoader::WaitIdle();
        HotResManager::Reset();
        ZIPWrapper::Reset();
        eng::WebRequest::Shutdown();
        eng::AssetBundle::UnloadAllAssetBundles(false);
        eng::Prefs::DeleteAll();
        eng::Settings::Instance().Clear();
    }

    /// Writes the bundle (unless `entries` is empty) where `where` says and lists it.
    Item* AddBundle(const std::string& name, HotResManager::ePath where, Entries entries, int pack = 0) {
        std::filesystem::path file =
            where == HotResManager::ePath_StreamingAssets
                ? app / "StreamingAssets" / HotResManager::DecodeStreamingAssetsFileName(name)
                : data / name;
        if (!entries.empty()) {
            auto result = eng::BundleWriter::WriteEntries(std::move(entries), file);
            EXPECT_TRUE(result) << result.error;
        }
        Item item;
        item.name = name;
        item.path = where;
        item.pack = pack;
        return HotResManager::items_.Add(std::move(item));
    }

    /// Frames until `done`, letting the loading worker finish before each one.
    template <class Pred>
    bool Settle(Pred&& done, int frames = 200) {
        for (int i = 0; i < frames && !done(); ++i) {
            eng::AssetLoader::WaitIdle();
            world.Step();
        }
        return done();
    }

    test::TestWorld world;
    test::TempDir app;
    test::TempDir data;
};

}  // namespace hotrestest
