// The update check and the pack downloads as the composed client runs them: the phone's answers,
// the error collector and the scripts' pack operations, against a local update server.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ClientApp.hpp"
#include "engine/storage/Prefs.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "src/util/Helper.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

namespace {

constexpr const char* kManifestPath = "fenn/androidxin/Vorlandis_fantiban/version.xml";

struct Bundle {
    std::string name;
    int pack = 0;
    int zip = 0;
    std::string content;
};

class UpdateFlow : public ::testing::Test {
  protected:
    test::TempDir dir{"vorupdflow"};
    test::TestHttpServer server;
    app::ClientOptions options;
    std::string out;  // standard output of the run: loading-screen texts and boxes

    void SetUp() override {
        server.ServeFolder(dir / "srv");
        options.appDir = (dir / "app").string();
        options.dataDir = (dir / "data").string();
        options.luaPath = (dir / "lua/?.lua").string();
        options.overrides = {"update_host=" + server.BaseUrl(),
                             "channel=0"};  // no phone unless a case gives one
        dir.Write("lua/SceneManager.lua", "return {}");
        dir.Write("lua/Main.lua", "function Main_Update() Application.Quit(0) end");
        std::filesystem::create_directories(dir / "app/StreamingAssets");
    }

    /// The remote manifest (no digests: the sizes are checked) and the bundles on its mirror.
    void Publish(const std::vector<Bundle>& bundles) {
        std::string xml = fmt::format("<root ver=\"1\" url=\"{0}\">\n", server.Url("/m1/"));
        for (const Bundle& b : bundles) {
            xml += fmt::format(
                "<file name=\"{0}\" type=\"ui\" pack=\"{1}\" zip=\"{2}\" size=\"{3}\" ver=\"1\"/>\n", b.name,
                b.pack, b.zip, b.content.size());
            if (!b.content.empty() && b.zip == 0) dir.Write("srv/m1/" + b.name, b.content);
        }
        dir.Write(std::string("srv/") + kManifestPath, xml + "</root>\n");
    }

    void Phone(const std::string& answers) {
        dir.Write("phone.json", "{\"answers\": {" + answers + "}}");
        options.phoneFile = (dir / "phone.json").string();
        options.overrides.push_back("channel=507");
    }

    int Run() {
        testing::internal::CaptureStdout();
        int code = app::RunClient(options);
        out = testing::internal::GetCapturedStdout();
        return code;
    }

    bool Printed(std::string_view text) const { return out.find(text) != std::string::npos; }

    std::string Pref(const char* key) {
        if (!eng::Prefs::Open(dir / "data/prefs.sqlite")) return "<no settings store>";
        std::string value = eng::Prefs::GetString(key);
        eng::Prefs::Close();
        return value;
    }
};

// Scripts reach the update context through the helper library after the hand-over: the status of
// an inactive pack, starting it, and every notice of its downloads.
TEST_F(UpdateFlow, ScriptsStartAPackAndHearOfEachOfItsDownloads) {
    test::LogCapture logs;
    Publish({{"ui_base", 0, 0, "base"}, {"ui_p3a", 3, 0, "aaaaa"}, {"ui_p3b", 3, 0, "bbbbbb"}});
    dir.Write("lua/Main.lua", R"(
        local heard = {}
        function Main_OnDownloadFinish(result, kind, pack, name)
            heard[#heard + 1] = string.format("%d|%s|%d|%s", result, kind, pack, name)
        end
        local frame = 0
        function Main_Update()
            frame = frame + 1
            if frame == 1 then
                GameObject.Find("LoadingScreen"):SetActive(false)  -- bundle notices come while it is hidden
                Prefs.SetString("before", tostring(Helper.GetDownloadPackStatus(3)))
                Helper.StartDownloadPack(3, 1)
                Prefs.SetString("started", tostring(Helper.GetDownloadPackStatus(3)))
            elseif #heard >= 4 then
                Prefs.SetString("after", tostring(Helper.GetDownloadPackStatus(3)))
                Prefs.SetString("heard", table.concat(heard, ";"))
                Application.Quit(0)
            end
        end
    )");
    options.fixedDt = 0.02;
    options.frames = 200000;
    ASSERT_EQ(Run(), 0);
    EXPECT_FALSE(logs.Contains("StartDownloadPack !loading_over"));
    EXPECT_EQ(Pref("before"), "1");
    EXPECT_EQ(Pref("started"), "2");
    EXPECT_EQ(Pref("after"), "0");
    EXPECT_EQ(Pref("heard"), "1||3|;1|ui|3|ui_p3a;1|ui|3|ui_p3b;1||0|");
    EXPECT_EQ(dir.Read("data/ui_p3a"), "aaaaa");
    EXPECT_EQ(dir.Read("data/ui_p3b"), "bbbbbb");
}

// The phone's answers reach the update check: a mobile network asks before downloading, too
// little storage waits. Neither run gets to the mirror or the scripts.
TEST_F(UpdateFlow, ThePhoneIsAskedAboutTheNetworkAndTheStorage) {
    struct Case {
        std::string answers;
        std::string box;
    };
    const Case cases[] = {
        {R"("getNetwork": {"result": "4g"}, "getAvailableInternalMemorySize": {"result": 1000000000})",
         "[message] 当前未使用Wifi，需更新资源才能进游戏，是否使用手机流量下载资源？[00FF00](约0.01K)"},
        {R"("getNetwork": {"result": "wifi"}, "getAvailableInternalMemorySize": {"result": 4})",
         "[message] [E71F19]剩余存储空间不足0.01K！[-]"},
    };
    Publish({{"ui_a", 0, 0, "aaaaaaaaaa"}});
    for (const Case& c : cases) {
        test::LogCapture logs;
        Phone(c.answers);
        options.timeLimit = 6;  // real time: the boxes wait in real seconds
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(Printed(c.box)) << c.box << "\n" << out;
        EXPECT_FALSE(logs.Contains("运行lua：Main")) << c.box;
        EXPECT_EQ(server.RequestCount("/m1/ui_a"), 0u) << c.box;
    }
}

// A desktop run needs no phone file and no channel setting: the stand-in answers as a healthy
// phone (Wi-Fi, the disk's real free space), and so does a file for the methods it leaves out.
TEST_F(UpdateFlow, WithoutAPhoneFileTheDefaultChannelUpdatesAndHandsOver) {
    Publish({{"ui_a", 0, 0, "aaaaaaaaaa"}});
    for (bool file : {false, true}) {
        std::filesystem::remove_all(dir / "data");
        test::LogCapture logs;
        options.overrides = {"update_host=" + server.BaseUrl()};  // channel 507, the default
        options.phoneFile.clear();
        if (file) {
            dir.Write("phone.json", R"({"answers": {"getNetwork": {"result": "wifi"}}})");
            options.phoneFile = (dir / "phone.json").string();
        }
        options.fixedDt = 0.02;
        options.frames = 200000;
        ASSERT_EQ(Run(), 0) << file;
        EXPECT_TRUE(logs.Contains("channel=507")) << file;
        EXPECT_TRUE(logs.Contains("运行lua：Main")) << file;
        EXPECT_EQ(dir.Read("data/ui_a"), "aaaaaaaaaa") << file;
        EXPECT_FALSE(Printed("[message]")) << out;
        EXPECT_EQ(logs.Count("default answers of a healthy phone"), 1) << file;
    }
}

// On an emulator every compressed built-in bundle is unpacked before the hand-over; elsewhere
// those of order 2 wait until after it.
TEST_F(UpdateFlow, AnEmulatorUnpacksEveryBundleAtStart) {
    test::TempDir scratch{"vorupdflow-zip"};
    auto plain = scratch.Write("in", std::string(3000, 'z'));
    ASSERT_TRUE(
        ZIPWrapper::CompressFileLZMA(plain.string(), (dir / "app/StreamingAssets/ui_late.zip").string()));
    dir.Write("app/StreamingAssets/version.xml",
              "<root><file name=\"ui_late\" type=\"ui\" zip=\"2\" ver=\"1\"/></root>");
    Publish({{"ui_late", 0, 2, std::string(3000, 'z')}});
    dir.Write("lua/Main.lua", fmt::format(R"(
        local f = io.open("{0}", "rb")
        Prefs.SetString("unpacked at hand-over", f and "yes" or "no")
        if f then f:close() end
        function Main_Update() Application.Quit(0) end
    )",
                                          (dir / "data/ui_late").string()));
    options.fixedDt = 0.02;
    options.frames = 200000;
    for (bool emulator : {true, false}) {
        std::filesystem::remove_all(dir / "data");
        Phone(fmt::format(R"("isEmulator": {{"result": {0}}}, "getNetwork": {{"result": "wifi"}},
                             "getAvailableInternalMemorySize": {{"result": 1000000000}})",
                          emulator ? "true" : "false"));
        ASSERT_EQ(Run(), 0);
        EXPECT_EQ(Printed("[loading] 检测到模拟器，正在解压全部资源，请稍候"), emulator) << out;
        EXPECT_EQ(Pref("unpacked at hand-over"), emulator ? "yes" : "no");
    }
}

// A bundle that fails on every mirror goes to the error collector as an exception and to the
// engine log with its reason; the game still starts.
TEST_F(UpdateFlow, ABundleThatFailsEverywhereIsReportedWithItsReason) {
    test::LogCapture logs;
    Publish({{"ui_gone", 0, 0, ""}, {"ui_ok", 0, 0, "ok"}});
    const std::string reported = (dir / "reported").string();
    server.Route("/collector/reportex", [&](const test::RecordedRequest&) {
        std::ofstream(reported) << "1";
        return test::HttpReply{};
    });
    options.overrides.push_back(fmt::format("collector_host=127.0.0.1:{0}", server.Port()));
    dir.Write("lua/Main.lua", fmt::format(R"(
        function Main_Update()
            local f = io.open("{0}", "rb")
            if f then f:close(); Application.Quit(0) end
        end
    )",
                                          reported));
    options.fixedDt = 0.02;
    options.frames = 200000;
    // The zone the scripts last chose reaches the report through the client's zone source.
    Helper::tZoneID_ = 7;
    Helper::tZoneName_ = "east 7";
    const int code = Run();
    Helper::ResetFields();
    ASSERT_EQ(code, 0);
    const std::string message = "获取 ui_gone 失败 error = HTTP 404 ";
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, message));
    auto reports = server.RequestsTo("/collector/reportex");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Param("type"), "Exception");
    EXPECT_EQ(reports[0].Param("msg"), message);
    EXPECT_EQ(reports[0].Param("zoneID"), "7");
    EXPECT_EQ(reports[0].Param("zoneName"), "east 7");
    EXPECT_EQ(dir.Read("data/ui_ok"), "ok");
}

// A bad manifest key is a bad setting: the client does not start.
TEST_F(UpdateFlow, AMalformedManifestKeyIsAStartUpError) {
    for (const std::string& key : {std::string("abc"), std::string(63, 'a') + "g", std::string(66, '0')}) {
        test::LogCapture logs;
        options.overrides = {"update_host=" + server.BaseUrl(), "manifest_public_key=" + key};
        options.frames = 3;
        EXPECT_EQ(Run(), 1) << key;
        EXPECT_TRUE(logs.Contains(eng::LogType::Error, "manifest_public_key")) << key;
        EXPECT_EQ(server.RequestCount(), 0u) << key;
    }
}

}  // namespace
