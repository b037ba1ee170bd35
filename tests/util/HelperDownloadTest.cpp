#include <gtest/gtest.h>

#include "src/resources/HotResManager.hpp"
#include "src/resources/UpdateCheck.hpp"
#include "src/util/Helper.hpp"
#include "support/TestWorld.hpp"

namespace {

class HelperDownloadTest : public ::testing::Test {
  protected:
    HelperDownloadTest() {
        Helper::ResetFields();
        Helper::ResetSceneServices();
    }
    ~HelperDownloadTest() override {
        Helper::ResetFields();
        Helper::ResetSceneServices();
        // items_ is shared by all tests in the process, so bundles left in it would add to the
        // sizes counted by a later test.
        HotResManager::Reset();
    }
    // ASSERT_NE only leaves this function when an entry is refused; the calling test carries on
    // with the bundle missing.
    static void AddBundle(const char* name, int pack, int size, bool local) {
        HotResManager::Item item;
        item.name = name;
        item.pack = pack;
        item.size = size;
        item.path = local ? HotResManager::ePath_PersistantDataPath : HotResManager::ePath_None;
        ASSERT_NE(HotResManager::items_.Add(item), nullptr);
    }
    test::TestWorld world;
};

TEST_F(HelperDownloadTest, AllPackSizeCountsPacksOneToMaxByLocalCopy) {
    AddBundle("model_base", 0, 1000, false);
    AddBundle("model_a", 1, 10, true);
    AddBundle("model_b", 1, 20, false);
    AddBundle("model_c", 2, 40, false);
    AddBundle("model_d", 3, 80, true);
    // Mode 0 counts bundles with or without a local copy: 10 + 20 + 40 = 70.
    EXPECT_EQ(Helper::GetAllPackSize(2, 0), 70) << "pack 0 and packs above the maximum are left out";
    // Mode 1 counts only bundles with a local copy: 10 + 80 = 90.
    EXPECT_EQ(Helper::GetAllPackSize(3, 1), 90);
    // Mode 2 counts only bundles without a local copy: 20 + 40 = 60.
    EXPECT_EQ(Helper::GetAllPackSize(3, 2), 60);
    EXPECT_EQ(Helper::GetAllPackSize(0, 0), 0);
}

TEST_F(HelperDownloadTest, WithoutAStartUpFlowThePassThroughsAnswerNothing) {
    EXPECT_FALSE(Helper::GetDownloadQueueStatus());
    EXPECT_EQ(Helper::GetDownloadPackStatus(2), 0);
    EXPECT_EQ(Helper::GetDownloadingPackTotal(2), 0);
    // With no flow to start the pack, the call leaves a warning that names the pack number.
    Helper::StartDownloadPack(2, true);
    EXPECT_TRUE(world.Logs().Contains(eng::LogType::Warning, "StartDownloadPack !loading_over 2"));
    Helper::ReportStep(3, "x");  // nothing installed: nothing happens
    EXPECT_EQ(Helper::GetNetWorkType(), "WIFI");
    EXPECT_EQ(Helper::GetAvailableInternalMemorySize(), 2147483647);
    EXPECT_EQ(Helper::GetAvailableExternalMemorySize(), 2147483647);
    EXPECT_EQ(Helper::GetInstallationUUID().size(), 32u) << "the device identifier";
}

TEST_F(HelperDownloadTest, PassThroughsReachTheStartUpFlowAndTheBridge) {
    UpdateContext ctx;
    std::vector<std::string> calls;
    Helper::SetStartUpFlow({
        [&](std::int32_t step, std::string_view desc) {
            calls.push_back(std::to_string(step) + std::string(desc));
        },
        [&](std::string_view url, std::string_view param) {
            calls.push_back(std::string(url) + "?" + std::string(param));
        },
        [&] { return &ctx; },
    });
    Helper::ReportStep(5, "user loin ok");
    Helper::SendHttp("http://127.0.0.1/login", "a=1");
    EXPECT_EQ(calls, (std::vector<std::string>{"5user loin ok", "http://127.0.0.1/login?a=1"}));

    ctx.downloadFileQueueBegin = true;
    EXPECT_TRUE(Helper::GetDownloadQueueStatus());
    AddBundle("model_a", 2, 10, false);
    AddBundle("model_b", 2, 20, true);
    AddBundle("model_c", 2, 40, false);
    AddBundle("model_d", 3, 80, false);
    ctx.downloadQueue.push_back({"model_c", "http://mirror/model_c"});
    ctx.downloadQueue.push_back({"model_d", "http://mirror/model_d"});
    // Counted by hand: pack 2 holds a, b and c; b has its local file; c and d wait in the queue.
    EXPECT_EQ(Helper::GetDownloadingPackTotal(2), 3);
    EXPECT_EQ(Helper::GetDownloadingPackLeft(2), 2);
    EXPECT_EQ(Helper::GetDownloadingPackLeftSize(2), 50);
    EXPECT_EQ(Helper::GetDownloadingPackSize(2), 70);
    EXPECT_EQ(Helper::GetDownloadingPackSize(-1), 120);
    EXPECT_EQ(Helper::GetDownloadPackStatus(2), 1) << "pack 2 is not active";
    EXPECT_EQ(Helper::GetDownloadPackStatus(0), 0);
    Helper::ResetTipDownload(3072);
    EXPECT_EQ(ctx.files_totalSize, 3072);
    EXPECT_EQ(ctx.files_updatedSize, 0);

    Helper::SetSdkBridge({[] { return std::string("uuid-1"); },
                          [] { return std::string("4G"); },
                          [] { return std::int64_t(1) << 33; },
                          {}});
    EXPECT_EQ(Helper::GetInstallationUUID(), "uuid-1");
    EXPECT_EQ(Helper::GetNetWorkType(), "4G");
    EXPECT_EQ(Helper::GetAvailableInternalMemorySize(), std::int64_t(1) << 33);
    EXPECT_EQ(Helper::GetAvailableExternalMemorySize(), 2147483647);

    Helper::SetHideDownloadTips(true);
    EXPECT_TRUE(Helper::GetHideDownloadTips());
    Helper::nGameNeedRam = 512;
    EXPECT_EQ(Helper::GetGameNeedRam(), 512);
}

TEST_F(HelperDownloadTest, HeroSyncNeedsAHero) {
    int forced = 0;
    float interval = 0;
    // The comma operator lets each lambda record its call and still return true.
    Helper::SetHeroSync({[&](eng::GameObject&) { return ++forced, true; },
                         [&](eng::GameObject&, float s) { return interval = s, true; }});
    Helper::ForceSyncHeroPosition();
    Helper::SetSyncHeroPositionInterval(0.5f);
    // Without a hero the installed callbacks are not called at all; the same two calls go through
    // once SetHero has run.
    EXPECT_EQ(forced, 0);
    Helper::SetHero(eng::GameObject::Create("hero"));
    Helper::ForceSyncHeroPosition();
    Helper::SetSyncHeroPositionInterval(0.5f);
    EXPECT_EQ(forced, 1);
    EXPECT_FLOAT_EQ(interval, 0.5f);
}

}  // namespace
