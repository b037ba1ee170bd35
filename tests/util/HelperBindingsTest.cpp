#include <gtest/gtest.h>

#include "engine/core/Transform.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaResLoader.hpp"
#include "src/util/Helper.hpp"
#include "src/util/HelperBindings.hpp"
#include "support/TestWorld.hpp"

namespace {

class HelperBindingsTest : public ::testing::Test {
  protected:
    // Registration comes before Create, so the state it makes already knows Helper and the UI
    // types. The world member is constructed before this body runs and is still there while the
    // destructor body runs.
    HelperBindingsTest() {
        Helper::ResetFields();
        Helper::ResetSceneServices();
        eng::RegisterUITypes();
        AddHelperBindings();
        LuaResLoader::ResetConfiguration();
        LuaManager::Instance().Create();
    }
    ~HelperBindingsTest() override {
        LuaManager::DestroyInstance();
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }
    // Puts return in front, so it takes an expression and not a statement, and keeps only the
    // first result. A chunk without results gives a default LuaValue.
    script::LuaValue Eval(std::string_view expression) {
        auto r = LuaManager::Instance().DoString("return " + std::string(expression), "=test");
        return r.empty() ? script::LuaValue() : r.front();
    }
    void Run(std::string_view code) { LuaManager::Instance().DoString(code, "=test"); }
    // An empty text means that no ScriptError was raised; other exception types pass through.
    std::string ErrorOf(std::string_view code) {
        try {
            Run(code);
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return {};
    }
    test::TestWorld world;
};

TEST_F(HelperBindingsTest, TextServicesReturnLuaValues) {
    EXPECT_EQ(Eval("Helper.GetCoreVer()").ToInt(), 101);
    EXPECT_EQ(Eval("Helper.StringToPrizes('1001x5+1002x1+x5')[1001]").ToInt(), 5);
    EXPECT_EQ(Eval("Helper.StringToParam('a=1&b&c=2').c").ToString(), "2");
    EXPECT_TRUE(Eval("next(Helper.StringToParam(nil)) == nil").ToBool());
    // ok and v are globals so that the Eval calls below can read them. The bad second field makes
    // ok false, yet v.x still holds the 1 parsed before it.
    Run("ok, v = Helper.CSVString2Vector3('1;x;3', Vector3.zero)");
    EXPECT_FALSE(Eval("ok").ToBool());
    EXPECT_EQ(Eval("v.x").ToNumber(), 1);
    // Without the default argument the vector itself is the first result, with no success flag in
    // front.
    EXPECT_EQ(Eval("Helper.CSVString2Vector3('1;2;3').z").ToNumber(), 3);
    EXPECT_EQ(Eval("#Helper.String2Ints('1;2;3')").ToInt(), 3);
    EXPECT_EQ(Eval("Helper.AntiCheatDecode(Helper.AntiCheatEncode(-42))").ToInt(), -42);
    EXPECT_EQ(Eval("Helper.GetDivideInt(0x12345678, 5)").ToInt(), 0x56);
    EXPECT_NE(ErrorOf("Helper.String2Floats('1;x')"), "");
}

TEST_F(HelperBindingsTest, SceneServicesTakeObjectsAndComponents) {
    Run(R"(
        root = GameObject.New('root')
        local a = GameObject.New('A'); a.transform:SetParent(root.transform)
        local x = GameObject.New('X'); x.transform:SetParent(a.transform)
        local b = GameObject.New('B'); b.transform:SetParent(x.transform)
        local b2 = GameObject.New('B'); b2.transform:SetParent(root.transform)
        found = Helper.GetChild(root, 'B')
        list = Helper.GetChildren(root.transform, 'B')
        label = GameObject.New('label'):AddComponent('UILabel')
        Helper.SetTimeText(label, 3725)
        Helper.SetTimeText(label, 61, 'CD ', nil)
    )");
    EXPECT_EQ(Eval("found.parent.gameObject.name").ToString(), "X");
    EXPECT_EQ(Eval("#list").ToInt(), 2);
    auto* label = eng::GameObject::Find("label")->GetComponent<eng::UILabel>();
    EXPECT_EQ(label->text(), "CD 00:01:01");

    Run("obj = GameObject.New('o'); Helper.SetObjectPositionOffset(obj, root.transform, Vector3.New(0, 1, "
        "0), 0)");
    EXPECT_EQ(Eval("Helper.GetObjectPosition(obj, false).y").ToNumber(), 1);
}

TEST_F(HelperBindingsTest, FieldsPropertiesAndTheCameraMoveNotification) {
    Run("Helper.SkillEffectLimitNum = 3; Helper.tPauseEffect_ = true; Helper.nGameNeedRam = 2^40");
    EXPECT_EQ(Helper::SkillEffectLimitNum, 3);
    EXPECT_TRUE(Helper::tPauseEffect_);
    EXPECT_EQ(Helper::nGameNeedRam, std::int64_t(1) << 40);
    EXPECT_EQ(Eval("Helper.strHeroWalkStepSound").ToString(), "QiTa_foot.mp3");
    Run("Helper.Hero = GameObject.New('hero'); Helper.StopGame = true");
    EXPECT_EQ(Helper::GetHero()->GetName(), "hero");
    EXPECT_TRUE(Helper::GetStopGame());
    EXPECT_NE(ErrorOf("Helper.tIs2D_ = true"), "") << "read-only";

    Run(R"(
        total = 0
        Helper.eCameraMove = function(x, y) total = total + x + y end
        Helper.FireCameraMove(1, 2)
        local extra = function(x, y) total = total + 100 end
        Helper.eCameraMove:Add(extra)
        Helper.FireCameraMove(1, 1)
        Helper.eCameraMove:Remove(extra)
        Helper.FireCameraMove(1, 1)
    )");
    // The first call adds 1 + 2 = 3, the second 2 from the original handler plus 100 from extra,
    // and the third only 2 because extra is gone: 107 in all.
    EXPECT_EQ(Eval("total").ToNumber(), 3 + 102 + 2);
    Run("Helper.eCameraMove = Helper.DCameraMove(function(x, y) moved = x * y end)");
    Helper::FireCameraMove(3, 4);
    EXPECT_EQ(Eval("moved").ToNumber(), 12);
    // Assigning replaces the handlers instead of adding one, so the function that summed into
    // total no longer counts.
    EXPECT_EQ(Eval("Helper.eCameraMove.Count").ToInt(), 1);
    Run("Helper.eCameraMove = nil");
    EXPECT_TRUE(Helper::eCameraMove.Empty());
}

TEST_F(HelperBindingsTest, AWrongCallNamesTheMemberAndChangesNothing) {
    const std::string error = ErrorOf("Helper.SetBit(1)");
    EXPECT_NE(error.find("SetBit"), std::string::npos) << error;
    // Neither a nil object nor a number may leave an entry in the pool, which the next line
    // checks.
    EXPECT_NE(ErrorOf("Helper.AddToModelPool(nil, 'm'); Helper.AddToModelPool(1, 'm')"), "");
    EXPECT_TRUE(Helper::m_modelPool.empty());
    EXPECT_EQ(Eval("Helper.GetModelPoolObj('none')").IsNil(), true);
    EXPECT_EQ(Eval("eGraphicsLevel.eGraphicsLevel_NoParticles").ToInt(), 3);
    Run("Helper.SetGraphicsLevel(eGraphicsLevel.eGraphicsLevel_HalfParticles)");
    EXPECT_EQ(Eval("Helper.GetGraphicsLevel()").ToInt(), 2);
}

}  // namespace
