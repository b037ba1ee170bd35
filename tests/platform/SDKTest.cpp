#include <functional>
#include <nlohmann/json.hpp>

#include "engine/input/Input.hpp"
#include "src/core/Bootstrap.hpp"
#include "tests/platform/PlatformFixture.hpp"

namespace {

using eng::PhoneValue;
using I32 = std::int32_t;
using I64 = std::int64_t;
using Str = std::string;

class SDKTest : public test::PlatformTest {};

std::string LoginResult(const std::string& userId, const std::string& token,
                        const std::string& channel = "c0ffee0000000001") {
    return nlohmann::json{
        {"result", "1"},
        {"userinfo",
         {{"channeluserid", userId}, {"token", token}, {"channelid", channel}, {"productcode", "p-9"}}}}
        .dump();
}

TEST_F(SDKTest, CallsReachThePhoneByNameWithTheirArgumentsInOrder) {
    phone->SetAnswer("recharge", {.result = true});
    struct Case {
        std::function<void()> call;
        const char* method;
        std::vector<PhoneValue> args;
    } cases[] = {
        {[] { SDK::login(); }, "sdkDoLogin", {}},
        {[] { SDK::loginWx(); }, "sdkDoLoginWX", {}},
        {[] { SDK::loginGoogle(); }, "sdkLoginGoogle", {}},
        {[] { SDK::loginFB(); }, "sdkLoginFB", {}},
        {[] { SDK::loginVisitor(); }, "sdkLoginVisitor", {}},
        {[] { SDK::exit(); }, "exitSDK", {}},
        {[] { SDK::RecordEvent("lv", "10", "up"); }, "RecordEvent", {Str("lv"), Str("10"), Str("up")}},
        {[] {
             SDK::submitRoleData("key", "z1", "Zone", "r9", "Hero", 45, 1600000000, 300, 2, "Guild",
                                 1600000100, 3);
         },
         "submitRoleData",
         {Str("z1"), Str("Zone"), Str("r9"), Str("Hero"), I64(45), I64(1600000000), I32(300), I32(2),
          Str("Guild"), I64(1600000100), I32(3)}},
        {[] { SDK::recharge(6, 9000000001, "t", "d", "pn", "g1", "gn", "x", 7, 1, "cb", "z", "zn", "ios"); },
         "recharge",
         {I32(6), I64(9000000001), Str("t"), Str("d"), Str("pn"), Str("g1"), Str("gn"), Str("x"), I32(7),
          I32(1), Str("cb"), Str("z"), Str("zn"), Str("ios")}},
        {[] { SDK::getUUID(); }, "getUUID", {}},
        {[] { SDK::isEmulator(); }, "isEmulator", {}},
        {[] { SDK::OpenUrl("http://x"); }, "OpenUrl", {Str("http://x")}},
        {[] { SDK::SelectImage("OnImage"); }, "SelectImage", {Str("OnImage")}},
        {[] { SDK::getPhoneInfo(); }, "getPhoneInfo", {}},
        {[] { SDK::getNetWorkType(); }, "getNetwork", {}},
        {[] { SDK::SendDataToSdk("d"); }, "GetDataFromLua", {Str("d")}},
        {[] { SDK::QuitGame(); }, "QuitGame", {}},
        {[] { SDK::CheckAutoLogin(); }, "CheckAgain", {}},
        {[] { SDK::openNaverCafeApp(); }, "openNaverCafeApp", {}},
        {[] { SDK::showNaverCafe(); }, "showNaverCafe", {}},
        {[] { SDK::firstTimeExperience("a"); }, "firstTimeExperience", {Str("a")}},
        {[] { SDK::retention("b"); }, "retention", {Str("b")}},
        {[] { SDK::purchaseCompleteLog("o", "p", "n", 9.99, "c"); },
         "purchaseCompleteLog",
         {Str("o"), Str("p"), Str("n"), 9.99, Str("c")}},
        {[] { SDK::OpenCsCenter(); }, "OpenCsCenter", {}},
        {[] { SDK::getAvailableInternalMemorySize(); }, "getAvailableInternalMemorySize", {}},
        {[] { SDK::getAvailableExternalMemorySize(); }, "getAvailableExternalMemorySize", {}},
        {[] { SDK::getTotalInternalMemorySize(); }, "getTotalInternalMemorySize", {}},
        {[] { SDK::getTotalExternalMemorySize(); }, "getTotalExternalMemorySize", {}},
    };
    for (const auto& c : cases) {
        phone->ClearCalls();
        c.call();
        auto calls = phone->Calls();
        ASSERT_EQ(calls.size(), 1u) << c.method;
        EXPECT_EQ(calls[0].method, c.method);
        ASSERT_EQ(calls[0].args.size(), c.args.size()) << c.method;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(calls[0].args[i], c.args[i]) << c.method << " argument " << i;
            EXPECT_STREQ(eng::PhoneTypeName(calls[0].args[i]), eng::PhoneTypeName(c.args[i]))
                << c.method << " " << i;
        }
    }
    // The local ones make no call at all.
    phone->ClearCalls();
    SDK::logout();
    SDK::setRoleData("r", "n", "1", "z", "zn");
    SDK::charge();
    SDK::I4EnterCenter();
    EXPECT_EQ(SDK::GetJavaManifestValue("x"), "");
    EXPECT_EQ(phone->CallCount(), 0u);
}

TEST_F(SDKTest, UUIDIsAskedOnceAndKept) {
    EXPECT_EQ(SDK::UUID(), "phone-uuid-1");
    // Changing the phone's answer exposes a missing cache: a second question would return "other"
    // and raise the call count to 2.
    phone->SetAnswer("getUUID", {.result = std::string("other")});
    EXPECT_EQ(SDK::UUID(), "phone-uuid-1");
    EXPECT_EQ(phone->CallCount("getUUID"), 1u);
}

TEST_F(SDKTest, ChannelNoneAnswersDefaultsWithoutCalling) {
    // The SDK component already exists at this point, so the channel has to be read at the time of
    // each call. With 0, calls that return something give fixed or engine values, the memory sizes
    // being the largest signed 32-bit number, and the rest do nothing.
    eng::Settings::Instance().Set("channel", 0);
    EXPECT_EQ(SDK::getNetWorkType(), "WIFI");
    EXPECT_EQ(SDK::getAvailableInternalMemorySize(), 2147483647);
    EXPECT_EQ(SDK::getAvailableExternalMemorySize(), 2147483647);
    EXPECT_EQ(SDK::getTotalInternalMemorySize(), 2147483647);
    EXPECT_EQ(SDK::getTotalExternalMemorySize(), 2147483647);
    EXPECT_TRUE(SDK::recharge(6, 1, "t", "d", "p", "g", "gn", "x", 0, 1, "cb", "z", "zn", "i"));
    EXPECT_FALSE(SDK::isEmulator());
    EXPECT_EQ(SDK::getPhoneInfo(), "");
    EXPECT_EQ(SDK::getUUID().size(), 32u);  // the engine's device identifier
    SDK::login();
    SDK::exit();
    SDK::RecordEvent("a", "b", "c");
    EXPECT_EQ(phone->CallCount(), 0u);
}

TEST_F(SDKTest, PhoneFailuresRaiseToTheCaller) {
    phone->SetAnswer("sdkDoLogin", {.error = "activity gone"});
    EXPECT_THROW(SDK::login(), eng::PhoneError);
    // A successful answer of the wrong type counts as a failure as well: getNetWorkType() needs a
    // string and gets a bool.
    phone->SetAnswer("getNetwork", {.result = true});
    EXPECT_THROW(SDK::getNetWorkType(), eng::PhoneError);
}

TEST_F(SDKTest, SdkCallbackLoginSetsTheStateOnlyForCodeZero) {
    // Code 1 carries a complete id and parameter, so only the code can be what keeps the state
    // empty and the scripts uncalled.
    Message("OnSdkCallback", R"({"type":"login","code":1,"id":"u1","sdkLoginParam":"tok-1"})");
    EXPECT_EQ(GameLuaAPI::Uid, "");
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "");
    EXPECT_TRUE(ScriptLog().empty());

    const std::string ok = R"({"type":"login","code":0,"id":"u1","sdkLoginParam":"tok-1"})";
    Message("OnSdkCallback", ok);
    EXPECT_EQ(GameLuaAPI::Uid, "u1");
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "tok-1");
    // The script receives the phone's JSON text unchanged, not a rebuilt version, so whatever
    // reads it in LoginOK sees the original fields.
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{"LoginOK(" + ok + ")"});
    ASSERT_TRUE(AwaitRequests(server, 1, "/collector/StepRecord"));
    auto step = server.RequestsTo("/collector/StepRecord")[0];
    EXPECT_EQ(step.Param("step"), "5");
    // The spelling is part of what is sent to the collector, so correcting it on one side alone
    // breaks this check.
    EXPECT_EQ(step.Param("desc"), "user loin ok");
    EXPECT_EQ(step.Param("uuid"), "phone-uuid-1");
}

TEST_F(SDKTest, SdkCallbackOtherTypes) {
    Message("OnSdkCallback", R"({"type":"init","code":0})");
    ASSERT_TRUE(AwaitRequests(server, 1, "/collector/StepRecord"));
    EXPECT_EQ(server.RequestsTo("/collector/StepRecord")[0].Param("desc"), "sdk start ok");

    // Code 1 hands the decision to the script's Exit() and leaves the application running; code 5
    // below does neither; code 0 at the end quits directly.
    Message("OnSdkCallback", R"({"type":"exit","code":1})");
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{"Exit()"});
    EXPECT_FALSE(eng::Application::QuitRequested());
    Message("OnSdkCallback", R"({"type":"exit","code":5})");
    EXPECT_FALSE(eng::Application::QuitRequested());

    GameLuaAPI::Uid = "u1";
    Message("OnSdkCallback", R"({"type":"logout"})");
    EXPECT_EQ(GameLuaAPI::Uid, "");
    EXPECT_EQ(ScriptLog().back(), "Logout()");

    Message("OnSdkCallback", R"({"type":"pay","code":0})");
    Message("OnSdkCallback", R"({"code":0})");
    // The two entries are Exit() and Logout(). The count therefore also proves that exit code 5,
    // the unhandled type "pay" and the message without a type called no script.
    EXPECT_EQ(ScriptLog().size(), 2u);

    Message("OnSdkCallback", R"({"type":"exit","code":0})");
    // QuitRequested() is an optional exit code, so this passes only if a quit was requested and
    // its code is 0; an empty optional does not equal 0.
    EXPECT_EQ(eng::Application::QuitRequested(), 0);
}

TEST_F(SDKTest, AMessageMissingAFieldIsLostAndChangesNothing) {
    // The id is present and only sdkLoginParam is missing, yet Uid must stay empty. The handler
    // therefore has to read all the fields before it writes any state. The next message lacks
    // channelid and productcode, and "seven" is not a number.
    Message("OnSdkCallback", R"({"type":"login","code":0,"id":"u1"})");
    Message("OmbrelLoginResult", R"({"result":"1","userinfo":{"channeluserid":"u2","token":"t2"}})");
    Message("SetLoginType", "seven");
    EXPECT_EQ(GameLuaAPI::Uid, "");
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "");
    EXPECT_EQ(GameLuaAPI::LoginType, 0);
    EXPECT_TRUE(ScriptLog().empty());
    EXPECT_EQ(server.RequestCount("/login/check.html"), 0u);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "phone message OnSdkCallback failed"));
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "phone message OmbrelLoginResult failed"));
}

TEST_F(SDKTest, AggregatorLoggedOutAfterOurOwnLogoutCallsNoScriptOnce) {
    GameLuaAPI::Uid = "u1";
    SDK::SdkUserID = "u1";
    // Our own logout clears Uid at once but leaves SdkUserID until the aggregator confirms.
    // isLogOut marks that the coming "0" result is the echo of this call: it is swallowed and the
    // flag dropped, so the second "0" is taken as a logout from outside and reaches the script.
    SDK::logout();
    EXPECT_TRUE(SDK::isLogOut);
    EXPECT_EQ(GameLuaAPI::Uid, "");
    Message("OmbrelLoginResult", R"({"result":"0"})");
    EXPECT_TRUE(ScriptLog().empty());
    EXPECT_FALSE(SDK::isLogOut);
    EXPECT_FALSE(SDK::SdkUserID.has_value());
    Message("OmbrelLoginResult", R"({"result":"0"})");
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{"Logout()"});
}

TEST_F(SDKTest, AggregatorLoginPostsTheCheckAndLogsInWhenItAnswers) {
    server.Serve("/login/check.html", "0", "text/plain");
    const std::string result = LoginResult("cu-1", "tok en/1");
    Message("OmbrelLoginResult", result);
    EXPECT_EQ(GameLuaAPI::Uid, "cu-1");
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "tok en/1");
    EXPECT_EQ(GameLuaAPI::LoginUserJson, result);
    EXPECT_EQ(ScriptLog(), std::vector<std::string>{"LoginOK(" + result + ")"});
    EXPECT_TRUE(world.Logs().Contains("登功:cu-1===sdk:c0ffee0000000001"));

    ASSERT_TRUE(AwaitRequests(server, 1, "/login/check.html"));
    auto post = server.RequestsTo("/login/check.html")[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_NE(post.body.find("sdk=c0ffee0000000001"), std::string::npos) << post.body;
    EXPECT_NE(post.body.find("app=p-9"), std::string::npos);
    EXPECT_NE(post.body.find("uin=cu-1"), std::string::npos);
    // The token is escaped into the field, and the form escapes the field again.
    EXPECT_NE(post.body.find("sess=tok%2520en%252F1"), std::string::npos) << post.body;

    // "0" on the first login: nobody to log out, and the login still completes (the answer may
    // reach the main thread a frame after the server saw the request).
    StepUntilAnswered([&] { return ScriptLog().size() >= 2; });
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"LoginOK(" + result + ")", "LoginOK()"}));
    EXPECT_EQ(SDK::SdkUserID, "cu-1");
    EXPECT_TRUE(world.Logs().Contains("Post text:0"));

    // "0" again, now with a confirmed user: log out first, then in.
    ClearScriptLog();
    const std::string second = LoginResult("cu-2", "tok-2");
    Message("OmbrelLoginResult", second);
    ASSERT_TRUE(AwaitRequests(server, 2, "/login/check.html"));
    StepUntilAnswered([&] { return ScriptLog().size() >= 3; });
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"LoginOK(" + second + ")", "Logout()", "LoginOK()"}));
    EXPECT_EQ(SDK::SdkUserID, "cu-2");
}

TEST_F(SDKTest, AFailedCheckStopsTheLogin) {
    server.FailWithStatus("/login/check.html", 500, "oops");
    Message("OmbrelLoginResult", LoginResult("cu-1", "tok-1"));
    // Waits until the answer has been handled, not just until the request was seen; otherwise a
    // late second LoginOK would slip past the next check.
    ASSERT_TRUE(AwaitRequests(server, 1, "/login/check.html"));
    EXPECT_EQ(ScriptLog().size(), 1u);  // only the first LoginOK
    EXPECT_FALSE(SDK::SdkUserID.has_value());
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "Post error:"));
}

TEST_F(SDKTest, ResultTwoStartsTheLoginAgain) {
    Message("OmbrelLoginResult", R"({"result":"2"})");
    EXPECT_EQ(phone->CallCount("sdkDoLogin"), 1u);
}

TEST_F(SDKTest, TokenCheckGoesToThePrimaryOrByPrefixTheSecondaryHostWithTheSignature) {
    test::TestHttpServer primary({.tls = true}), secondary({.tls = true});
    eng::WebRequest::SetTrustedCertificates(primary.CertificatePem() + secondary.CertificatePem());
    for (auto* s : {&primary, &secondary}) s->Serve("/api/cp/checkToken", "{}", "application/json");
    auto hostOf = [](const test::TestHttpServer& s) { return "127.0.0.1:" + std::to_string(s.Port()); };
    eng::Settings::Instance().Set("token_check_hosts",
                                  nlohmann::json::array({hostOf(primary), hostOf(secondary)}));

    Message("OmbrelLoginResult", LoginResult("cu-1", "abc+1", "a1b2c3d4e5f60718"));
    ASSERT_TRUE(AwaitRequests(primary, 1, "/api/cp/checkToken"));
    auto get = primary.RequestsTo("/api/cp/checkToken")[0];
    EXPECT_EQ(get.Param("appid"), "20171234");
    EXPECT_EQ(get.Param("umid"), "cu-1");
    EXPECT_EQ(get.Param("token"), "abc+1");
    // md5("20171234|Sx8kQ2pw|abc+1|cu-1")
    EXPECT_EQ(get.Param("sig"), "1280754d0c57cd8f8f25a03aa8dcd16c");
    EXPECT_EQ(secondary.RequestCount(), 0u);

    Message("OmbrelLoginResult", LoginResult("cu-2", "TSTxyz", "a1b2c3d4e5f60718"));
    ASSERT_TRUE(AwaitRequests(secondary, 1, "/api/cp/checkToken"));
    EXPECT_EQ(primary.RequestCount(), 1u);

    // Another channel: no token check.
    Message("OmbrelLoginResult", LoginResult("cu-3", "tok", "ffff000000000000"));
    ASSERT_TRUE(AwaitRequests(server, 3, "/login/check.html"));
    EXPECT_EQ(primary.RequestCount() + secondary.RequestCount(), 2u);
    eng::WebRequest::SetTrustedCertificates("");
}

TEST_F(SDKTest, ExitResultQuitsOnlyWhenTheSdkSaysSo) {
    struct Case {
        const char* text;
        bool quits;
    } cases[] = {
        {R"({"result":"1","data":""})", true},
        {R"({"result":"0","data":"true"})", true},
        {R"({"result":"0","data":"false"})", false},
        {R"({"result":"2","data":"true"})", false},
    };
    for (const auto& c : cases) {
        eng::Application::Reset();
        Message("OmbrelExitResult", c.text);
        EXPECT_EQ(eng::Application::QuitRequested().has_value(), c.quits) << c.text;
        EXPECT_TRUE(world.Logs().Contains(std::string("sdk exit result ") + c.text));
    }
    Message("OmbrelPayResult", "paid 6");
    EXPECT_TRUE(world.Logs().Contains(" sdk  pay result paid 6"));
}

TEST_F(SDKTest, SimpleMessagesReachTheirScriptsAndState) {
    Message("ImageHandle", R"({"path":"/sd/a.png","func":"OnImage"})");
    Message("GetSdkStringToken", "s1");
    Message("GetSdkTwoStr", "s2");
    Message("RunLuaFunction", "Refresh");
    Message("SetLoginType", "3");
    Message("SetSdkParam", "param-x");
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"OnImage(/sd/a.png)", "GetSdkStr(s1)",
                                                     "GetSdkTwoStr(s2)", "Refresh()"}));
    EXPECT_EQ(GameLuaAPI::LoginType, 3);
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "param-x");

    Message("OnIOSInit", "0");
    Message("OnIOSLogin", "ios-user");
    EXPECT_EQ(GameLuaAPI::Uid, "ios-user");
    EXPECT_EQ(GameLuaAPI::SdkLoginParam, "");
    EXPECT_EQ(ScriptLog().back(), "LoginOK()");
    ASSERT_TRUE(AwaitRequests(server, 1, "/collector/StepRecord"));
    EXPECT_EQ(server.RequestsTo("/collector/StepRecord")[0].Param("step"), "5");
}

TEST_F(SDKTest, ScreenShotWritesThePictureAndTellsThePhoneItsPath) {
    Message("ScreenShot", "");
    const std::string expected = dir.path().string() + "/Screenshot.png";
    EXPECT_EQ(SDK::ScreenshotPath(), expected);
    auto calls = phone->CallsTo("GetScreenShot");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<PhoneValue>{expected});
    // The first eight bytes are the PNG signature, which shows that a real picture was written and
    // not just a file with the right name.
    EXPECT_EQ(dir.Read("Screenshot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(SDKTest, BackKeyReleaseLeavesThroughTheSdk) {
    eng::Input::Install();
    GameLuaAPI::Uid = "u1";
    // Press and release are queued ahead with times 0 and 0.15, so they are due at different
    // moments as the world steps.
    eng::Input::Queue({.time = 0, .kind = eng::InputEvent::Kind::KeyDown, .key = eng::KeyCode::Escape});
    eng::Input::Queue({.time = 0.15, .kind = eng::InputEvent::Kind::KeyUp, .key = eng::KeyCode::Escape});
    auto& hook = Bootstrap::GetHooks().onBackKey;
    ASSERT_TRUE(hook);
    // The test calls the hook itself after each frame. The five frames run past the release, so a
    // count of exactly one exitSDK call shows that neither the press nor the later frames trigger
    // another.
    for (int i = 0; i < 5; ++i) {
        world.Step();
        hook();
    }
    EXPECT_EQ(phone->CallCount("exitSDK"), 1u);
    EXPECT_EQ(GameLuaAPI::Uid, "");
    // Input was installed by this test and the fixture does not reset it, so it is put back here.
    eng::Input::Reset();
}

}  // namespace
