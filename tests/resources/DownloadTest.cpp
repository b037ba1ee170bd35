#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/web/WebRequest.hpp"
#include "src/resources/VersionManifest.hpp"
#include "tests/resources/UpdateCheckFixture.hpp"

namespace {

using HR = HotResManager;
using test::BundleSpec;

class Download : public test::UpdateFixture {};

TEST_F(Download, AWrongDigestTriesTheNextMirrorThenGivesUp) {
    struct Case {
        bool firstWrong, secondWrong;
    };
    for (Case c : {Case{true, false}, Case{true, true}}) {
        HR::Reset();
        ZIPWrapper::Reset();
        std::filesystem::remove(data / "ui_a");
        std::filesystem::remove(data / "version.xml");
        server.ClearFaults();
        server.ClearRequests();
        handedOver = false;
        UpdateContext check;
        check.host = ctx.host;
        check.loadingUI = &screen;
        check.versionUrl = ctx.versionUrl;
        check.stallClock = ctx.stallClock;
        check.hooks.Go = [&] { handedOver = true; };
        std::vector<std::string> errors;
        check.hooks.LogError = [&](const std::string& e) { errors.push_back(e); };
        PublishRemote({{"ui_a", 2, 0, 0, "good bytes of a"}}, {"/m1/", "/m2/"});
        // Same length as the good bytes: only the digest tells them apart.
        if (c.firstWrong) serverTree.Write("m1/ui_a", "bad bytes of a!");
        if (c.secondWrong) serverTree.Write("m2/ui_a", "worse byte of a");
        ctx.host->StartRoutine(check.LoadVersionRemote());
        if (!c.secondWrong) {
            ASSERT_TRUE(RunUntil([&] { return handedOver; }));
            EXPECT_EQ(server.RequestCount("/m1/ui_a"), 1u);
            EXPECT_EQ(server.RequestCount("/m2/ui_a"), 1u);
            const HR::Item& item = ItemOf("ui_a");
            EXPECT_EQ(data.Read("ui_a"), "good bytes of a");
            EXPECT_EQ(item.path, HR::ePath_PersistantDataPath);
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(item.downStatus, HR::eDownStatus_Finish);
        } else {
            // Nothing stands in for it (no older or built-in copy): the player is told and may
            // try again; the game does not start without it.
            ASSERT_TRUE(RunUntil([&] { return screen.boxShowing; }));
            world.Step(20);
            EXPECT_FALSE(handedOver);
            EXPECT_EQ(server.RequestCount("/m1/ui_a"), 1u);
            EXPECT_EQ(server.RequestCount("/m2/ui_a"), 1u);
            EXPECT_FALSE(data.Exists("ui_a"));
            EXPECT_EQ(ItemOf("ui_a").path, HR::ePath_None);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], fmt::format("获取 ui_a 失败 md5 = {0} oldmd5 = {1} ",
                                             test::Md5Of("worse byte of a"), test::Md5Of("good bytes of a")));
            EXPECT_TRUE(screen.TipContains("加载文件失败：" + server.Url("/m2/ui_a")));
            EXPECT_EQ(screen.boxes.back(),
                      std::make_pair(std::string("资源下载失败，请检查网络后重试！"), 1));
            // The second mirror is mended; the retry asks the mirrors again in order.
            serverTree.Write("m2/ui_a", "good bytes of a");
            screen.Press(1);
            ASSERT_TRUE(RunUntil([&] { return handedOver; }));
            EXPECT_EQ(server.RequestCount("/m1/ui_a"), 2u);
            EXPECT_EQ(server.RequestCount("/m2/ui_a"), 2u);
            EXPECT_EQ(data.Read("ui_a"), "good bytes of a");
        }
        ctx.host->StopAllRoutines();  // nothing of this case may outlive its context
    }
}

// Downloads that fail while the storage is short are a full disk, not a network fault: the
// storage message is shown, and the files are fetched again by themselves once there is room.
TEST_F(Download, FailuresOnAFullDiskShowTheStorageMessageAndGoOnOnceThereIsRoom) {
    std::atomic<std::int64_t> freeBytes{1'000'000'000};
    ctx.hooks.getAvailableInternalMemorySize = [&] { return freeBytes.load(); };
    PublishRemote({{"ui_a", 1, 0, 0, std::string(4000, 'a')}});
    server.Route("/m1/ui_a", [&](const test::RecordedRequest&) {
        freeBytes = 100;  // the disk filled up meanwhile
        return test::HttpReply{507, "Insufficient Storage"};
    });
    StartCheck();
    ASSERT_TRUE(RunUntil([&] { return screen.boxShowing; }));
    ASSERT_FALSE(screen.boxes.empty());
    EXPECT_EQ(screen.boxes.back().first.rfind("[E71F19]剩余存储空间不足3.91K！[-]", 0), 0u)
        << screen.boxes.back().first;
    world.Step(40);
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(server.RequestCount("/m1/ui_a"), 1u);

    server.Route("/m1/ui_a", [&](const test::RecordedRequest&) {
        return test::HttpReply{200, std::string(4000, 'a')};
    });
    freeBytes = 1'000'000'000;
    ASSERT_TRUE(RunUntil([&] { return handedOver; }));
    EXPECT_EQ(server.RequestCount("/m1/ui_a"), 2u);
    EXPECT_EQ(data.Read("ui_a"), std::string(4000, 'a'));
}

// A SHA-256 in the manifest is checked over the file as served, apart from MD5 and size: a body
// of the right size that fails it is refused and the next mirror asked.
TEST_F(Download, ASha256InTheManifestIsCheckedOverTheServedFile) {
    auto sha256 = [](const std::string& bytes) {
        unsigned char digest[32];
        std::size_t size = 0;
        EVP_Q_digest(nullptr, "SHA256", nullptr, bytes.data(), bytes.size(), digest, &size);
        std::string hex;
        for (std::size_t i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
        return hex;
    };
    const std::string good(3000, 'g'), forged(3000, 'f');
    struct Case {
        const char* name;
        int zip;
        bool firstForged;
    };
    const Case cases[] = {{"ui_plain_ok", 0, false},
                          {"ui_plain_forged", 0, true},
                          {"ui_zip_ok", 1, false},
                          {"ui_zip_forged", 1, true}};
    std::string xml =
        fmt::format("<root url=\"{0}\" url2=\"{1}\">\n", server.Url("/m1/"), server.Url("/m2/"));
    for (const Case& c : cases) {
        const std::string served = c.zip ? Compress(scratch, good) : good;
        // No MD5: only the size and the SHA-256 can tell.
        xml += fmt::format(
            "<file name=\"{0}\" type=\"ui\" zip=\"{1}\" size=\"3000\" ver=\"1\" sha256=\"{2}\"/>\n", c.name,
            c.zip, sha256(served));
        const std::string file = std::string(c.name) + (c.zip ? ".zip" : "");
        serverTree.Write("m1/" + file, c.firstForged ? (c.zip ? Compress(scratch, forged) : forged) : served);
        serverTree.Write("m2/" + file, served);
    }
    for (int i = 1; i <= 3; ++i) serverTree.Write(fmt::format("v{0}/version.xml", i), xml + "</root>\n");
    ASSERT_TRUE(RunCheck());
    for (const Case& c : cases) {
        const std::string file = std::string(c.name) + (c.zip ? ".zip" : "");
        EXPECT_EQ(data.Read(c.name), good) << c.name;
        EXPECT_EQ(server.RequestCount("/m2/" + file), c.firstForged ? 1u : 0u) << c.name;
    }
}

TEST_F(Download, AStalledDownloadMovesToTheNextMirror) {
    PublishRemote({{"ui_a", 1, 0, 0, std::string(50000, 'a')}}, {"/m1/", "/m2/"});
    server.StallAfter("/m1/ui_a", 1000);
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(
        world.Logs().Contains("LoadAssetBundleFromWWW 下载数据10秒没动，当成失败 " + server.Url("/m1/ui_a")));
    EXPECT_EQ(data.Read("ui_a"), std::string(50000, 'a'));
}

// Each kind of bundle is checked against its own digest: the plain one for zip 0, the compressed
// one above 0.
TEST_F(Download, CompressedDownloadsAreUnpackedBeforeTheGateOpens) {
    struct Case {
        const char* name;
        int zip;
        std::string plain;
        const char* served;
    };
    const Case cases[] = {
        {"ui_plain", 0, "plain", "/m1/ui_plain"},
        {"ui_one", 1, std::string(7000, 'o'), "/m1/ui_one.zip"},
        {"ui_z", 2, std::string(20000, 'p'), "/m1/ui_z.zip"},
    };
    std::vector<BundleSpec> bundles;
    for (const Case& c : cases) bundles.push_back({c.name, 3, 0, c.zip, c.plain});
    PublishRemote(bundles);
    ASSERT_TRUE(RunCheck());
    EXPECT_TRUE(ctx.downloadZipQueuePath.empty());
    EXPECT_FALSE(world.Logs().Contains(eng::LogType::Error, "失败"));
    VersionManifest::LocalManifest saved;
    std::string error;
    ASSERT_TRUE(saved.Load(data / "version.xml", error));
    for (const Case& c : cases) {
        EXPECT_EQ(data.Read(c.name), c.plain) << c.name;
        EXPECT_EQ(ItemOf(c.name).path, HR::ePath_PersistantDataPath) << c.name;
        EXPECT_EQ(ItemOf(c.name).zipStatus, c.zip > 0 ? HR::eZipStatus_Finish : HR::eZipStatus_None)
            << c.name;
        EXPECT_EQ(server.RequestCount(c.served), 1u) << c.name;
        EXPECT_EQ(saved.ZipDone().at(c.name), c.zip > 0 ? 1 : 0) << c.name;
    }
}

TEST_F(Download, StartupFetchesInParallelWithAtMostTwentyAtOnce) {
    std::vector<BundleSpec> bundles;
    for (int i = 0; i < 30; ++i)
        bundles.push_back({fmt::format("ui_{0:02}", i), 1, 0, 0, std::string(4000, char('a' + i % 26))});
    PublishRemote(bundles);
    for (const auto& b : bundles) server.StallAfter("/m1/" + b.name, 100, std::chrono::seconds(10));
    StartCheck();
    ASSERT_TRUE(RunUntil([&] { return server.StalledCount() >= 20; }));
    world.Step(5);
    EXPECT_EQ(server.RequestCount("/m1/ui_20"), 0u);  // queue order; only twenty started
    EXPECT_EQ(server.StalledCount(), 20u);
    server.ClearFaults();
    server.ReleaseStalls();
    ASSERT_TRUE(RunUntil([&] { return handedOver; }));
    for (const auto& b : bundles) EXPECT_EQ(data.Read(b.name), b.content) << b.name;
}

class DownloadAfterStart : public test::UpdateFixture {
  protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        ctx.loading_over = true;
        screen.showing = false;
        HR::url_ = {server.Url("/m1/")};
    }
    // Lists a file without a manifest. Digest and size come from the same content that is served,
    // so the download passes its check; path stays at its default, which counts as still to be
    // fetched.
    void AddItem(const std::string& name, int pack, const std::string& content) {
        HR::Item item;
        item.name = name;
        item.pack = pack;
        item.md5 = test::Md5Of(content);
        item.size = static_cast<int>(content.size());
        item.type = "ui";
        HR::items_.Add(item);
        serverTree.Write("m1/" + name, content);
    }
};

TEST_F(DownloadAfterStart, PacksStartLowestLastAndNotifyInOrder) {
    AddItem("ui_p1", 1, "one");
    AddItem("ui_p2", 2, "two");
    AddItem("ui_p3", 3, "three");
    // Asking for pack 3 also takes in packs 2 and 1, each with a notice that carries a pack number
    // but no file name. The files are then fetched in that same order: 2, 1, 3.
    ctx.StartDownloadPack(3, false);
    ASSERT_GE(notices.size(), 3u);
    using N = std::tuple<int, std::string, int, std::string>;
    EXPECT_EQ(notices[0], N(1, "", 2, ""));
    EXPECT_EQ(notices[1], N(1, "", 1, ""));
    EXPECT_EQ(notices[2], N(1, "", 3, ""));
    EXPECT_EQ(ctx.GetDownloadPackStatus(3), 2);
    ASSERT_TRUE(RunUntil([&] { return !ctx.GetDownloadQueueStatus(); }));
    // One at a time, in queue order, each announced, then the emptied queue.
    std::vector<N> tail(notices.begin() + 3, notices.end());
    EXPECT_EQ(tail, (std::vector<N>{N(1, "ui", 2, "ui_p2"), N(1, "ui", 1, "ui_p1"), N(1, "ui", 3, "ui_p3"),
                                    N(1, "", 0, "")}));
    EXPECT_EQ(ctx.GetDownloadPackStatus(3), 0);
    EXPECT_EQ(ctx.m_downloadPackInfo[3].nUpdateFile, 1);
    // The pack's last file saved the local manifest.
    EXPECT_TRUE(data.Exists("version.xml"));
}

TEST_F(DownloadAfterStart, PackRulesBeforeHandOverAndForInactivePacks) {
    AddItem("ui_p5", 5, "five");
    data.Write("ui_p5", "five");
    ctx.loading_over = false;
    ctx.StartDownloadPack(2, true);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "StartDownloadPack !loading_over 2"));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(ctx.GetDownloadPackStatus(5), 1);
    EXPECT_EQ(ctx.GetDownloadPackStatus(0), 0);

    // A pack with nothing missing still gets its record and its notice.
    ctx.loading_over = true;
    // Marking the item as held in the persistent folder leaves the pack nothing to fetch, hence a
    // total of 0. A second request for it is met with a warning.
    ItemOf("ui_p5").path = HR::ePath_PersistantDataPath;
    ctx.StartDownloadPack(5, true);
    EXPECT_EQ(ctx.m_downloadPackInfo[5].nTotalFile, 0);
    ASSERT_EQ(notices.size(), 1u);
    ctx.StartDownloadPack(5, true);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "StartDownloadPack already used 5"));
}

TEST_F(DownloadAfterStart, LateUnpackingHoldsBackADownload) {
    AddItem("ui_a", 0, "aaa");
    ctx.isLateZipping = true;
    ctx.AddDownloadQueue("ui_a");
    world.Step(30);
    EXPECT_EQ(server.RequestCount("/m1/ui_a"), 0u);
    ctx.isLateZipping = false;
    ASSERT_TRUE(RunUntil([&] { return ItemOf("ui_a").downStatus == HR::eDownStatus_Finish; }));
    EXPECT_EQ(data.Read("ui_a"), "aaa");
}

// During start-up a queued file is on its way at once, ahead of the queue worker's first frame;
// afterwards the worker fetches it (one at a time, after any late unpacking).
TEST_F(DownloadAfterStart, StartUpFilesStartWhenQueuedLaterOnesWhenTheWorkerTakesThem) {
    struct Case {
        const char* name;
        bool loadingOver;
        std::size_t inFlightBeforeAFrame;
    };
    for (Case c : {Case{"ui_start", false, 1}, Case{"ui_later", true, 0}}) {
        ctx.loading_over = c.loadingOver;
        AddItem(c.name, 0, std::string("bytes of ") + c.name);
        const std::string path = std::string("/m1/") + c.name;
        ctx.AddDownloadQueue(c.name);
        EXPECT_EQ(eng::WebRequest::InFlightCount(), c.inFlightBeforeAFrame) << c.name;
        if (c.inFlightBeforeAFrame > 0) {
            // No frame runs while waiting: the transfer moves on by itself.
            for (int i = 0; i < 5000 && server.RequestCount(path) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(server.RequestCount(path), c.inFlightBeforeAFrame) << c.name;
        ASSERT_TRUE(RunUntil([&] { return ItemOf(c.name).downStatus == HR::eDownStatus_Finish; })) << c.name;
        EXPECT_EQ(data.Read(c.name), std::string("bytes of ") + c.name) << c.name;
        EXPECT_EQ(server.RequestCount(path), 1u) << c.name;
    }
}

TEST_F(DownloadAfterStart, LateUnpackingRunsLowestOrderFirst) {
    std::vector<BundleSpec> built = {
        {"ui_l3", 1, 0, 3, "three"}, {"ui_l2", 1, 0, 2, "two"}, {"ui_l4", 1, 0, 4, "four"}};
    PublishBuiltIn(built);
    std::vector<UpdateContext::LastUnzipOrderData> order;
    for (const auto& b : built) {
        HR::Item item;
        item.name = b.name;
        item.zipType = b.zip;
        item.size = static_cast<std::int32_t>(b.content.size());  // the plain size, as manifests give it
        item.path = HR::ePath_PersistantDataPath;
        item.zipStatus = HR::eZipStatus_Wait;
        HR::items_.Add(item);
        order.push_back({b.name, b.zip});
    }
    ctx.OrderLateUnzipList(order);
    EXPECT_EQ(ctx.lateUnZipList, (std::vector<std::string>{"ui_l4", "ui_l3", "ui_l2"}));
    EXPECT_EQ(ctx.GetUnZipFileOrderSize(3), 3 + 5);  // "two" and "three"
    ctx.host->StartRoutine(ctx.LateUnZipFiles());
    EXPECT_TRUE(ctx.isLateZipping);
    ASSERT_TRUE(RunUntil([&] { return !ctx.isLateZipping; }));
    for (const auto& b : built) {
        EXPECT_EQ(data.Read(b.name), b.content);
        EXPECT_EQ(ItemOf(b.name).zipStatus, HR::eZipStatus_Finish);
    }
    VersionManifest::LocalManifest saved;
    std::string error;
    ASSERT_TRUE(saved.Load(data / "version.xml", error));
    EXPECT_EQ(saved.ZipDone().size(), 3u);
}

TEST_F(DownloadAfterStart, ProgressTexts) {
    ctx.TipsRatio(UpdateContext::RatioType::DownloadFile, 1536, 3072);
    ctx.TipsRatio(UpdateContext::RatioType::DownloadFile, 3000000, 6000000);
    ctx.TipsRatio(UpdateContext::RatioType::ZipFile, 1, 3);
    ctx.TipsRatio(UpdateContext::RatioType::ZipFile, 5, 0);
    HR::nDownloadShowRate = 2;
    ctx.TipsRatio(UpdateContext::RatioType::DownloadFile, 1536, 3072);
    bool hidden = true;
    ctx.hooks.HideDownloadTips = [&] { return hidden; };
    ctx.TipsRatio(UpdateContext::RatioType::DownloadFile, 1, 4);
    EXPECT_EQ(screen.tips,
              (std::vector<std::string>{
                  "正在更新资源：50.0%  (1.50K/3.00K)", "正在更新资源：50.0%  (2.86M/5.72M)",
                  "正在解压资源，不消耗流量[00FF00](33.33%)", "正在解压资源，不消耗流量[00FF00](100.00%)",
                  "正在更新资源：50.0%  (3.00K/6.00K)"}));
    EXPECT_FLOAT_EQ(screen.progress.back(), 0.25f);  // the bar moves even when the text is silenced
}

TEST(LocalManifestTest, SavesAtomicallyAndUpdatesInPlace) {
    test::TempDir dir;
    VersionManifest::LocalManifest doc;
    std::string error;
    ASSERT_TRUE(doc.Load(dir / "version.xml", error));  // missing: empty document
    doc.SaveVersion("ui_a", 3, "abc", 0, false);
    doc.SaveVersion("ui_a", 4, "", 2, true);
    ASSERT_TRUE(doc.Save(dir / "version.xml", error));
    VersionManifest::LocalManifest again;
    ASSERT_TRUE(again.Load(dir / "version.xml", error));
    EXPECT_EQ(again.Versions().at("ui_a"), 4);
    EXPECT_EQ(again.ZipDone().at("ui_a"), 1);
    EXPECT_EQ(std::distance(again.Document().child("root").children("file").begin(),
                            again.Document().child("root").children("file").end()),
              1);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "version.xml");  // no temporary left behind
    // Written after the directory listing above, which would otherwise find a second file. A
    // repeated name fails the whole load; neither entry wins.
    dir.Write("dup.xml", "<root><file name=\"a\" ver=\"1\"/><file name=\"a\" ver=\"2\"/></root>");
    EXPECT_FALSE(again.Load(dir / "dup.xml", error));
}

}  // namespace

namespace {

// A mirror that sends more or less than the manifest's size, plain or compressed, digest or
// not, fails that mirror: the next one is tried and nothing of the wrong length is recorded.
TEST_F(Download, BodiesAndUnpackedFilesMustHaveTheDeclaredSize) {
    const std::string good(5000, 'g');
    struct Case {
        const char* name;
        int zip;
        std::string first;   // what the first mirror sends
        std::string second;  // and the second
    };
    const Case cases[] = {
        {"ui_long", 0, good + "x", good},
        {"ui_short", 0, good.substr(1), good},
        {"ui_huge", 0, std::string(300 << 10, 'h'), good},
        {"ui_zlong", 1, Compress(scratch, std::string(9000, 'g')), Compress(scratch, good)},
        {"ui_zshort", 1, Compress(scratch, good.substr(1)), Compress(scratch, good)},
        {"ui_bad", 0, good + "x", good.substr(1)},
    };
    std::string xml =
        fmt::format("<root url=\"{0}\" url2=\"{1}\">\n", server.Url("/m1/"), server.Url("/m2/"));
    for (const Case& c : cases) {
        // No digests at all: the sizes alone must hold.
        xml += fmt::format("<file name=\"{0}\" type=\"ui\" zip=\"{1}\" size=\"5000\" ver=\"1\"/>\n", c.name,
                           c.zip);
        std::string file = std::string(c.name) + (c.zip ? ".zip" : "");
        serverTree.Write("m1/" + file, c.first);
        serverTree.Write("m2/" + file, c.second);
    }
    for (int i = 1; i <= 3; ++i) serverTree.Write(fmt::format("v{0}/version.xml", i), xml + "</root>\n");
    // ui_bad cannot be had: the game does not start, and the player is offered a retry.
    StartCheck();
    ASSERT_TRUE(RunUntil([&] { return screen.boxShowing; }));
    EXPECT_FALSE(handedOver);
    ctx.SaveLocalManifest();
    VersionManifest::LocalManifest saved;
    std::string error;
    ASSERT_TRUE(saved.Load(data / "version.xml", error)) << error;
    for (const Case& c : cases) {
        std::string file = std::string(c.name) + (c.zip ? ".zip" : "");
        EXPECT_EQ(server.RequestCount("/m1/" + file), 1u) << c.name;
        EXPECT_EQ(server.RequestCount("/m2/" + file), 1u) << c.name;
        if (std::string_view(c.name) == "ui_bad") {
            EXPECT_FALSE(data.Exists(c.name));
            EXPECT_FALSE(saved.Versions().contains(c.name));
            EXPECT_TRUE(
                world.Logs().Contains(eng::LogType::Error, "获取 ui_bad 失败 error = received 4999 bytes"));
        } else {
            EXPECT_EQ(data.Read(c.name), good) << c.name;
            EXPECT_EQ(saved.Versions().contains(c.name) ? saved.Versions().at(c.name) : 0, 1) << c.name;
        }
    }
}

}  // namespace

namespace {

// A cut download goes on from where it stopped on the next mirror; a kept part from another
// version is never spliced in: the digest refuses it and the same mirror is asked again from
// the start.
TEST_F(Download, CutDownloadsResumeAndForeignPartsStartAgain) {
    std::string cutContent(100000, '\0'), oldPart(30000, 'x');
    for (std::size_t i = 0; i < cutContent.size(); ++i) cutContent[i] = char((i * 7 + i / 300) & 0xff);
    std::string spliced = cutContent;
    std::reverse(spliced.begin(), spliced.end());
    PublishRemote(
        {{"ui_cut", 1, 0, 0, cutContent}, {"ui_spliced", 1, 0, 0, spliced}, {"ui_whole", 1, 0, 0, "whole"}},
        {"/m1/", "/m2/"});
    server.CutAfter("/m1/ui_cut", 30000);
    data.Write("ui_spliced.download", oldPart);  // left by a run that fetched another version
    data.Write("ui_whole.download", "whole");    // killed between the last byte and the rename
    ASSERT_TRUE(RunCheck());
    EXPECT_EQ(data.Read("ui_cut"), cutContent);
    auto second = server.RequestsTo("/m2/ui_cut");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Header("Range"), "bytes=30000-");

    EXPECT_EQ(data.Read("ui_spliced"), spliced);
    auto again = server.RequestsTo("/m1/ui_spliced");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].Header("Range"), "bytes=30000-");
    EXPECT_EQ(again[1].Header("Range"), "");
    EXPECT_EQ(server.RequestCount("/m2/ui_spliced"), 0u);
    // A whole part is refused as a range (416): asked again from the start, on the same mirror.
    EXPECT_EQ(data.Read("ui_whole"), "whole");
    auto whole = server.RequestsTo("/m1/ui_whole");
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].Header("Range"), "bytes=5-");
    EXPECT_EQ(whole[1].Header("Range"), "");
    for (const char* left : {"ui_cut.download", "ui_spliced.download", "ui_whole.download"})
        EXPECT_FALSE(data.Exists(left)) << left;
}

}  // namespace
