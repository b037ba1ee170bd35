// The update check and the pack downloads as the composed client runs them: the phone's answers,
// the error collector and the scripts' pack operations, against a local update server.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "app/ClientApp.hpp"
#include "engine/assets/BundleWriter.hpp"
#include "engine/core/Time.hpp"
#include "engine/storage/Prefs.hpp"
#include "src/resources/ServerLayout.hpp"
#include "src/resources/VersionManifest.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "src/util/Helper.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

namespace {

constexpr const char* kManifestPath = "fenn/androidxin/Vorlandis_fantiban/version.xml";
// The first key pair of RFC 8032's Ed25519 test vectors.
constexpr const char* kPrivateKey = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr const char* kPublicKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

std::string SignedBy(const std::string& bytes, const char* privateKey = kPrivateKey) {
    std::string error;
    std::string signature = ManifestSignature::Sign(bytes, privateKey, error);
    if (signature.empty()) throw std::runtime_error(error);
    return signature;
}

struct Bundle {
    std::string name;
    int pack = 0;
    int zip = 0;
    std::string content;
    std::string md5;  ///< none when empty
};

/// The MD5 of `bytes` as lower-case hex, worked out here rather than by the code under test.
std::string Md5Of(std::string_view bytes) {
    unsigned char digest[16];
    std::size_t size = 0;
    EVP_Q_digest(nullptr, "MD5", nullptr, bytes.data(), bytes.size(), digest, &size);
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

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
    /// `ver` is the manifest's and each bundle's version; `rootExtra` more attributes of "root".
    void Publish(const std::vector<Bundle>& bundles, int ver = 1, const std::string& rootExtra = {}) {
        std::string xml =
            fmt::format("<root ver=\"{0}\" url=\"{1}\" {2}>\n", ver, server.Url("/m1/"), rootExtra);
        for (const Bundle& b : bundles) {
            xml += fmt::format(
                "<file name=\"{0}\" type=\"ui\" pack=\"{1}\" zip=\"{2}\" size=\"{3}\" ver=\"{4}\"{5}/>\n",
                b.name, b.pack, b.zip, b.content.size(), ver, b.md5.empty() ? "" : " md5=\"" + b.md5 + "\"");
            if (!b.content.empty() && b.zip == 0) dir.Write("srv/m1/" + b.name, b.content);
        }
        dir.Write(std::string("srv/") + kManifestPath, xml + "</root>\n");
        if (signing) dir.Write(std::string("srv/") + kManifestPath + ".sig", SignedBy(xml + "</root>\n"));
    }

    /// From now on the client checks signatures and Publish signs the manifest.
    void Sign() {
        signing = true;
        options.overrides.push_back(std::string("manifest_public_key=") + kPublicKey);
    }
    bool signing = false;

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

    void ForgetPref(const char* key) {
        if (!eng::Prefs::Open(dir / "data/prefs.sqlite")) return;
        eng::Prefs::DeleteKey(key);
        eng::Prefs::Close();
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
// engine log with its reason; the game does not start without it (nothing stands in for it on a
// first launch): the player is told and offered a retry.
TEST_F(UpdateFlow, ABundleThatFailsEverywhereIsReportedWithItsReason) {
    test::LogCapture logs;
    Publish({{"ui_gone", 0, 0, ""}, {"ui_ok", 0, 0, "ok"}});
    server.Route("/collector/reportex", [&](const test::RecordedRequest&) { return test::HttpReply{}; });
    options.overrides.push_back(fmt::format("collector_host=127.0.0.1:{0}", server.Port()));
    dir.Write("lua/Main.lua", "Prefs.SetString('ran', 'yes')");
    options.timeLimit = 2;  // real seconds: the report goes over the network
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
    EXPECT_TRUE(Printed("[message] 资源下载失败，请检查网络后重试！")) << out;
    EXPECT_EQ(Pref("ran"), "");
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

// The zone list runs as code in the scripts: with a manifest key it reaches them only when its
// signature verifies; otherwise the request ends as a transport error with no text. Without a
// key it is handed over as it is.
TEST_F(UpdateFlow, AZoneListReachesTheScriptsOnlyWhenItsSignatureVerifies) {
    const std::string zones = "return { { name = \"z\", ip = \"127.0.0.1\", port = 9 } }\n";
    struct Case {
        const char* what;
        bool key;
        std::string signature;  // "" for none served
        bool handedOver;
    };
    const Case cases[] = {
        {"signed by the key", true, SignedBy(zones), true},
        {"no signature", true, "", false},
        {"signed by another key", true,
         SignedBy(zones, "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb"), false},
        {"the signature of other text", true, SignedBy(zones + " "), false},
        {"no key set: not checked", false, "", true},
    };
    dir.Write("lua/Main.lua", R"(
        local function keep(tag, r)
            Prefs.SetString(tag .. ".text", r.text)
            Prefs.SetString(tag .. ".error", r.error)
        end
        coroutine.start(function()
            local zone = WebRequest.New(GameGlobal.url_zone_)
            coroutine.www(zone)
            keep("zone", zone)
            local gat = WebRequest.New(GameGlobal.url_zone3_)
            while not gat.isDone do coroutine.step(1) end
            keep("gat", gat)
            Application.Quit(0)
        end)
    )");
    options.fixedDt = 0.02;
    options.frames = 200000;
    const std::vector<std::string> paths = {std::string(ServerLayout::kZonePath),
                                            std::string(ServerLayout::kZoneGatPath)};
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "data");
        std::filesystem::remove_all(dir / "srv");
        options.overrides = {"update_host=" + server.BaseUrl(), "channel=0"};
        signing = false;
        if (c.key) Sign();
        Publish({{"ui_a", 0, 0, "a"}});
        for (const std::string& path : paths) {
            dir.Write("srv" + path, zones);
            if (!c.signature.empty()) dir.Write("srv" + path + ".sig", c.signature);
        }
        test::LogCapture logs;
        ASSERT_EQ(Run(), 0) << c.what;
        for (const char* tag : {"zone", "gat"}) {
            const std::string text = Pref((std::string(tag) + ".text").c_str());
            const std::string error = Pref((std::string(tag) + ".error").c_str());
            if (c.handedOver) {
                EXPECT_EQ(text, zones) << c.what << " " << tag;
                EXPECT_EQ(error, "") << c.what << " " << tag;
            } else {
                EXPECT_EQ(text, "") << c.what << " " << tag;
                EXPECT_NE(error.find("signature"), std::string::npos)
                    << c.what << " " << tag << ": " << error;
            }
        }
        EXPECT_EQ(logs.Contains(eng::LogType::Error, "signature refused"), !c.handedOver) << c.what;
    }
}

// A signed manifest older than the one accepted before is a replay: refused with a tip, and the
// installed content keeps running; the same version again or a newer one is taken.
TEST_F(UpdateFlow, AnOlderManifestIsRefusedAndTheInstalledVersionKeepsRunning) {
    struct Case {
        int ver;
        std::string content;
        bool taken;
    };
    const Case cases[] = {{1, "one", false}, {2, "two-b", true}, {3, "three", true}};
    dir.Write("lua/Main.lua", "Prefs.SetString('ran', 'yes') function Main_Update() Application.Quit(0) end");
    options.fixedDt = 0.02;
    options.frames = 200000;
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "data");
        options.overrides = {"update_host=" + server.BaseUrl(), "channel=0"};
        Sign();
        Publish({{"ui_a", 0, 0, "two"}}, 2);
        ASSERT_EQ(Run(), 0);
        ASSERT_EQ(dir.Read("data/ui_a"), "two");

        Publish({{"ui_a", 0, 0, c.content}}, c.ver);
        test::LogCapture logs;
        ForgetPref("ran");
        ASSERT_EQ(Run(), 0) << c.ver;
        EXPECT_EQ(Pref("ran"), "yes") << c.ver;
        EXPECT_EQ(dir.Read("data/ui_a"), c.taken ? c.content : "two") << c.ver;
        EXPECT_EQ(logs.Contains(eng::LogType::Error, "older than version 2"), !c.taken) << c.ver;
        EXPECT_EQ(Printed("继续使用已安装的资源"), !c.taken) << c.ver << "\n" << out;
        EXPECT_NE(dir.Read("data/version.xml").find(fmt::format("ver=\"{0}\"", c.taken ? c.ver : 2)),
                  std::string::npos)
            << c.ver;
    }
}

// A manifest at or past its expiry is refused: on a first launch nothing runs and the player is
// told; with a version installed, that one keeps running. One second before it, it is taken.
TEST_F(UpdateFlow, AManifestAtOrPastItsExpiryIsRefused) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1798968615));
    eng::FakeWallClock clock(now);
    struct Case {
        const char* what;
        std::int64_t expiresIn;  // seconds from now
        bool installedBefore;
        bool runs;
    };
    const Case cases[] = {
        {"one second left", 1, false, true},
        {"expires now", 0, false, false},
        {"expired an hour ago", -3600, false, false},
        {"expired, a version installed", -1, true, true},
    };
    dir.Write("lua/Main.lua", "Prefs.SetString('ran', 'yes') function Main_Update() Application.Quit(0) end");
    options.fixedDt = 0.02;
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "data");
        options.overrides = {"update_host=" + server.BaseUrl(), "channel=0"};
        Sign();
        options.frames = 200000;
        options.timeLimit.reset();
        options.fixedDt = 0.02;
        if (c.installedBefore) {
            Publish({{"ui_a", 0, 0, "old"}}, 1);
            ASSERT_EQ(Run(), 0) << c.what;
            ForgetPref("ran");
        }
        const std::string expires = VersionManifest::FormatUtcTime(1798968615 + c.expiresIn);
        Publish({{"ui_a", 0, 0, "new"}}, 2, "expires=\"" + expires + "\"");
        if (!c.runs) {  // real seconds: the refusals come from the network
            options.frames.reset();
            options.fixedDt.reset();
            options.timeLimit = 2;
        }
        test::LogCapture logs;
        ASSERT_EQ(Run(), 0) << c.what;
        EXPECT_EQ(Pref("ran"), c.runs ? "yes" : "") << c.what;
        EXPECT_EQ(logs.Contains(eng::LogType::Error, "expired at " + expires), c.expiresIn <= 0) << c.what;
        const bool taken = c.expiresIn > 0;
        EXPECT_EQ(std::filesystem::exists(dir / "data/ui_a") ? dir.Read("data/ui_a") : "", taken ? "new"
                                                                                           : c.installedBefore
                                                                                               ? "old"
                                                                                               : "")
            << c.what;
        if (!c.runs) EXPECT_TRUE(Printed("网络环境不佳")) << c.what << "\n" << out;
    }
}

// Every body fetched from a server has a cap (fetch_max_bytes), with or without an announced
// length, and the cap is the reason given: for the scripts' requests and for the manifest.
TEST_F(UpdateFlow, EveryFetchedBodyHasACapThatIsNamedWhenHit) {
    const std::size_t cap = 100000;
    server.Serve("/at-cap", std::string(cap, 'a'));
    server.Serve("/over-cap", std::string(cap + 1, 'a'));
    server.Endless("/chunked", true);
    server.Endless("/until-close", false);
    Publish({{"ui_a", 0, 0, "a"}});
    dir.Write("lua/Main.lua", fmt::format(R"(
        coroutine.start(function()
            for _, path in ipairs({{"at-cap", "over-cap", "chunked", "until-close"}}) do
                local r = WebRequest.New("{0}/" .. path)
                coroutine.www(r)
                Prefs.SetString(path .. ".size", tostring(#r.text))
                Prefs.SetString(path .. ".error", r.error)
            end
            Application.Quit(0)
        end)
    )",
                                          server.BaseUrl()));
    options.overrides.push_back(fmt::format("fetch_max_bytes={0}", cap));
    options.fixedDt = 0.02;
    options.frames = 200000;
    ASSERT_EQ(Run(), 0);
    const std::string refused = fmt::format("body exceeds {0} bytes (fetch_max_bytes)", cap);
    EXPECT_EQ(Pref("at-cap.size"), std::to_string(cap));
    EXPECT_EQ(Pref("at-cap.error"), "");
    for (const char* path : {"over-cap", "chunked", "until-close"}) {
        EXPECT_EQ(Pref((std::string(path) + ".size").c_str()), "0") << path;
        EXPECT_EQ(Pref((std::string(path) + ".error").c_str()), refused) << path;
    }

    // A manifest or a signature that never ends is a failed fetch, its reason the cap.
    for (const std::string& endless :
         {std::string("/") + kManifestPath, std::string("/") + kManifestPath + ".sig"}) {
        server.ClearFaults();
        std::filesystem::remove_all(dir / "data");
        Sign();
        Publish({{"ui_a", 0, 0, "a"}});
        server.Endless(endless, true);
        dir.Write("lua/Main.lua", "Prefs.SetString('ran', 'yes')");
        options.frames.reset();
        options.fixedDt.reset();
        options.timeLimit = 2;
        test::LogCapture logs;
        ASSERT_EQ(Run(), 0);
        EXPECT_TRUE(logs.Contains(refused)) << endless;
        EXPECT_EQ(Pref("ran"), "") << endless;
    }
}

// What a deployment leaves open is said once a launch: a plain http update host and a missing
// manifest key; an https host with a key says nothing. (A host without a scheme does not start:
// ClientSettingsTest.)
TEST_F(UpdateFlow, AnOpenDeploymentIsWarnedAboutOnce) {
    Publish({{"ui_a", 0, 0, "a"}});
    const std::string host = server.BaseUrl();
    struct Case {
        std::string host;
        bool key;
        const char* hostWarning;  // nullptr: none
        bool keyWarning;
    };
    const Case cases[] = {
        {host, false, "is plain http", true},
        {"https://127.0.0.1:1", true, nullptr, false},
    };
    options.fixedDt = 0.02;
    options.frames = 300;
    for (const Case& c : cases) {
        options.overrides = {"update_host=" + c.host, "channel=0"};
        signing = false;
        if (c.key) Sign();
        Publish({{"ui_a", 0, 0, "a"}});
        test::LogCapture logs;
        Run();
        EXPECT_EQ(logs.Count("update_host \""), c.hostWarning ? 1 : 0) << c.host;
        if (c.hostWarning) EXPECT_TRUE(logs.Contains(eng::LogType::Warning, c.hostWarning)) << c.host;
        EXPECT_EQ(logs.Count("manifest_public_key is not set"), c.keyWarning ? 1 : 0) << c.host;
    }
}

// A bit flipped in the installed script bundle is found before anything runs on it (every entry
// is read to its end, so its CRC is checked): the copy is fetched again and the game starts on
// the published scripts.
TEST_F(UpdateFlow, ADamagedInstalledBundleIsFoundByItsCrcAndFetchedAgain) {
    std::string main = "Prefs.SetString('ran', 'published') function Main_Update() Application.Quit(0) end\n";
    for (int i = 0; i < 20; ++i) main += fmt::format("-- line {0} of the published script\n", i);
    auto made = eng::BundleWriter::WriteEntries({{"Main.lua", main}, {"SceneManager.lua", "return {}"}},
                                                dir / "srv/m1/lua");
    ASSERT_TRUE(made) << made.error;
    const std::string published = dir.Read("srv/m1/lua");
    std::filesystem::remove(dir / "lua/Main.lua");
    std::filesystem::remove(dir / "lua/SceneManager.lua");
    Publish({{"lua", 0, 0, published}});
    options.fixedDt = 0.02;
    options.frames = 200000;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(Pref("ran"), "published");
    ASSERT_EQ(server.RequestCount("/m1/lua"), 1u);

    // One bit in the middle of Main.lua's stored data; the size stays.
    std::string damaged = published;
    const auto u16 = [&](std::size_t at) {
        return std::size_t(std::uint8_t(damaged[at])) | std::size_t(std::uint8_t(damaged[at + 1])) << 8;
    };
    ASSERT_EQ(damaged.substr(30, 8), "Main.lua");
    const std::size_t data = 30 + u16(26) + u16(28);
    const std::size_t stored = u16(18) | u16(20) << 16;
    damaged[data + stored / 2] = static_cast<char>(damaged[data + stored / 2] ^ 0x08);
    dir.Write("data/lua", damaged);
    ForgetPref("ran");
    test::LogCapture logs;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Pref("ran"), "published");
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "lua in the data folder is damaged"));
    EXPECT_EQ(server.RequestCount("/m1/lua"), 2u);
    EXPECT_EQ(dir.Read("data/lua"), published);
}

// One manifest vouches for the whole set the game starts on: when a mirror still serves the old
// bytes of a changed bundle, the game does not start on the old one beside the new others; the
// player is told and may retry.
TEST_F(UpdateFlow, TheGameNeverStartsOnBundlesOfTwoVersions) {
    dir.Write("lua/Main.lua", "Prefs.SetString('ran', 'yes') function Main_Update() Application.Quit(0) end");
    options.fixedDt = 0.02;
    options.frames = 200000;
    Publish({{"ui_a", 0, 0, "one!", Md5Of("one!")}, {"ui_b", 0, 0, "bbb", Md5Of("bbb")}}, 1);
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(Pref("ran"), "yes");
    ForgetPref("ran");

    // Version 2 changes both; the mirror has the new ui_b but still the old ui_a.
    Publish({{"ui_a", 0, 0, "two!", Md5Of("two!")}, {"ui_b", 0, 0, "BBB", Md5Of("BBB")}}, 2);
    dir.Write("srv/m1/ui_a", "one!");
    options.frames.reset();
    options.fixedDt.reset();
    options.timeLimit = 2;  // real seconds: nothing ends the run but the limit
    test::LogCapture logs;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Pref("ran"), "");
    EXPECT_TRUE(Printed("[message] 资源下载失败，请检查网络后重试！")) << out;
    EXPECT_EQ(dir.Read("data/ui_a"), "one!");
    EXPECT_EQ(dir.Read("data/ui_b"), "BBB");
    EXPECT_FALSE(logs.Contains("Main not found"));
}

}  // namespace
