// Login tokens, session keys and the app secret never show in the clear in anything the client
// writes: the engine log, the log centre's file, the data folder, and requests that have no
// business carrying them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "src/logging/LogCenter.hpp"
#include "tests/platform/PlatformFixture.hpp"

namespace {

// Distinctive texts, so a plain substring search can tell whether one leaked. These tests plant
// the token and the session key themselves. kSecret is not passed in here, so it has to equal the
// app secret the client is configured with for the searches to mean anything.
constexpr const char* kToken = "TOKEN-55b1e2d9";
constexpr const char* kSessionKey = "SESSKEY-7f3a9c";
constexpr const char* kSecret = "Sx8kQ2pw";

class SecretsTest : public test::PlatformTest {};

TEST_F(SecretsTest, MaskingCoversTheLoginTextsShapes) {
    struct Case {
        std::string text;
        // Left empty when the case checks that other text survives, not that a value is hidden.
        std::string hidden;
    } cases[] = {
        {R"({"result":"1","userinfo":{"token":"abc123xyz","channeluserid":"u"}})", "abc123xyz"},
        {R"({"type":"login","code":0,"id":"u","sdkLoginParam":"p4r4m-value"})", "p4r4m-value"},
        {R"({"userinfo":"{\"token\":\"nested-tok\"}"})", "nested-tok"},
        {R"(sess=raw-session-text&uin=u)", ""},
    };
    for (const auto& c : cases) {
        std::string masked = SDK::MaskLogin(c.text);
        // Searching for an empty string gives position 0, never npos, so a case without a hidden
        // value would fail this check.
        if (!c.hidden.empty()) {
            EXPECT_EQ(masked.find(c.hidden), std::string::npos) << masked;
        }
        // Requiring "****" shows that the value was replaced and the text not simply dropped; the
        // last case requires that "uin=u" stays readable.
        EXPECT_NE(masked.find(c.hidden.empty() ? "uin=u" : "****"), std::string::npos) << masked;
    }
    // A token once seen is masked wherever it turns up later.
    eng::Phone::Send("OmbrelLoginResult", R"({"result":"0","userinfo":{"token":"seen-token-1"}})");
    world.Step();
    // The exact comparison shows that just the token is replaced: "?token=" before it and "&x"
    // after it survive.
    EXPECT_EQ(SDK::MaskLogin("error at ?token=seen-token-1&x"), "error at ?token=****&x");
}

TEST_F(SecretsTest, ALoginLeavesNoSecretInTheClearAnywhere) {
    test::TestHttpServer tokenService;
    tokenService.Serve("/api/cp/checkToken", R"({"code":0})", "application/json");
    eng::Settings::Instance().Set("token_check_hosts", nlohmann::json::array({tokenService.BaseUrl()}));
    server.Serve("/login/check.html", "0", "text/plain");
    LogCenter::Create();
    ASSERT_TRUE(LogCenter::OpenTrace(LogTraceType::File));

    Message(
        "OnSdkCallback",
        nlohmann::json{{"type", "login"}, {"code", 0}, {"id", "u1"}, {"sdkLoginParam", kSessionKey}}.dump());
    Message("OnSdkCallback",
            nlohmann::json{{"type", "init"}, {"code", 0}, {"sdkLoginParam", kSessionKey}}.dump());
    const std::string result = nlohmann::json{
        {"result", "1"},
        {"userinfo",
         {{"channeluserid", "cu-1"},
          {"token", kToken},
          {"channelid", "a1b2c3d4e5f60718"},
          {"productcode", "p"}}}}.dump();
    Message("OmbrelLoginResult", result);
    ASSERT_TRUE(AwaitRequests(server, 1, "/login/check.html"));
    ASSERT_TRUE(AwaitRequests(tokenService, 1, "/api/cp/checkToken"));
    Message("OmbrelExitResult", R"({"result":"2","data":")" + std::string(kToken) + R"("})");
    Message("OmbrelPayResult", std::string("order paid with ") + kToken);
    Message("RunLuaFunction", "Refresh");
    server.FailWithStatus("/login/check.html", 500, kToken);
    Message("OmbrelLoginResult", result);
    ASSERT_TRUE(AwaitRequests(server, 2, "/login/check.html"));
    world.Step(3);
    LogCenter::Release();  // flushes the file

    auto clear = [](const std::string& where, const std::string& text) {
        for (const char* secret : {kToken, kSessionKey, kSecret})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in the clear in " << where << ":\n"
                                                            << text;
    };
    auto entries = world.Logs().Entries();
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) clear("the engine log", e.message);
    EXPECT_TRUE(world.Logs().Contains("Info: "));
    EXPECT_TRUE(world.Logs().Contains("Post text:0"));

    bool sawLogFile = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        clear(entry.path().string(), bytes);
        sawLogFile |= entry.path().filename() == "Log.html";
    }
    EXPECT_TRUE(sawLogFile);

    // Only the login check and the token check carry the token, and nothing carries the secret.
    std::vector<test::RecordedRequest> all = server.Requests();
    for (const auto& r : tokenService.Requests()) all.push_back(r);
    for (const auto& r : all) {
        std::string wire = r.path + "?" + r.query + "\n" + r.body;
        for (const auto& [name, value] : r.headers) wire += "\n" + name + ": " + value;
        EXPECT_EQ(wire.find(kSecret), std::string::npos) << wire;
        if (r.path != "/login/check.html" && r.path != "/api/cp/checkToken") clear(r.path, wire);
    }
    EXPECT_GE(server.RequestCount("/collector/StepRecord"), 1u);
}

}  // namespace
