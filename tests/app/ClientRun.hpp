#pragma once
// One run of the composed client in a temporary folder: a Main script on the disk search path,
// the build without hot update, a few frames of the manual clock. Tests adjust the options.
#include <string>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"

namespace test {

struct ClientRun {
    TempDir dir;
    app::ClientOptions options;

    /// No Main script is written when `mainScript` is empty.
    explicit ClientRun(const std::string& mainScript) {
        if (!mainScript.empty()) dir.Write("lua/Main.lua", mainScript);
        options.dataDir = (dir / "data").string();
        options.luaPath = (dir / "lua/?.lua").string();
        options.overrides = {"use_hot_bundle=false"};
        options.frames = 10;
        options.fixedDt = 0.0333;
    }
    int Go() { return app::RunClient(options); }
    /// An integer the scripts stored in the settings store, or -1.
    long long Pref(const char* key) {
        if (!eng::Prefs::Open(dir / "data/prefs.sqlite")) return -1;
        const long long value = eng::Prefs::GetInt(key, -1);
        eng::Prefs::Close();
        return value;
    }
};

}  // namespace test
