#pragma once
// Runs the composed client on a Main.lua of the test's own (no hot update, a manual clock).
#include <string>
#include <vector>

#include "app/ClientApp.hpp"
#include "support/TempDir.hpp"

namespace test {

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
