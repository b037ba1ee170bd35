/*
 * Runs Lua snippets against the bound game core and checks what scripts can read, call and not
 * change. The fixture serves a skill table with one row from memory, creates Premier, and then
 * starts Lua with the core bindings registered. Eval turns an expression into a value that the
 * tests compare.
 */
#include <gtest/gtest.h>

#include "config/tables/Skill.pb.h"
#include "src/config/TableSource.hpp"
#include "src/core/CoreBindings.hpp"
#include "src/core/Premier.hpp"
#include "src/script/LuaManager.hpp"
#include "support/TestWorld.hpp"

namespace {

struct CoreBindingsTest : ::testing::Test {
    test::TestWorld world;
    void SetUp() override {
        schemes::Skill skills;
        auto* row = skills.add_items();
        row->set_id(1001);
        row->set_name("pg1");
        std::string bytes = skills.SerializeAsString();
        // The bytes are captured by copy because the reader outlives SetUp's locals.
        config::TableSource::SetReader([bytes](std::string_view name) -> std::optional<std::string> {
            if (name == "skill") return bytes;
            return std::string();  // every other table is empty
        });
        Premier::DestroyInstance();
        Premier::Instance().Create();
        // Registered before Create, so that the new Lua state is set up with the bindings.
        LuaManager::AddRegistrar(&RegisterCoreBindings);
        LuaManager::Instance().Create();
    }
    void TearDown() override {
        // Torn down in reverse order, scripts before the core they refer to.
        LuaManager::DestroyInstance();
        Premier::DestroyInstance();
        config::TableSource::Reset();
    }
    script::LuaValue Eval(const std::string& expression) {
        return LuaManager::Instance().DoString("return " + expression).at(0);
    }
};

TEST_F(CoreBindingsTest, ScriptsReachTheGameCoreAndItsTables) {
    EXPECT_EQ(Eval("MSG_MODULEID.MSG_MODULEID_AI").ToInt(), 24);
    EXPECT_TRUE(Eval("Premier.Instance.IsCreated").ToBool());
    // Time 0 is midnight UTC, which is 8 o'clock at UTC+8.
    EXPECT_EQ(Eval("Premier.Instance:GetDateTime(0).Hour").ToInt(), 8);
    EXPECT_EQ(Eval("Premier.Instance:GetSchemeCenter():GetSkillScheme():GetItem(1001).Name").ToString(),
              "pg1");
    // A missing row reaches scripts as nil, not as an error.
    EXPECT_TRUE(Eval("Premier.Instance:GetSchemeCenter():GetSkillScheme():GetItem(7) == nil").ToBool());
    EXPECT_EQ(Eval("GameGlobal.versionFileName").ToString(), "version.xml");
    EXPECT_EQ(Eval("HotResManager.UseHotBundle").ToBool(), true);
}

TEST_F(CoreBindingsTest, ReadOnlyMembersAndWrongCallsRaiseErrorsAndChangeNothing) {
    EXPECT_THROW(LuaManager::Instance().DoString("GameGlobal.packName = 'x'"), script::ScriptError);
    try {
        LuaManager::Instance().DoString("Premier.Instance:SetServerTime()");
        FAIL() << "no error";
    } catch (const script::ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("SetServerTime"), std::string::npos) << e.what();
    }
    // The same call with its argument works, so the error above came from the missing argument.
    LuaManager::Instance().DoString("Premier.Instance:SetServerTime(1000)");
    EXPECT_EQ(Premier::Instance().GetServerTime(), 1000u);
}

}  // namespace
