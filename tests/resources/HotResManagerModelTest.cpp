// Asynchronous model reads (one in flight, the rest queued) and background bundle loads.
#include <gtest/gtest.h>

#include "tests/resources/HotResTestSupport.hpp"

namespace {

using hotrestest::Prefab;
using HR = HotResManager;

class HotResModelTest : public hotrestest::HotResFixture {
  protected:
    // The bundle is only listed here, not loaded, so the first read of a test has to load it in
    // the background. The parent is made afresh per test, because some tests check what ends up
    // beneath it.
    void SetUp() override {
        HotResFixture::SetUp();
        AddBundle("model_hero", HR::ePath_PersistantDataPath,
                  {{"hero01.prefab", R"({"name": "Hero01", "position": [0, 1, 0]})"},
                   {"hero02.prefab", Prefab("Hero02")},
                   {"hero03.prefab", Prefab("Hero03")},
                   {"notes.txt", "not a template"}});
        parent = eng::GameObject::Create("parent");
    }

    // A snapshot taken inside the callback. The reader's flag and queue length must be copied at
    // that moment, since both have moved on by the time a test looks at them.
    struct Call {
        std::string fileName;
        std::string instance;
        int param = 0;
        bool readingDuringCallback = false;
        std::size_t queuedDuringCallback = 0;
        eng::GameObject* object = nullptr;
    };

    // The returned callback captures this, so it must not run after the fixture is gone. A null
    // instance is stored as "none" and an empty param as 0. A param holding anything but an int
    // would make any_cast throw.
    HR::ModelCallback Record() {
        return [this](eng::GameObject* instance, const std::any& param, const std::string& fileName) {
            calls.push_back({fileName, instance ? instance->GetName() : "none",
                             param.has_value() ? std::any_cast<int>(param) : 0, HR::m_isReadingModel,
                             HR::m_readModelList.size(), instance});
        };
    }

    eng::GameObject* parent = nullptr;
    std::vector<Call> calls;
};

// The first read goes in flight at once and the other two wait in m_readModelList, so three
// accepted calls leave a queue of two. No callback may run inside ReadModelAsync itself.
TEST_F(HotResModelTest, ThreeReadsInOneFrameRunOneAfterAnother) {
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/hero01", Record(), 1));
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/hero02", Record(), 2));
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/Hero03", Record(), 3));
    EXPECT_TRUE(HR::m_isReadingModel);
    EXPECT_EQ(HR::m_readModelList.size(), 2u);
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(Settle([&] { return calls.size() == 3; }));
    // This must be an ASSERT: the checks below index calls[0] to calls[2], which would run past
    // the end if a callback were absent.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].instance, "Hero01");
    EXPECT_EQ(calls[1].instance, "Hero02");
    EXPECT_EQ(calls[2].instance, "Hero03");
    // The callback gets the name as the caller spelled it, although the bundle entry is hero03 in
    // lower case.
    EXPECT_EQ(calls[2].fileName, "Models/Hero/Hero03");
    EXPECT_EQ(calls[1].param, 2);
    // The read ends before its callback, so the next one is already in flight then.
    EXPECT_TRUE(calls[0].readingDuringCallback);
    // At the first callback hero02 is in flight and Hero03 waits, giving 1. At the second Hero03
    // is in flight and the queue is 0. At the third nothing is left, so the flag is already false.
    EXPECT_EQ(calls[0].queuedDuringCallback, 1u);
    EXPECT_TRUE(calls[1].readingDuringCallback);
    EXPECT_EQ(calls[1].queuedDuringCallback, 0u);
    EXPECT_FALSE(calls[2].readingDuringCallback);
    for (const Call& c : calls) EXPECT_EQ(c.object->transform()->GetParent(), parent->transform());
    // A freshly made instance keeps the position written in its prefab. A pooled one is reset to
    // the origin instead, as the pool test below shows.
    EXPECT_EQ(calls[0].object->transform()->GetLocalPosition(), eng::Vector3(0, 1, 0));
    EXPECT_TRUE(HR::IsBundleLoaded("model_hero"));
}

// The result of ReadModelAsync depends on timing. An idle reader refuses an unlisted model at
// once, but behind a running read the same request is queued and answers true. It is then dropped
// without a callback when its turn comes, so true does not promise one.
TEST_F(HotResModelTest, RefusedQueuedReadsAreDroppedAndTheNextRuns) {
    EXPECT_FALSE(HR::ReadModelAsync(parent, "Models/Ghost/ghost", Record()));  // not listed
    EXPECT_FALSE(HR::m_isReadingModel);
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/hero01", Record()));
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Ghost/ghost", Record()));
    EXPECT_TRUE(
        HR::ReadModelAsync(parent, "Models/Hero/missing", Record()));  // loaded bundle lacks it by then
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/hero02", Record()));
    ASSERT_TRUE(Settle([&] { return calls.size() == 2; }));
    // Extra frames give a wrongly kept request time to call back, which would raise the count
    // above 2.
    world.Step(3);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].instance, "Hero01");
    EXPECT_EQ(calls[1].instance, "Hero02");
    EXPECT_FALSE(HR::m_isReadingModel);
    EXPECT_TRUE(HR::m_readModelList.empty());
    // Once loaded, a missing asset is refused at once.
    EXPECT_FALSE(HR::ReadModelAsync(parent, "Models/Hero/missing", Record()));
}

TEST_F(HotResModelTest, AGoneParentGetsNothingAndTheQueueGoesOn) {
    eng::GameObject* doomed = eng::GameObject::Create("doomed");
    EXPECT_TRUE(HR::ReadModelAsync(doomed, "Models/Hero/hero01", Record()));
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/notes.txt", Record()));  // not in the bundle
    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/hero02", Record()));
    // The parent dies before the first frame step, while its read is still in flight, so the
    // reader has to notice this when the load completes.
    eng::GameObject::DestroyImmediate(doomed);
    test::LogCapture logs;
    ASSERT_TRUE(Settle([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls[0].instance, "Hero02");
    // Checking the scene as well as the callbacks shows that no orphan instance was left behind.
    EXPECT_FALSE(eng::GameObject::Find("Hero01"));
    EXPECT_FALSE(HR::m_isReadingModel);
}

TEST_F(HotResModelTest, PooledInstancesAreReusedOneFrameLater) {
    // Loading the bundle up front takes the background load out of the timing, so one Step is
    // enough for the reads below.
    ASSERT_TRUE(HR::GetAssetBundle("model_hero"));
    eng::GameObject* poolRoot = eng::GameObject::Create("pool");
    eng::GameObject* spare = eng::GameObject::Create("spare");
    spare->transform()->SetParent(poolRoot->transform(), false);
    // Position and scale differ from the defaults on purpose, so that the reset to (0, 0, 0) and
    // (1, 1, 1) can be seen.
    spare->transform()->SetLocalPosition({5, 5, 5});
    spare->transform()->SetLocalScale({2, 2, 2});
    spare->SetActive(false);
    eng::GameObject* spare2 = eng::GameObject::Create("spare2");

    std::vector<std::string> asked, detached, registered, returned;
    // Spares are taken from the back: the first read gets spare, the second spare2. The hooks hold
    // these locals by reference and must not be called once the test has returned.
    std::vector<eng::GameObject*> spares{spare2, spare};
    HR::ModelHooks hooks;
    hooks.GetModelPoolObj = [&](const std::string& fileName) -> eng::GameObject* {
        asked.push_back(fileName);
        if (spares.empty()) return nullptr;
        eng::GameObject* next = spares.back();
        spares.pop_back();
        return next;
    };
    hooks.DetachFromAttach = [&](eng::GameObject* obj) { detached.push_back(obj->GetName()); };
    hooks.RegisterCreatureModel = [&](eng::GameObject* p, eng::GameObject* obj) {
        registered.push_back(p->GetName() + ":" + obj->GetName());
    };
    hooks.AddToModelPool = [&](eng::GameObject* obj, const std::string& fileName) {
        returned.push_back(obj->GetName() + ":" + fileName);
    };
    HR::SetModelHooks(hooks);

    EXPECT_TRUE(HR::ReadModelAsync(parent, "Models/Hero/hero01", Record(), 7, true));
    // Even a ready instance is delivered on the next frame, so callers can rely on the callback
    // not running inside their own call.
    EXPECT_TRUE(calls.empty());
    world.Step();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, spare);
    EXPECT_EQ(calls[0].param, 7);
    EXPECT_EQ(spare->transform()->GetParent(), parent->transform());
    EXPECT_EQ(spare->transform()->GetLocalPosition(), eng::Vector3(0, 0, 0));
    EXPECT_EQ(spare->transform()->GetLocalScale(), eng::Vector3(1, 1, 1));
    EXPECT_TRUE(spare->activeSelf());
    EXPECT_EQ(detached, std::vector<std::string>{"spare"});
    EXPECT_EQ(registered, std::vector<std::string>{"parent:spare"});
    EXPECT_EQ(asked, std::vector<std::string>{"Models/Hero/hero01"});

    // The parent goes away before the pooled instance is placed: it goes back to the pool.
    eng::GameObject* doomed = eng::GameObject::Create("doomed");
    EXPECT_TRUE(HR::ReadModelAsync(doomed, "Models/Hero/hero01", Record()));
    eng::GameObject::DestroyImmediate(doomed);
    world.Step();
    EXPECT_EQ(calls.size(), 1u);
    // The second read had already taken spare2, so it is handed back under the file name it was
    // asked for. The callback count stays at 1.
    EXPECT_EQ(returned, std::vector<std::string>{"spare2:Models/Hero/hero01"});
    EXPECT_FALSE(HR::m_isReadingModel);
}

class HotResBackgroundLoadTest : public hotrestest::HotResFixture {};

TEST_F(HotResBackgroundLoadTest, BundlesLoadInTheBackgroundOnce) {
    AddBundle("scene_town.scene", HR::ePath_StreamingAssets, {{"Town.scene", R"({"roots": []})"}});
    std::vector<std::string> tips;
    HR::UnpackHost host;
    host.Tips = [&](const std::string& text) { tips.push_back(text); };
    HR::SetUnpackHost(host);
    test::LogCapture logs;
    HR::LoadAssetBundleAsync("scene_town.scene");
    HR::LoadAssetBundleAsync("scene_town.scene");  // already on its way
    // An unlisted name is passed over: it adds no tip to the list checked below.
    HR::LoadAssetBundleAsync("unlisted");
    EXPECT_FALSE(HR::IsBundleLoaded("scene_town.scene"));
    ASSERT_TRUE(Settle([] { return HR::IsBundleLoaded("scene_town.scene"); }));
    // One tip for two requests shows that the second joined the load in progress instead of
    // starting another.
    EXPECT_EQ(tips, std::vector<std::string>{"正在加载场景"});
    EXPECT_FALSE(logs.Contains(eng::LogType::Error, "already loaded"));
    HR::LoadAssetBundleAsync("scene_town.scene");  // loaded: nothing to do
    world.Step(3);
    EXPECT_EQ(tips.size(), 1u);
}

// The bundle itself is unpacked, yet its load is held back while the host reports a current unpack
// order of 1. The size still to go is asked for up to order 2, the item's own zipType. Changing
// order and left through the captured references plays the part of unpacking progress.
TEST_F(HotResBackgroundLoadTest, ALateUnpackedSceneWaitsForLowerOrders) {
    HR::Item* item =
        AddBundle("scene_cave.scene", HR::ePath_PersistantDataPath, {{"Cave.scene", R"({"roots": []})"}});
    item->zipType = 2;
    item->zipStatus = HR::eZipStatus_Finish;
    std::int32_t order = 1;
    std::int64_t left = 300;
    std::vector<std::pair<std::int64_t, std::int64_t>> ratios;
    std::vector<std::string> tips;
    HR::UnpackHost host;
    host.GetCurUnZipFileOrder = [&] { return order; };
    host.GetUnZipFileOrderSize = [&](std::int32_t upTo) { return upTo == 2 ? left : 0; };
    host.TipsZipRatio = [&](std::int64_t cur, std::int64_t max) { ratios.emplace_back(cur, max); };
    host.Tips = [&](const std::string& text) { tips.push_back(text); };
    HR::SetUnpackHost(host);

    HR::LoadAssetBundleAsync("scene_cave.scene");
    world.Step(2);
    // Two frames give one report, so the wait looks at intervals and not on each frame.
    ASSERT_EQ(ratios.size(), 1u);
    EXPECT_EQ(ratios[0], std::make_pair(std::int64_t(0), std::int64_t(300)));
    left = 100;
    world.Step(20);  // 0.4 s: one more look
    // The first size seen, 300, stays the maximum, and progress is what has gone since: 300 - 100
    // = 200.
    EXPECT_EQ(ratios.back(), std::make_pair(std::int64_t(200), std::int64_t(300)));
    EXPECT_TRUE(tips.empty());
    EXPECT_FALSE(HR::IsBundleLoaded("scene_cave.scene"));
    // Order 0 ends the wait. The loading tip comes only now, as the empty tips above confirm.
    order = 0;
    ASSERT_TRUE(Settle([] { return HR::IsBundleLoaded("scene_cave.scene"); }));
    EXPECT_EQ(tips, std::vector<std::string>{"正在加载场景"});
}

}  // namespace
