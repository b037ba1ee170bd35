#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "src/config/TableSource.hpp"
#include "src/logging/LogCenter.hpp"
#include "src/script/LuaManager.hpp"
#include "src/util/Helper.hpp"
#include "support/TestWorld.hpp"

namespace {

TEST(HelperBits, BytesAndBitsWrapTheirIndex) {
    const std::int32_t v = 0x12345678;
    struct Case {
        std::int32_t index;
        std::int32_t byte;
    } bytes[] = {{0, 0x78}, {1, 0x56}, {2, 0x34}, {3, 0x12}, {5, 0x56}, {-1, 0x12}, {-4, 0x78}};
    for (const auto& c : bytes) EXPECT_EQ(Helper::GetDivideInt(v, c.index), c.byte) << c.index;
    EXPECT_EQ(Helper::GetDivideInt(-1, 3), 0xFF);

    EXPECT_EQ(Helper::GetBit(0b100, 2), 1);
    EXPECT_EQ(Helper::GetBit(0b100, 1), 0);
    EXPECT_EQ(Helper::GetBit(0b100, 34), 1);  // 34 mod 32
    EXPECT_EQ(Helper::GetBit(INT32_MIN, 31), 1);
    EXPECT_EQ(Helper::GetBit(INT32_MIN, -1), 1);
    EXPECT_EQ(Helper::SetBit(0, 31), INT32_MIN);
    EXPECT_EQ(Helper::SetBit(1, 33), 3);
    EXPECT_EQ(Helper::ResetBit(-1, 0), -2);
    EXPECT_EQ(Helper::ResetBit(INT32_MIN, 31), 0);
}

TEST(HelperCalculateItems, ExamplesAndTheSumItStandsFor) {
    struct Case {
        std::int32_t m, n, pivot, cost;
    } cases[] = {{6, 5, 0, 2},    {10, 5, 0, 10}, {11, 10, 0, 3},
                 {20, 10, 0, 35}, {1, 0, 0, 1},   {25, 20, 20, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(Helper::CalculateItems(c.m, c.n, c.pivot), c.cost) << c.m << "," << c.n << "," << c.pivot;

    // For n >= pivot the cost is the sum of ceil(k / 5) over the newly opened slots above pivot.
    for (std::int32_t pivot : {0, 3, 20}) {
        for (std::int32_t n = pivot; n < pivot + 30; ++n) {
            for (std::int32_t m = n + 1; m < n + 30; ++m) {
                std::int32_t sum = 0;
                for (std::int32_t k = n - pivot + 1; k <= m - pivot; ++k) sum += (k + 4) / 5;
                ASSERT_EQ(Helper::CalculateItems(m, n, pivot), sum) << m << "," << n << "," << pivot;
            }
        }
    }
}

TEST(HelperCalculateItems, NothingToOpenIsAnError) {
    test::LogCapture logs;
    // INT32_MIN marks the error, both when m equals n and when it is smaller. Callers must test
    // for it before using the result as a cost.
    EXPECT_EQ(Helper::CalculateItems(5, 5, 0), INT32_MIN);
    EXPECT_EQ(Helper::CalculateItems(4, 5, 0), INT32_MIN);
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "要开启的格子的编号m要大于已经开启的格子数量n"));
}

TEST(HelperStrings, IndexByUtf16Unit) {
    const std::string zh = "\xE4\xB8\xAD\xE6\x96\x87";  // two characters, one unit each
    const std::string emoji = "a\xF0\x9F\x98\x80z";     // U+1F600 takes two units
    EXPECT_EQ(Helper::GetStringLength(""), 0);
    EXPECT_EQ(Helper::GetStringLength(zh), 2);
    EXPECT_EQ(Helper::GetStringLength(emoji), 4);

    EXPECT_EQ(Helper::GetStringChar(zh, 1), "\xE6\x96\x87");
    EXPECT_EQ(Helper::GetStringChar(emoji, 3), "z");
    EXPECT_EQ(Helper::GetStringChar(emoji, 1), "\xEF\xBF\xBD");  // half a pair
    EXPECT_EQ(Helper::GetStringChar(zh, 2), "");
    EXPECT_EQ(Helper::GetStringChar(zh, -1), "");
    EXPECT_EQ(Helper::GetStringChar("", 0), "");

    EXPECT_EQ(Helper::StringInsert(zh, "ab", 1),
              "\xE4\xB8\xAD"
              "ab"
              "\xE6\x96\x87");
    EXPECT_EQ(Helper::StringInsert(zh, "!", 2), zh + "!");
    EXPECT_EQ(Helper::StringInsert(emoji, "-", 3), "a\xF0\x9F\x98\x80-z");
    EXPECT_EQ(Helper::StringRemove(zh, 1), "\xE4\xB8\xAD");
    EXPECT_EQ(Helper::StringRemove(emoji, 3), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(Helper::StringRemoveCount(emoji, 1, 2), "az");
    EXPECT_EQ(Helper::StringRemoveCount("hello", 1, 0), "hello");
    EXPECT_EQ(Helper::StringRemoveCount("hello", 5, 0), "hello");

    EXPECT_THROW(Helper::StringInsert("ab", "x", 3), std::out_of_range);
    EXPECT_THROW(Helper::StringInsert("ab", "x", -1), std::out_of_range);
    EXPECT_THROW(Helper::StringRemove("ab", 2), std::out_of_range);
    EXPECT_THROW(Helper::StringRemoveCount("hello", 3, 3), std::out_of_range);
    EXPECT_THROW(Helper::StringRemoveCount("hello", 1, -1), std::out_of_range);
}

class HelperPause : public ::testing::Test {
  protected:
    void SetUp() override {
        Helper::ResetFields();
        eng::Time::timeScale = 1;
    }
    void TearDown() override {
        Helper::ResetFields();
        eng::Time::timeScale = 1;
    }
};

// Pauses are counted, and only the step from 0 to 1 remembers the scale. The second pause sees 2
// but must not store it, and the first resume leaves the count at 1, so time stays stopped. Only
// the second resume brings back 0.5.
TEST_F(HelperPause, NestedPausesRestoreTheScaleBeforeTheFirst) {
    eng::Time::timeScale = 0.5;
    Helper::SetStopGame(true);
    EXPECT_EQ(eng::Time::timeScale, 0);
    eng::Time::timeScale = 2;  // changed while paused: not remembered
    Helper::SetStopGame(true);
    EXPECT_EQ(eng::Time::timeScale, 0);
    Helper::SetStopGame(false);
    EXPECT_TRUE(Helper::GetStopGame());
    EXPECT_EQ(eng::Time::timeScale, 0);
    Helper::SetStopGame(false);
    EXPECT_FALSE(Helper::GetStopGame());
    EXPECT_EQ(eng::Time::timeScale, 0.5);
}

// Any count other than 0 means stopped, so a stray resume takes it to -1, remembers 0.75 and halts
// time. The next pause returns the count to 0 and thereby restores 0.75.
TEST_F(HelperPause, ResumeWithoutPauseStopsUntilTheNextPause) {
    eng::Time::timeScale = 0.75;
    Helper::SetStopGame(false);
    EXPECT_EQ(Helper::stop_game_counter_, -1);
    EXPECT_TRUE(Helper::GetStopGame());
    EXPECT_EQ(eng::Time::timeScale, 0);
    Helper::SetStopGame(true);
    EXPECT_EQ(Helper::stop_game_counter_, 0);
    EXPECT_EQ(eng::Time::timeScale, 0.75);

    Helper::SetStopGame(true);
    Helper::ResetStopGameCounter();
    EXPECT_FALSE(Helper::GetStopGame());
    // The reset sets the scale to 1 and drops the remembered 0.75.
    EXPECT_EQ(eng::Time::timeScale, 1);
}

class HelperDevice : public ::testing::Test {
  protected:
    void TearDown() override {
        Helper::SetDeviceSource({});
        eng::Application::Reset();
    }
};

TEST_F(HelperDevice, QueriesFallBackWhenThePhoneCannotAnswer) {
    // No phone side at all.
    EXPECT_EQ(Helper::GetBatteryLevel(), 100);
    EXPECT_EQ(Helper::GetMemeroyAvailable(), 100);

    Helper::DeviceSource source;
    source.battery = [] { return std::optional<Helper::DeviceSource::Battery>({40, 80}); };
    source.availableMemory = [] { return std::optional<std::int64_t>(3LL * 1024 * 1048576 + 5); };
    Helper::SetDeviceSource(source);
    eng::Application::platform = "Android";
    EXPECT_FLOAT_EQ(Helper::GetBatteryLevel(), 50);
    EXPECT_EQ(Helper::GetMemeroyAvailable(), 3072);  // more than a 32-bit byte count holds

    source.battery = [] { return std::optional<Helper::DeviceSource::Battery>({70, -1}); };
    source.availableMemory = []() -> std::optional<std::int64_t> { throw std::runtime_error("no service"); };
    Helper::SetDeviceSource(source);
    EXPECT_EQ(Helper::GetBatteryLevel(), 50);
    EXPECT_EQ(Helper::GetMemeroyAvailable(), 100);

    source.battery = [] { return std::optional<Helper::DeviceSource::Battery>(); };
    Helper::SetDeviceSource(source);
    EXPECT_EQ(Helper::GetBatteryLevel(), 100);

    source.battery = [] { return std::optional<Helper::DeviceSource::Battery>({40, 80}); };
    Helper::SetDeviceSource(source);
    eng::Application::platform = "Linux";
    EXPECT_EQ(Helper::GetBatteryLevel(), 100);
}

TEST(HelperControl, GemNameTogglesTheScreenTrace) {
    eng::Application::targetFrameRate = 30;
    LogCenter::Close();
    // The returned name is empty either way; the effect is what counts. 7 opens the log centre
    // with a screen trace and sets the target frame rate to 0, and 0 closes the log centre again.
    EXPECT_EQ(Helper::GetGemName(7), "");
    EXPECT_TRUE(LogCenter::IsOpen());
    ASSERT_NE(LogCenter::CurrentTrace(), nullptr);
    EXPECT_EQ(LogCenter::CurrentTrace()->Type(), LogTraceType::Screen);
    EXPECT_EQ(eng::Application::targetFrameRate, 0);
    EXPECT_EQ(Helper::GetGemName(0), "");
    EXPECT_FALSE(LogCenter::IsOpen());
    eng::Application::Reset();
}

TEST(HelperControl, FootstepSoundsIgnoreNone) {
    Helper::ResetFields();
    // nullopt keeps the current sound, while an empty string is a real value and replaces it, as
    // the ride sound below shows.
    Helper::SetHeroFootStepSound(std::nullopt);
    Helper::SetHeroRideStepSound(std::nullopt);
    EXPECT_EQ(Helper::strHeroWalkStepSound, "QiTa_foot.mp3");
    EXPECT_EQ(Helper::strHeroRideStepSound, "QiTa_ZuoQi.mp3");
    Helper::SetHeroFootStepSound("walk.mp3");
    Helper::SetHeroRideStepSound("");
    EXPECT_EQ(Helper::strHeroWalkStepSound, "walk.mp3");
    EXPECT_EQ(Helper::strHeroRideStepSound, "");
    Helper::ResetFields();
}

TEST(HelperScripts, CachedFunctionsAreLookedUpAgainOnceDead) {
    Helper::ResetFields();
    LuaManager::DestroyInstance();
    EXPECT_FALSE(Helper::GetLuaAIModuleHitFunc().IsValid());  // no state, none made for it
    EXPECT_FALSE(LuaManager::HasInstance());

    LuaManager::Instance().Create();
    LuaManager::Instance().DoString(
        "AIModule = { Hit = function(uid) return 'hit ' .. uid end,"
        " GetTargetTransform = function() return 5 end }");
    auto hit = Helper::GetLuaAIModuleHitFunc();
    ASSERT_TRUE(hit.IsValid());
    EXPECT_EQ(hit("42").ToString(), "hit 42");
    EXPECT_EQ(Helper::GetLuaGetTargetTransformFunc()().ToInt(), 5);

    // A new state: the old reference is dead and the new function is found.
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("AIModule = { Hit = function(uid) return 'again ' .. uid end }");
    EXPECT_EQ(Helper::GetLuaAIModuleHitFunc()("1").ToString(), "again 1");
    EXPECT_FALSE(Helper::GetLuaGetTargetTransformFunc().IsValid());
    LuaManager::DestroyInstance();
    Helper::ResetFields();
}

TEST(HelperFields, StartValues) {
    Helper::ResetFields();
    EXPECT_TRUE(Helper::phone_);
    EXPECT_EQ(Helper::tIMEI_, "007");
    EXPECT_EQ(Helper::fFightSoundRange, 15);
    EXPECT_EQ(Helper::SkillEffectLimitNum, 10);
    EXPECT_EQ(Helper::tPackageSerialNumber, 0);
    EXPECT_TRUE(Helper::tIsPublisher_);
    EXPECT_EQ(Helper::GetGraphicsLevel(true), eGraphicsLevel_Auto);
    Helper::SetGraphicsLevel(eGraphicsLevel_NoParticles);
    EXPECT_EQ(Helper::GetGraphicsLevel(false), eGraphicsLevel_NoParticles);
    EXPECT_EQ(Helper::GetCoreVer(), 101);
    EXPECT_EQ(Helper::GetIosGeneration(), 0);
    EXPECT_FALSE(Helper::GetIs2D());
    Helper::SetIs2DSource([] { return true; });
    EXPECT_TRUE(Helper::GetIs2D());
    // Removes the callback so that later tests don't get true from it.
    Helper::SetIs2DSource(nullptr);
    Helper::ResetFields();
}

}  // namespace

namespace {

TEST(HelperTables, LoadPbDecodesThroughTheTableSource) {
    google::protobuf::StringValue row;
    row.set_value("hello");
    std::string bytes = row.SerializeAsString();
    config::TableSource::SetReader([&](std::string_view name) -> std::optional<std::string> {
        if (name == "Greeting") return bytes;
        // Each 0xFF byte says that another follows, so the field tag never ends and parsing fails.
        // A table that can't be decoded and one that the reader doesn't have both surface as
        // TableError.
        if (name == "Broken") return std::string("\xFF\xFF\xFF", 3);
        return std::nullopt;
    });
    EXPECT_EQ(Helper::LoadPb<google::protobuf::StringValue>("Greeting").value(), "hello");
    EXPECT_THROW(Helper::LoadPb<google::protobuf::StringValue>("Broken"), config::TableError);
    EXPECT_THROW(Helper::LoadPb<google::protobuf::StringValue>("Missing"), config::TableError);
    // The reader refers to the local bytes and must be gone before this function returns.
    config::TableSource::Reset();
}

TEST(HelperControl, ClearObjMemoryWithAndWithoutScripts) {
    LuaManager::DestroyInstance();
    Helper::ClearObjMemory();
    EXPECT_FALSE(LuaManager::HasInstance());
    LuaManager::Instance().Create();
    // The table holds its values weakly, so the inner table lives only until a collection runs.
    // Finding held[1] nil afterwards proves that ClearObjMemory made Lua collect.
    LuaManager::Instance().DoString("held = setmetatable({}, {__mode = 'v'}); held[1] = {}");
    Helper::ClearObjMemory();
    EXPECT_TRUE(LuaManager::Instance().DoString("return held[1] == nil")[0].ToBool());
    LuaManager::DestroyInstance();
}

TEST(HelperControl, PackExSign1WritesTheDebugLog) {
    test::LogCapture logs;
    Helper::PackExSign1();
    EXPECT_TRUE(logs.Contains(eng::LogType::Log, "PackExSign1"));
}

}  // namespace
