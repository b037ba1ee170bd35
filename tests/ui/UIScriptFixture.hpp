#pragma once
// A UI world that scripts drive: a 1280x720 screen, the UI types and their bindings in a fresh
// script state, scripted input reaching the UI camera, frames of 0.02 s.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/ui/UIEvents.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaResLoader.hpp"
#include "src/ui/UIBindings.hpp"
#include "src/ui/UITypes.hpp"
#include "support/TestWorld.hpp"

namespace test {

class UIScriptFixture : public ::testing::Test {
  protected:
    TestWorld world{0.02};

    UIScriptFixture() {
        eng::Screen::width = 1280;
        eng::Screen::height = 720;
        RegisterUITypes();
        LuaManager::AddRegistrar(&RegisterUIBindings);
        LuaResLoader::ResetConfiguration();
        LuaManager::Instance().Create();
        eng::Input::Reset();
        eng::Input::Install();
        eng::UICamera::Install();
    }
    ~UIScriptFixture() override {
        eng::Input::Reset();
        eng::UICamera::Reset();
        LuaManager::DestroyInstance();
        LuaResLoader::ResetConfiguration();
    }

    void Run(std::string_view code) { LuaManager::Instance().DoString(code, "=test"); }
    script::LuaValue Eval(std::string_view expression) {
        auto r = LuaManager::Instance().DoString("return " + std::string(expression), "=test");
        return r.empty() ? script::LuaValue() : r.front();
    }
    /// Queues scripted input (times from now) and runs the frames.
    void Play(const std::string& json, int frames) {
        const eng::InputScript script = eng::InputScript::Parse(json);
        for (eng::InputEvent e : script.Events()) {
            e.time += eng::Time::time;
            eng::Input::Queue(e);
        }
        world.Step(frames);
    }
};

}  // namespace test
