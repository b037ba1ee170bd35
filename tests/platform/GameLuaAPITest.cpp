// The game API as scripts see it.
#include "engine/core/Transform.hpp"
#include "tests/platform/PlatformFixture.hpp"

namespace {

using eng::PhoneValue;

class GameLuaAPITest : public test::PlatformTest {
  protected:
    // Puts "return " in front of the text, so it takes an expression and not statements. Only the
    // first value is kept, and no value at all gives a default LuaValue. Script errors pass
    // through to the test.
    script::LuaValue Eval(const std::string& expression) {
        auto r = LuaManager::Instance().DoString("return " + expression, "=test");
        return r.empty() ? script::LuaValue() : r.front();
    }
    // Gives the message of the script error, or an empty string when the code ran through, so
    // comparing with "" tells whether it raised.
    std::string ErrorOf(const std::string& code) {
        try {
            LuaManager::Instance().DoString(code, "=test");
        } catch (const script::ScriptError& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(GameLuaAPITest, ChannelAndItsEnumeration) {
    EXPECT_EQ(Eval("GameLuaAPI.Channel").ToInt(), 507);
    EXPECT_TRUE(Eval("GameLuaAPI.Channel == GameLuaAPI.ChannelID").ToBool());
    EXPECT_TRUE(Eval("GameLuaAPI.Channel == GameLuaAPI.eChannel.eChannel_Ombrel").ToBool());
    EXPECT_EQ(Eval("GameLuaAPI.eChannel.eChannel_None").ToInt(), 0);
    int count =
        Eval("(function() local n = 0 for _ in pairs(GameLuaAPI.eChannel) do n = n + 1 end return n end)()")
            .ToInt();
    EXPECT_GE(count, 110);
    EXPECT_LE(count, 130);
    EXPECT_TRUE(GameLuaAPI::IsKnownChannel(507));
    EXPECT_FALSE(GameLuaAPI::IsKnownChannel(99999));

    eng::Settings::Instance().Set("channel", 0);
    EXPECT_TRUE(Eval("GameLuaAPI.Channel == GameLuaAPI.eChannel.eChannel_None").ToBool());
    EXPECT_EQ(Eval("GameLuaAPI.ChannelID").ToInt(), 0);

    EXPECT_NE(ErrorOf("GameLuaAPI.Channel = 3"), "");
    EXPECT_NE(ErrorOf("GameLuaAPI.ChannelID = 3"), "");
}

TEST_F(GameLuaAPITest, LoginPropertiesAreReadAndWrittenByScripts) {
    LuaManager::Instance().DoString(R"(
        GameLuaAPI.Uid = "u5"; GameLuaAPI.LoginType = 2; GameLuaAPI.Fauth = "f"
        GameLuaAPI.SdkLoginParam = "p"; GameLuaAPI.LoginUserJson = "{}")");
    // Script assignments land in the static C++ fields, and the read below comes back through the
    // script side.
    EXPECT_EQ(GameLuaAPI::Uid, "u5");
    EXPECT_EQ(GameLuaAPI::LoginType, 2);
    EXPECT_EQ(GameLuaAPI::Fauth, "f");
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "p");
    EXPECT_EQ(GameLuaAPI::LoginUserJson, "{}");
    EXPECT_EQ(Eval("GameLuaAPI.Uid").ToString(), "u5");
    EXPECT_TRUE(Eval("GameLuaAPI.New() ~= nil").ToBool());
}

TEST_F(GameLuaAPITest, RechargeGivesTheScriptNothingWhateverThePhoneAnswers) {
    // The phone answers true, so a forwarded answer would show up as a returned value.
    phone->SetAnswer("recharge", {.result = true});
    auto r = LuaManager::Instance().DoString(
        R"(return select('#', GameLuaAPI.Recharge(6, 123456789012, "t", "d", "pn", "g", "gn", "x", 1, 2, "cb", "z", "zn", "i")))",
        "=test");
    ASSERT_EQ(r.size(), 1u);
    // select('#') counts returned values, nil included, so 0 means that nothing at all came back.
    EXPECT_EQ(r[0].ToInt(), 0);
    auto calls = phone->CallsTo("recharge");
    ASSERT_EQ(calls.size(), 1u);
    // 123456789012 does not fit in 32 bits; the exact match shows that it reaches the phone as a
    // 64-bit integer, neither cut nor turned into a floating-point number.
    EXPECT_EQ(calls[0].args[1], PhoneValue(std::int64_t(123456789012)));
}

TEST_F(GameLuaAPITest, ForwardersReachTheSdkWithTheScriptsArguments) {
    LuaManager::Instance().DoString(R"(
        GameLuaAPI.SDKLogin(); GameLuaAPI.SDKLoginWX(); GameLuaAPI.SDKLoginGoogle(); GameLuaAPI.SDKLoginFB()
        GameLuaAPI.SDKLoginVisitor(); GameLuaAPI.SDKRecordtEvent("e", "p", "c"); GameLuaAPI.QuitGame()
        GameLuaAPI.CheckAutoLogin(); GameLuaAPI.SDKGetPhoneInfo(); GameLuaAPI.IsAndroidEmulator()
        GameLuaAPI.SendDataToSdk("s"); GameLuaAPI.OpenUrl("u"); GameLuaAPI.SelectImage("OnImage")
        GameLuaAPI.showNaverCafe(); GameLuaAPI.openNaverCafeApp(); GameLuaAPI.firstTimeExperience("f")
        GameLuaAPI.retention("r"); GameLuaAPI.purchaseCompleteLog("o", "p", "n", 1.5, "c"); GameLuaAPI.OpenCsCenter()
        GameLuaAPI.submitRoleData("k", "z", "zn", "r", "rn", 30, 1600000000, 5, 1, "party", 1600000001, 2)
        GameLuaAPI.SetRoleData("r", "n", "1", "z", "zn"); GameLuaAPI.EnterCenter()
        GameLuaAPI.SDKLoginOut())");
    std::vector<std::string> methods;
    for (const auto& c : phone->Calls()) methods.push_back(c.method);
    EXPECT_EQ(methods,
              (std::vector<std::string>{
                  "sdkDoLogin",      "sdkDoLoginWX",        "sdkLoginGoogle",   "sdkLoginFB",
                  "sdkLoginVisitor", "RecordEvent",         "QuitGame",         "CheckAgain",
                  "getPhoneInfo",    "isEmulator",          "GetDataFromLua",   "OpenUrl",
                  "SelectImage",     "showNaverCafe",       "openNaverCafeApp", "firstTimeExperience",
                  "retention",       "purchaseCompleteLog", "OpenCsCenter",     "submitRoleData",
                  "exitSDK"}));
    auto role = phone->CallsTo("submitRoleData")[0].args;
    EXPECT_EQ(role, (std::vector<PhoneValue>{std::string("z"), std::string("zn"), std::string("r"),
                                             std::string("rn"), std::int64_t(30), std::int64_t(1600000000),
                                             std::int32_t(5), std::int32_t(1), std::string("party"),
                                             std::int64_t(1600000001), std::int32_t(2)}));
    EXPECT_EQ(Eval("GameLuaAPI.GetJavaManifestValue('x')").ToString(), "");

    GameLuaAPI::Uid = "u1";
    LuaManager::Instance().DoString("GameLuaAPI.SDKLogOut()");
    EXPECT_EQ(GameLuaAPI::Uid, "");
    EXPECT_TRUE(SDK::isLogOut);

    // A phone-side failure is a script error.
    phone->SetAnswer("sdkDoLogin", {.error = "activity gone"});
    EXPECT_NE(ErrorOf("GameLuaAPI.SDKLogin()").find("activity gone"), std::string::npos);
}

TEST_F(GameLuaAPITest, WrongArgumentsNameTheMethodAndChangeNothing) {
    // One argument is missing here; in the next call a table stands where a number belongs.
    std::string e = ErrorOf("GameLuaAPI.SDKRecordtEvent('a', 'b')");
    EXPECT_NE(e.find("SDKRecordtEvent"), std::string::npos) << e;
    e = ErrorOf("GameLuaAPI.submitRoleData('k', 'z', 'zn', 'r', 'rn', {}, 1, 5, 1, 'p', 1, 2)");
    EXPECT_NE(e.find("submitRoleData"), std::string::npos) << e;
    // The arguments are checked before anything is forwarded, so a bad call leaves no half-done
    // work on the phone's side.
    EXPECT_EQ(phone->CallCount(), 0u);
}

TEST_F(GameLuaAPITest, DeviceAndSceneHelpers) {
    EXPECT_FALSE(Eval("GameLuaAPI.IsIPhoneX()").ToBool());
    EXPECT_EQ(Eval("GameLuaAPI.GetDeviceModel()").ToString(), eng::SystemInfo::deviceModel());
    eng::GameObject* box = eng::GameObject::Create("Box");
    LuaManager::Instance().DoString(R"(
        local box = GameObject.Find("Box")
        GameLuaAPI.SetPosition(box, 1, 2, 3)
        GameLuaAPI.SetPosition(box.transform, 4, 5, 6))");
    // The second call overwrites the first, so this proves only the transform form; the game
    // object form is checked on its own below.
    EXPECT_EQ(box->transform()->GetPosition(), eng::Vector3(4, 5, 6));
    LuaManager::Instance().DoString(R"(GameLuaAPI.SetPosition(GameObject.Find("Box"), 1, 2, 3))");
    EXPECT_EQ(box->transform()->GetPosition(), eng::Vector3(1, 2, 3));
}

}  // namespace
