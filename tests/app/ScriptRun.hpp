#pragma once
// Runs the composed client on a Main.lua of the test's own (no hot update, a manual clock).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ClientApp.hpp"
#include "support/TempDir.hpp"

namespace test {

/// The demo's packed tables and models (as published by the build) as the built-in content of
/// an application folder `dir`; false, with a test failure, when the demo is not published.
inline bool InstallDemoBundles(TempDir& dir) {
    const std::filesystem::path bundles =
        std::filesystem::path(VOR_BUILD_DIR) / "demo/published/server/fenn/m1";
    if (!std::filesystem::exists(bundles / "model_demo")) {
        ADD_FAILURE() << "the demo content is not published at " << bundles;
        return false;
    }
    std::filesystem::create_directories(dir / "StreamingAssets");
    for (const char* name : {"pb", "model_demo"})
        std::filesystem::copy_file(bundles / name, dir / "StreamingAssets" / name);
    dir.Write("StreamingAssets/version.xml", R"(<root>
        <item name="pb" type="pb" pack="0" zip="0" ver="1"/>
        <item name="model_demo" type="model" pack="0" zip="0" ver="1"/></root>)");
    return true;
}

/// A script of tests/app/scripts/, read from the source tree.
inline std::string ScriptFixture(const char* name) {
    const char* source = std::getenv("VOR_SOURCE_DIR");
    if (!source) {
        ADD_FAILURE() << "VOR_SOURCE_DIR is not set";
        return {};
    }
    std::ifstream in(std::string(source) + "/tests/app/scripts/" + name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline int RunMain(TempDir& dir, const std::string& main, long frames = 3,
                   std::vector<std::string> overrides = {}) {
    dir.Write("lua/Main.lua", main);
    dir.Write("lua/SceneManager.lua", "return {}");
    app::ClientOptions o;
    o.dataDir = (dir / "data").string();
    o.luaPath = (dir / "lua/?.lua").string();
    o.overrides = {"use_hot_bundle=false"};
    for (std::string& s : overrides) o.overrides.push_back(std::move(s));
    o.frames = frames;
    o.fixedDt = 0.05;
    return app::RunClient(o);
}

}  // namespace test
