#pragma once
// A fresh script state on a clean test world for each test, with a temporary folder for disk
// scripts and built-in resources, and helpers to run Lua snippets.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "src/script/LuaManager.hpp"
#include "src/script/LuaResLoader.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

namespace test {

class ScriptTest : public ::testing::Test {
  protected:
    ScriptTest() {
        LuaResLoader::ResetConfiguration();
        LuaResLoader::SetResourcesDir(dir.path() / "Resources");
        LuaManager::Instance().Create();
    }
    ~ScriptTest() override {
        LuaManager::DestroyInstance();
        LuaResLoader::ResetConfiguration();
    }

    LuaManager& Lua() { return LuaManager::Instance(); }
    std::vector<script::LuaValue> Run(std::string_view code) { return Lua().DoString(code, "=test"); }
    script::LuaValue Eval(std::string_view expression) {
        auto r = Run("return " + std::string(expression));
        return r.empty() ? script::LuaValue() : r.front();
    }
    /// Values left on the script stack (always 0 between calls).
    int StackTop();
    /// The message of the Lua error the code raises (empty if none).
    std::string ErrorOf(std::string_view code) {
        try {
            Run(code);
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return {};
    }

    TempDir dir{"vorscript"};
    TestWorld world{0.5};
};

}  // namespace test
