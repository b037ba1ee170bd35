#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/Time.hpp"
#include "src/resources/ManifestBuilder.hpp"
#include "src/resources/VersionManifest.hpp"
#include "tests/resources/UpdateCheckFixture.hpp"

namespace {

using HR = HotResManager;
using test::BundleSpec;

class UpdateCheck : public test::UpdateFixture {
  protected:
    /// Sets up another check over the same screen and server, for tests that run several; the
    /// screen and the catalogue start afresh.
    void Prepare(UpdateContext& check, bool& went) {
        check.loadingUI = &screen;
        check.versionUrl = ctx.versionUrl;
        went = false;
        check.hooks.Go = [&went] { went = true; };
        screen = {};
        HR::Reset();
    }
};

TEST_F(UpdateCheck, EmptyVersionUrlUsesTheDocumentAndANonEmptyOneIsFollowed) {
    // The first document points elsewhere; the redirected one brings the mirrors and entries.
    std::vector<BundleSpec> real = {{"ui_real", 1, 0, 0, "real bundle"}};
    std::string redirected = ManifestXml(real, {"/m2/"});
    serverTree.Write("moved/version.xml", redirected);
    PublishBundles(real, {"/m2/"});
    std::string pointer = fmt::format(
        "<root versionurl=\"{0}\" url=\"http://127.0.0.1:1/never/\"><file name=\"ui_decoy\" "
        "ver=\"1\"/></root>",
        server.Url("/moved/version.xml"));
    for (int i = 1; i <= 3; ++i) serverTree.Write(fmt::format("v{0}/version.xml", i), pointer);

    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(HR::url_, std::vector<std::string>{server.Url("/m2/")});
    EXPECT_TRUE(HR::items_.ContainsKey("ui_real"));
    EXPECT_FALSE(HR::items_.ContainsKey("ui_decoy"));
    EXPECT_EQ(data.Read("ui_real"), "real bundle");
    EXPECT_TRUE(world.Logs().Contains("获取转换地址 " + server.Url("/moved/version.xml") + "?t="));
}

TEST_F(UpdateCheck, AnEmptyVersionUrlIsNotFollowed) {
    // The attribute is present but empty, which must behave as if it were absent: this document's
    // own mirrors and entries are used.
    PublishRemote({{"ui_a", 1, 0, 0, "a"}}, {"/m1/"}, "versionurl=\"\"");
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(HR::items_.ContainsKey("ui_a"));
    EXPECT_FALSE(world.Logs().Contains("获取转换地址"));
}

TEST(UpdateCheckParse, DisplayFactorFallsBackToOne) {
    const std::pair<const char*, double> cases[] = {{"abc", 1}, {"-2", 1},    {"0", 1},
                                                    {"", 1},    {"2.5", 2.5}, {"0.5", 0.5}};
    for (auto [text, expected] : cases)
        EXPECT_DOUBLE_EQ(VersionManifest::ParseShowRate(text), expected) << text;
}

TEST(UpdateCheckParse, BrokenManifestsAreRefusedWhole) {
    std::string error;
    EXPECT_FALSE(VersionManifest::ParseRemote("<other/>", "p", error));
    EXPECT_NE(error.find("root"), std::string::npos);
    EXPECT_FALSE(VersionManifest::ParseRemote("<root><f name=\"a\"/><f name=\"a\"/></root>", "p", error));
    EXPECT_NE(error.find("twice"), std::string::npos);
    // Unsafe names are dropped, not fatal.
    auto ok = VersionManifest::ParseRemote("<root><f name=\"../etc/passwd\"/><f name=\"ui_ok\"/></root>", "p",
                                           error);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->bundles.size(), 1u);
    EXPECT_EQ(ok->bundles[0].item.name, "ui_ok");
}

// Names a manifest may not use: a character reference hides what the name holds (a NUL cuts it
// short), and two names that differ only in letter case are one file on a phone's storage.
TEST(UpdateCheckParse, NamesWithReferencesAreSkippedAndCaseTwinsRefuseTheManifest) {
    std::string error;
    auto parsed = VersionManifest::ParseRemote(
        "<root><f name=\"nul&#0;x\"/><f name=\"ui&#97;\"/><f name=\"tab&#9;\"/><f name=\"ui_ok\"/></root>",
        "p", error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(parsed->bundles.size(), 1u);
    EXPECT_EQ(parsed->bundles[0].item.name, "ui_ok");
    for (const char* twins : {"<root><f name=\"pb\"/><f name=\"PB\"/></root>",
                              "<root><f name=\"ui/Bag\"/><f name=\"ui/bag\"/></root>"}) {
        error.clear();
        EXPECT_FALSE(VersionManifest::ParseRemote(twins, "p", error)) << twins;
        EXPECT_NE(error.find("letter case"), std::string::npos) << error;
    }
}

// The manifest's expiry: one exact form of UTC time, checked against known instants.
TEST(UpdateCheckParse, ExpiryTimesHaveOneForm) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2000-03-01T00:00:00Z", 951868800},
        {"2024-02-29T23:59:59Z", 1709251199},
        {"2027-01-03T09:30:15Z", 1798968615},
        {"2027-02-29T00:00:00Z", std::nullopt},
        {"2027-01-03T24:00:00Z", std::nullopt},
        {"2027-01-03 09:30:15Z", std::nullopt},
        {"2027-01-03T09:30:15", std::nullopt},
        {"2027-01-03T09:30:15+01:00", std::nullopt},
        {"1798968615", std::nullopt},
        {"", std::nullopt},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(VersionManifest::ParseUtcTime(text), expected) << text;
        if (expected) EXPECT_EQ(VersionManifest::FormatUtcTime(*expected), text);
    }
    std::string error;
    EXPECT_FALSE(VersionManifest::ParseRemote("<root expires=\"soon\"/>", "p", error));
    EXPECT_NE(error.find("expiry"), std::string::npos);
    auto parsed =
        VersionManifest::ParseRemote("<root ver=\"3\" expires=\"2027-01-03T09:30:15Z\"/>", "p", error);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->root.expires, 1798968615);
}

// Repeated failures wait longer each round, up to a minute: round starts at about 0, 1, 3, 7,
// 15, 31, 63, 123 and 183 s of real time, so nine rounds by 220 s (a fixed 1 s wait makes a
// couple of hundred, an uncapped doubling eight).
TEST_F(UpdateCheck, FailedRoundsBackOffUpToAMinute) {
    server.FailWithStatus("/v1/version.xml", 404);
    server.FailWithStatus("/v2/version.xml", 404);
    server.FailWithStatus("/v3/version.xml", 404);
    StartCheck();
    RunUntil([] { return eng::Time::unscaledTime >= 220; }, 60);
    ASSERT_GE(eng::Time::unscaledTime, 220);
    EXPECT_EQ(server.RequestCount("/v1/version.xml"), 9u);
}

// What stands in a file's place in the data folder never decides where the update writes: links
// (to a file, or a folder on the way) are removed rather than followed, and a folder where a
// file belongs is moved aside, nothing in it lost, and the file fetched again.
TEST_F(UpdateCheck, TheDataFolderIsWrittenWithoutFollowingLinksOrStoppingAtFolders) {
    namespace fs = std::filesystem;
    test::TempDir outside{"vorupd-outside"};
    outside.Write("victim.txt", "keep me");
    const std::string a = "bytes of a", x = "bytes of sub/x", b = "bytes of b";
    PublishRemote({{"ui_a", 1, 0, 0, a}, {"sub/x", 1, 0, 0, x}, {"ui_b", 1, 0, 0, b}});
    // A resumable part that points outside, a folder on the way that points outside, a folder
    // where a bundle belongs and one where the local manifest belongs.
    fs::create_symlink(outside / "victim.txt", data / "ui_a.download");
    fs::create_symlink(outside.path(), data / "sub");
    fs::create_directories(data / "ui_b");
    data.Write("ui_b/note.txt", "the player's own file");
    fs::create_directories(data / "version.xml");

    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(outside.Read("victim.txt"), "keep me");
    EXPECT_FALSE(fs::exists(outside / "x"));
    EXPECT_EQ(data.Read("ui_a"), a);
    EXPECT_FALSE(fs::is_symlink(data / "sub"));
    EXPECT_EQ(data.Read("sub/x"), x);
    EXPECT_EQ(data.Read("ui_b"), b);
    EXPECT_EQ(data.Read("ui_b.moved-aside-1/note.txt"), "the player's own file");
    EXPECT_TRUE(fs::is_regular_file(data / "version.xml"));
    EXPECT_NE(data.Read("version.xml").find("name=\"ui_b\""), std::string::npos);
}

TEST_F(UpdateCheck, AManifestWithoutRootOrWithADuplicateStopsWithAMessage) {
    for (const char* body : {"<nothing/>", "<root url=\"x\"><f name=\"ui_a\"/><f name=\"ui_a\"/></root>"}) {
        for (int i = 1; i <= 3; ++i) serverTree.Write(fmt::format("v{0}/version.xml", i), body);
        UpdateContext fresh;
        bool went = false;
        Prepare(fresh, went);
        ctx.host->StartRoutine(fresh.LoadVersionRemote());
        ASSERT_TRUE(RunUntil([&] { return fresh.checkFailed; })) << body;
        world.Step(20);
        EXPECT_FALSE(went) << body;
        ASSERT_EQ(screen.boxes.size(), 1u) << body;
        EXPECT_EQ(screen.boxes[0].second, 1);
        EXPECT_TRUE(HR::items_.empty() || std::string(body).find("twice") == std::string::npos);
    }
}

// Where each bundle comes from: built-in folder, data folder, unpacking or download.
TEST_F(UpdateCheck, ClassificationTable) {
    struct Case {
        const char* what;
        int pack, zip, builtIn, remote, local;  // -1: not listed
        bool localFile, zipDone, emulator;
        HR::ePath path;
        bool download, unpackNow, late;
    };
    const Case cases[] = {
        {"same version built in", 0, 0, 5, 5, -1, false, false, false, HR::ePath_StreamingAssets, false,
         false, false},
        {"newer remote", 0, 0, 5, 6, -1, false, false, false, HR::ePath_None, true, false, false},
        {"newer remote, data folder has it", 0, 0, 5, 6, 6, true, false, false, HR::ePath_PersistantDataPath,
         false, false, false},
        {"data folder later still", 0, 0, 5, 6, 7, true, false, false, HR::ePath_PersistantDataPath, false,
         false, false},
        {"manifest lists a file that is gone", 0, 0, 5, 6, 6, false, false, false, HR::ePath_None, true,
         false, false},
        {"pack 3 always downloaded", 3, 0, 9, 5, -1, false, false, false, HR::ePath_None, true, false, false},
        {"zip 1 unpacked now", 0, 1, 5, 5, -1, false, false, false, HR::ePath_PersistantDataPath, false, true,
         false},
        {"zip 2 late", 0, 2, 5, 5, -1, false, false, false, HR::ePath_PersistantDataPath, false, false, true},
        {"zip 2 already unpacked", 0, 2, 5, 5, 5, true, true, false, HR::ePath_PersistantDataPath, false,
         false, false},
        {"zip 2 on an emulator", 0, 2, 5, 5, -1, false, false, true, HR::ePath_PersistantDataPath, false,
         true, false},
        {"not built in, not local", 0, 0, -1, 1, -1, false, false, false, HR::ePath_None, true, false, false},
    };
    HR::SetUsePack(3);
    for (const Case& c : cases) {
        HR::items_.Clear();
        UpdateContext check;
        check.hooks.IsAndroidEmulator = [&] { return c.emulator; };
        HR::Item item;
        item.name = "ui_x";
        item.pack = c.pack;
        item.zipType = c.zip;
        item.ver = c.remote;
        item.size = 100;
        HR::items_.Add(item);
        if (c.builtIn >= 0) check.items_streamingassets_["ui_x"] = c.builtIn;
        if (c.local >= 0) check.items_persistantdatapath_["ui_x"] = c.local;
        if (c.zipDone) check.items_persistantdatapath_ziptype["ui_x"] = 1;
        std::filesystem::remove(data / "ui_x");
        if (c.localFile) data.Write("ui_x", std::string(100, 'o'));  // the size the manifest gives
        check.ClassifyBundles();
        const HR::Item& got = ItemOf("ui_x");
        EXPECT_EQ(got.path, c.path) << c.what;
        EXPECT_EQ(check.files_totalSize, c.download ? 100 : 0) << c.what;
        EXPECT_EQ(check.unZipNowList.size(), c.unpackNow ? 1u : 0u) << c.what;
        EXPECT_EQ(check.unZipNowTotal, c.unpackNow ? 100 : 0) << c.what;
        EXPECT_EQ(check.lateUnZipTotal, c.late ? 100 : 0) << c.what;
        EXPECT_EQ(got.zipStatus, c.late ? HR::eZipStatus_Wait : HR::eZipStatus_None) << c.what;
    }
}

TEST_F(UpdateCheck, BuiltInDataFolderAndDownloadEndToEnd) {
    std::vector<BundleSpec> remote = {{"ui_same", 5, 0, 0, "same v5"},
                                      {"ui_newer", 6, 0, 0, "newer v6"},
                                      {"ui_local", 6, 0, 0, "local v6"},
                                      {"ui_packed", 5, 0, 1, std::string(3000, 'z')}};
    PublishRemote(remote);
    PublishBuiltIn({{"ui_same", 5, 0, 0, "same v5"},
                    {"ui_newer", 5, 0, 0, "newer v5"},
                    {"ui_local", 5, 0, 0, "local v5"},
                    {"ui_packed", 5, 0, 1, std::string(3000, 'z')}});
    data.Write("ui_local", "local v6");
    data.Write("version.xml",
               "<root><file name=\"ui_local\" ver=\"6\" md5=\"\" pack=\"0\" zipDone=\"0\"/></root>");

    ASSERT_TRUE(RunCheck());

    EXPECT_EQ(ItemOf("ui_same").path, HR::ePath_StreamingAssets);
    EXPECT_EQ(ItemOf("ui_newer").path, HR::ePath_PersistantDataPath);
    EXPECT_EQ(data.Read("ui_newer"), "newer v6");
    EXPECT_EQ(ItemOf("ui_local").path, HR::ePath_PersistantDataPath);
    EXPECT_EQ(data.Read("ui_packed"), std::string(3000, 'z'));
    EXPECT_EQ(server.RequestCount("/m1/ui_same"), 0u);
    EXPECT_EQ(server.RequestCount("/m1/ui_local"), 0u);

    // The saved local manifest records the download and the unpack.
    VersionManifest::LocalManifest saved;
    std::string error;
    ASSERT_TRUE(saved.Load(data / "version.xml", error)) << error;
    EXPECT_EQ(saved.Versions().at("ui_newer"), 6);
    EXPECT_EQ(saved.ZipDone().at("ui_packed"), 1);
    EXPECT_FALSE(saved.ZipDone().contains("ui_same"));
}

// A damaged local manifest vouches for nothing: the launch goes on as a first one would, says
// why, and fetches again what it listed.
TEST_F(UpdateCheck, ADamagedLocalManifestCountsAsAnEmptyOne) {
    const char* damaged[] = {
        "<root><file name=\"ui_a\" ver=\"1\" md5=\"\" pa",  // cut while saving
        "\x01\x02 not xml",
        "<root><file name=\"ui_a\" ver=\"1\"/><file name=\"ui_a\" ver=\"1\"/></root>",
    };
    PublishRemote({{"ui_a", 1, 0, 0, "fresh"}});
    for (const char* text : damaged) {
        UpdateContext fresh;
        bool went = false;
        Prepare(fresh, went);
        server.ClearRequests();
        test::LogCapture logs;
        data.Write("ui_a", "stale");
        data.Write("version.xml", text);
        ctx.host->StartRoutine(fresh.LoadVersionRemote());
        // Until the queue worker is done too: it runs on the context of this round.
        ASSERT_TRUE(RunUntil([&] { return (went && !fresh.GetDownloadQueueStatus()) || fresh.checkFailed; }))
            << text;
        EXPECT_TRUE(went) << text;
        EXPECT_FALSE(fresh.checkFailed) << text;
        EXPECT_TRUE(screen.boxes.empty()) << text;
        EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "version.xml cannot be read")) << text;
        EXPECT_EQ(server.RequestCount("/m1/ui_a"), 1u) << text;
        EXPECT_EQ(data.Read("ui_a"), "fresh") << text;
    }
}

// Temporary files of killed runs go at start; those of a live writer and other files stay.
TEST_F(UpdateCheck, TemporaryFilesOfKilledRunsAreRemovedAtStart) {
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    struct Case {
        std::string file;
        bool kept;
    };
    const Case cases[] = {
        {fmt::format("ui_a.{0}.part", dead), false},
        {fmt::format("sub/ui_b.{0}-7.part", dead), false},
        {fmt::format("ui_c.{0}.part", getpid()), false},  // ours, from before this start
        {fmt::format("ui_d.{0}.part", getppid()), true},  // a live writer
        {"notes.part", true},
        {"ui_e.partial", true},
        {"ui_f", true},
    };
    for (const Case& c : cases) data.Write(c.file, "x");
    PublishRemote({{"ui_a", 1, 0, 0, "a"}});
    ASSERT_TRUE(RunCheck());
    for (const Case& c : cases) EXPECT_EQ(data.Exists(c.file), c.kept) << c.file;
    EXPECT_TRUE(world.Logs().Contains("removed 3 temporary files"));
}

// Only a package below the required version is refused; equal and newer ones go on.
TEST_F(UpdateCheck, OnlyAPackageBelowTheRequiredVersionIsRefused) {
    struct Case {
        int installed;
        bool refused;
    };
    const Case cases[] = {{2, true}, {3, false}, {4, false}};
    std::string channel =
        "<file type=\"channel\" name=\"com.taldrum.vorlandistest\" ver=\"3\" url=\"https://get/pkg\"/>\n";
    PublishRemote({{"ui_a", 1, 0, 0, "a"}}, {"/m1/"}, {}, channel);
    for (const Case& c : cases) {
        PublishBuiltIn(
            {}, fmt::format("<file type=\"channel\" name=\"com.taldrum.vorlandistest\" ver=\"{0}\"/>\n",
                            c.installed));
        UpdateContext fresh;
        bool went = false, quit = false;
        Prepare(fresh, went);
        fresh.hooks.Quit = [&] { quit = true; };
        fresh.hooks.OpenUrl = [](const std::string&) {};
        ctx.host->StartRoutine(fresh.LoadVersionRemote());
        if (c.refused) {
            ASSERT_TRUE(RunUntil([&] { return !screen.boxes.empty(); })) << c.installed;
            EXPECT_EQ(screen.boxes[0].first, "您当前的游戏版本过低，请前往下载最新版本！");
            screen.Press(2);
            ASSERT_TRUE(RunUntil([&] { return quit; })) << c.installed;
            EXPECT_FALSE(went);
        } else {
            ASSERT_TRUE(RunUntil([&] { return went && !fresh.GetDownloadQueueStatus(); })) << c.installed;
            EXPECT_TRUE(screen.boxes.empty()) << c.installed;
            EXPECT_FALSE(quit);
        }
        ctx.host->StopAllRoutines();  // nothing of this round may outlive its context
    }
}

// Known answers (RFC 1321) for both digests the update relies on: the client's and the packer's.
TEST(Md5Test, KnownAnswers) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, md5] : cases) {
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(UpdateContext::GetStreamMd5(bytes), md5) << text;
        EXPECT_EQ(ManifestBuilder::Md5Hex(bytes), md5) << text;
        EXPECT_EQ(test::Md5Of(text), md5) << text;
    }
}

// What the packer writes is what the client's update reads: its manifests, digests, compressed
// files and name map, end to end.
TEST_F(UpdateCheck, ThePackersOutputUpdatesTheClient) {
    std::map<std::string, std::string> plain = {{"ui_bag", "bag bytes"},
                                                {"ui_shop", std::string(9000, 's')},
                                                {"ui_late", std::string(5000, 'l')},
                                                {"ui_built", "built-in bytes"}};
    for (const auto& [name, bytes] : plain) scratch.Write("bundles/" + name, bytes);
    nlohmann::json content = {
        {"ver", 3},
        {"mirrors", {server.Url("/m1/")}},
        {"abcode", "hash"},
        {"bundles",
         {{{"name", "ui_bag"}, {"type", "ui"}, {"ver", 2}},
          {{"name", "ui_shop"}, {"type", "ui"}, {"zip", 1}, {"ver", 2}},
          {{"name", "ui_late"}, {"type", "ui"}, {"zip", 2}, {"ver", 2}},
          {{"name", "ui_built"}, {"type", "ui"}, {"ver", 2}, {"builtin", true}}}},
    };
    scratch.Write("content.json", content.dump());
    ManifestBuilder::Options options;
    options.content = scratch / "content.json";
    options.bundleDir = scratch / "bundles";
    options.remoteOut = serverTree / "v1/version.xml";
    options.builtinDir = app / "StreamingAssets";
    auto built = ManifestBuilder::Build(options);
    ASSERT_TRUE(built) << built.error;
    std::filesystem::create_directories(serverTree / "m1");
    for (const char* file : {"ui_bag", "ui_shop.zip", "ui_late.zip"})
        std::filesystem::copy_file(scratch / "bundles" / file, serverTree / "m1" / file);

    ASSERT_TRUE(RunCheck());
    for (const char* name : {"ui_bag", "ui_shop", "ui_late"}) {
        EXPECT_EQ(data.Read(name), plain[name]) << name;
        EXPECT_EQ(ItemOf(name).path, HR::ePath_PersistantDataPath) << name;
    }
    EXPECT_EQ(ItemOf("ui_built").path, HR::ePath_StreamingAssets);
    EXPECT_EQ(server.RequestCount("/m1/ui_built"), 0u);
    EXPECT_FALSE(world.Logs().Contains(eng::LogType::Error, "失败"));
    // The built-in copy lies under the name the name map gives it.
    std::string mapped = HR::DecodeStreamingAssetsFileName("ui_built");
    EXPECT_NE(mapped, "ui_built");
    EXPECT_EQ(app.Read("StreamingAssets/" + mapped), plain["ui_built"]);
}

TEST_F(UpdateCheck, LdayOpensAPackAfterSoManyDaysOfPlay) {
    auto now = eng::WallClock::FileTimeUtc();
    eng::Prefs::SetString("FirstGameTime", std::to_string(now - 8 * 864'000'000'000LL));
    PublishRemote(
        {{"ui_week", 1, 4, 0, "week", 7}, {"ui_month", 1, 5, 0, "month", 30}, {"ui_other", 1, 6, 0, "o"}});
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(HR::IsUsePack(4));
    EXPECT_FALSE(HR::IsUsePack(5));
    EXPECT_EQ(data.Read("ui_week"), "week");
    EXPECT_EQ(server.RequestCount("/m1/ui_month"), 0u);
    EXPECT_EQ(server.RequestCount("/m1/ui_other"), 0u);
}

TEST_F(UpdateCheck, NothingToDownloadSkipsTheNetworkQuestionAndTheProgress) {
    PublishRemote({{"ui_a", 1, 0, 0, "a"}});
    PublishBuiltIn({{"ui_a", 1, 0, 0, "a"}});
    // Mobile data would normally bring up the question, so the absence of boxes shows that it
    // depends on there being something to download.
    ctx.hooks.getNetWorkType = [] { return std::string("4G"); };
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(screen.boxes.empty());
    EXPECT_FALSE(screen.TipContains("正在更新资源"));
    EXPECT_TRUE(screen.TipContains("正在加载场景"));
}

TEST_F(UpdateCheck, MobileDataNeedsConsentAndTheBoxComesBackWhenDismissed) {
    // The 2048 bytes are multiplied by the display factor 2, so the box says 4.00K. The factor
    // changes only the text, and the file still arrives with 2048 bytes.
    PublishRemote({{"ui_a", 1, 0, 0, std::string(2048, 'a')}}, {"/m1/"}, "downshowsize=\"2\"");
    ctx.hooks.getNetWorkType = [] { return std::string("4g"); };
    StartCheck();
    ASSERT_TRUE(RunUntil([&] { return !screen.boxes.empty(); }));
    EXPECT_EQ(screen.boxes[0].first,
              "当前未使用Wifi，需更新资源才能进游戏，是否使用手机流量下载资源？[00FF00](约4.00K)");
    EXPECT_EQ(screen.boxes[0].second, 2);
    screen.Press(2);
    // The screen ignores a new box while one is showing, so a second entry means that the question
    // was asked again after being dismissed.
    ASSERT_TRUE(RunUntil([&] { return screen.boxes.size() == 2; }));
    EXPECT_EQ(server.RequestCount("/m1/ui_a"), 0u);
    screen.Press(1);
    ASSERT_TRUE(RunUntil([&] { return handedOver; }));
    EXPECT_EQ(data.Read("ui_a"), std::string(2048, 'a'));
}

TEST_F(UpdateCheck, StalledAndFailedManifestsMoveOnToTheNextUrl) {
    PublishRemote({{"ui_a", 1, 0, 0, "a"}});
    server.StallAfter("/v1/version.xml", 10);
    server.FailWithStatus("/v2/version.xml", 404);
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(world.Logs().Contains("LoadVersionRemote 下载数据5秒没动，当成失败 " +
                                      server.Url("/v1/version.xml")));
    EXPECT_TRUE(screen.TipContains("加载服务器版本信息文件失败，网络异常或者文件不存在1"));
    EXPECT_TRUE(screen.TipContains("加载服务器版本信息文件失败，网络异常或者文件不存在2"));
    EXPECT_EQ(server.RequestCount("/v3/version.xml"), 1u);
    EXPECT_TRUE(screen.boxes.empty());
}

TEST_F(UpdateCheck, SignedManifestsAreCheckedAndForgeriesCountAsFailedFetches) {
    const std::string privateKey = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
    std::string error;
    ctx.manifestPublicKey = ManifestSignature::PublicKeyOf(privateKey, error);
    PublishRemote({{"ui_a", 1, 0, 0, "a"}});
    std::string xml = serverTree.Read("v3/version.xml");
    serverTree.Write("v3/version.xml.sig", ManifestSignature::Sign(xml, privateKey, error));
    // v1: no signature at all; v2: the signature of other bytes.
    serverTree.Write("v2/version.xml.sig", ManifestSignature::Sign(xml + " ", privateKey, error));
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(screen.TipContains("网络异常或者文件不存在2"));
    EXPECT_EQ(data.Read("ui_a"), "a");
    // Refused signatures are errors that name the manifest, not just network trouble.
    for (const char* path : {"/v1/version.xml", "/v2/version.xml"})
        EXPECT_TRUE(world.Logs().Contains(eng::LogType::Error, "signature refused for " + server.Url(path)))
            << path;
    EXPECT_FALSE(
        world.Logs().Contains(eng::LogType::Error, "signature refused for " + server.Url("/v3/version.xml")));

    // With all three forged the player is told to check the network and it starts over.
    HR::Reset();
    serverTree.Write("v3/version.xml.sig", std::string(128, '0'));
    UpdateContext again;
    again.loadingUI = &screen;
    again.versionUrl = ctx.versionUrl;
    again.manifestPublicKey = ctx.manifestPublicKey;
    ctx.host->StartRoutine(again.LoadVersionRemote());
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount("/v1/version.xml") >= 3; }));
    ASSERT_FALSE(screen.boxes.empty());
    EXPECT_EQ(screen.boxes.back().first, "网络环境不佳，更新资源失败，请检查网络！");
    EXPECT_TRUE(HR::items_.empty());
}

TEST_F(UpdateCheck, AnOutdatedPackageCanOnlyBeReplacedOrQuit) {
    std::string channel =
        "<file type=\"channel\" name=\"com.taldrum.vorlandistest\" ver=\"3\" url=\"https://get/pkg\"/>\n";
    PublishRemote({{"ui_a", 1, 0, 0, "a"}}, {"/m1/"}, {}, channel);
    PublishBuiltIn({}, "<file type=\"channel\" name=\"com.taldrum.vorlandistest\" ver=\"2\"/>\n");
    std::vector<std::string> opened;
    bool quit = false;
    ctx.hooks.OpenUrl = [&](const std::string& url) { opened.push_back(url); };
    ctx.hooks.Quit = [&] { quit = true; };
    StartCheck();
    ASSERT_TRUE(RunUntil([&] { return !screen.boxes.empty(); }));
    EXPECT_EQ(screen.boxes[0], std::make_pair(std::string("您当前的游戏版本过低，请前往下载最新版本！"), 2));
    world.Step(30);
    EXPECT_FALSE(quit);
    screen.Press(1);
    ASSERT_TRUE(RunUntil([&] { return quit; }));
    EXPECT_EQ(opened, std::vector<std::string>{"https://get/pkg"});
    world.Step(10);
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(server.RequestCount("/m1/ui_a"), 0u);
}

TEST_F(UpdateCheck, TooLittleStorageWaitsUntilThereIsEnough) {
    PublishRemote({{"ui_a", 1, 0, 0, std::string(5000, 'a')}});
    std::int64_t freeBytes = 100;
    ctx.hooks.getAvailableInternalMemorySize = [&] { return freeBytes; };
    StartCheck();
    ASSERT_TRUE(RunUntil([&] { return !screen.boxes.empty(); }));
    // The amount shown is the full need, 5000 / 1024 = 4.88, and not the shortfall of 4900 bytes.
    EXPECT_NE(screen.boxes[0].first.find("剩余存储空间不足4.88K！"), std::string::npos);
    world.Step(100);
    EXPECT_FALSE(handedOver);
    // The hook reads this variable by reference. The flow asks again by itself, so it goes on and
    // hides the box without a button press.
    freeBytes = 1 << 20;
    ASSERT_TRUE(RunUntil([&] { return handedOver; }));
    EXPECT_FALSE(screen.boxShowing);
}

TEST(UpdateCheckFormat, FileSizes) {
    EXPECT_EQ(UpdateContext::GetFileSizeFormat(1536), "1.50K");
    // Exactly 1048576 bytes are still shown in K, and the larger sizes below are divided by
    // 1048576: 3000000 gives 2.86.
    EXPECT_EQ(UpdateContext::GetFileSizeFormat(1048576), "1024.00K");
    EXPECT_EQ(UpdateContext::GetFileSizeFormat(3000000), "2.86M");
    EXPECT_EQ(UpdateContext::GetFileSizeFormat(6000000), "5.72M");
}

TEST(ManifestSignatureTest, SignatureUrlKeepsTheQuery) {
    EXPECT_EQ(ManifestSignature::SignatureUrl("http://h/a/version.xml?t=5"),
              "http://h/a/version.xml.sig?t=5");
    EXPECT_EQ(ManifestSignature::SignatureUrl("http://h/version.xml"), "http://h/version.xml.sig");
    std::string error;
    EXPECT_FALSE(ManifestSignature::Verify("x", "zz", std::string(64, '0'), error));
}

}  // namespace

namespace {

// At launch a data-folder copy must have the manifest's size to count: a torn or padded one is
// fetched again, a whole one is kept.
TEST_F(UpdateCheck, ACopyOfTheWrongSizeIsFetchedAgainAtLaunch) {
    const std::string content(4000, 'c');
    struct Case {
        const char* label;
        std::string onDisk;
        std::size_t requests;
    };
    const Case cases[] = {
        {"whole", content, 0},
        {"torn", content.substr(0, 1000), 1},
        {"padded", content + "x", 1},
    };
    PublishRemote({{"ui_a", 3, 0, 0, content}});
    for (const Case& c : cases) {
        UpdateContext fresh;
        bool went = false;
        Prepare(fresh, went);
        server.ClearRequests();
        data.Write("ui_a", c.onDisk);
        data.Write("version.xml",
                   "<root><file name=\"ui_a\" ver=\"3\" md5=\"\" pack=\"0\" zipDone=\"0\"/></root>");
        ctx.host->StartRoutine(fresh.LoadVersionRemote());
        ASSERT_TRUE(RunUntil([&] { return went && !fresh.GetDownloadQueueStatus(); })) << c.label;
        EXPECT_EQ(server.RequestCount("/m1/ui_a"), c.requests) << c.label;
        EXPECT_EQ(data.Read("ui_a"), content) << c.label;
        ctx.host->StopAllRoutines();
    }
}

}  // namespace
