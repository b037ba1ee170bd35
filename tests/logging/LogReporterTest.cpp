#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/GameObject.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/logging/LogReporter.hpp"
#include "src/logging/LoggingTypes.hpp"
#include "src/script/LuaManager.hpp"
#include "src/util/Helper.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

namespace {

constexpr const char* kCollectorPath = "/collector/reportex";

class LogReporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.Serve(kCollectorPath, "ok", "text/plain");
        eng::Settings::Instance().Set("collector_host", "127.0.0.1:" + std::to_string(server.Port()));
        LogReporter::SetUuidSource([] { return "device-uuid"; });
        // As the client connects it.
        LogReporter::SetZoneSource([] { return std::pair{Helper::tZoneID_, Helper::tZoneName_}; });
        Helper::ResetFields();
        host = eng::GameObject::Create("Main");
        reporter = host->AddComponent<LogReporter>();
    }
    void TearDown() override {
        eng::WebRequest::Shutdown();
        LuaManager::DestroyInstance();
        LogReporter::SetUuidSource(nullptr);
        LogReporter::SetZoneSource(nullptr);
        Helper::ResetFields();
        eng::Settings::Instance().Clear();
    }
    // Moves transfers on until none is in flight (the collector answers at once).
    void Drain() {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (eng::WebRequest::InFlightCount() > 0 && std::chrono::steady_clock::now() < until) {
            eng::WebRequest::PollAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(eng::WebRequest::InFlightCount(), 0u);
    }

    test::TestWorld world;
    // Bound to a part of world, so it must stay declared after it.
    test::LogCapture& logs = world.Logs();
    test::TestHttpServer server;
    eng::GameObject* host = nullptr;
    LogReporter* reporter = nullptr;
};

TEST_F(LogReporterTest, EachDistinctErrorIsSentOnce) {
    reporter->LogHandler("boom", "at A", 0);
    reporter->LogHandler("boom", "at A", 0);
    reporter->LogHandler("boom", "at A", 4);  // same pair, other kind: still the same error
    reporter->LogHandler("boom", "at B", 4);
    Drain();
    auto requests = server.RequestsTo(kCollectorPath);
    ASSERT_EQ(requests.size(), 2u);
    // The two reports travel at once and may arrive in either order.
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.Param("trace") < b.Param("trace"); });
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Param("type"), "Error");
    EXPECT_EQ(requests[0].Param("trace"), "at A");
    EXPECT_EQ(requests[1].Param("type"), "Exception");
    EXPECT_EQ(requests[1].Param("trace"), "at B");
    ASSERT_EQ(reporter->exception_items_.size(), 2u);
    EXPECT_EQ(reporter->exception_items_[1].stacktrace_, "at B");
}

TEST_F(LogReporterTest, WarningsMessagesAndAssertionsAreIgnored) {
    // Only kinds 0 and 4 are reported; 5 and -1 check that numbers outside the known kinds are
    // ignored as well.
    for (int kind : {1, 2, 3, 5, -1}) reporter->LogHandler("not serious", "", kind);
    Drain();
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(reporter->exception_items_.empty());
}

TEST_F(LogReporterTest, QueryCarriesDeviceHeroAndZone) {
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString(
        "EntityModule = { GetHeroName = function() return '\xE8\x8B\xB1\xE9\x9B\x84 1' end }");
    Helper::tZoneID_ = 12;
    Helper::tZoneName_ = "east & west";
    reporter->LogHandler("nil value at 'x' = 100%", "line 1\nline 2", 0);
    Drain();
    auto requests = server.RequestsTo(kCollectorPath);
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.Param("uuid"), "device-uuid");
    EXPECT_EQ(r.Param("msg"), "nil value at 'x' = 100%");
    EXPECT_EQ(r.Param("trace"), "line 1\nline 2");
    EXPECT_EQ(r.Param("actorName"), "\xE8\x8B\xB1\xE9\x9B\x84 1");
    EXPECT_EQ(r.Param("zoneID"), "12");
    EXPECT_EQ(r.Param("zoneName"), "east & west");
    // The fields in their order, nothing else.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= r.query.size()) {
        std::size_t end = r.query.find('&', start);
        if (end == std::string::npos) end = r.query.size();
        std::string field = r.query.substr(start, end - start);
        names.push_back(field.substr(0, field.find('=')));
        start = end + 1;
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"uuid", "type", "msg", "trace", "actorName", "zoneID", "zoneName"}));
}

TEST_F(LogReporterTest, NoHeroNameGivesAnEmptyActor) {
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("EntityModule = { GetHeroName = function() end }");
    reporter->LogHandler("first", "", 0);
    LuaManager::DestroyInstance();  // no script state at all
    reporter->LogHandler("second", "", 0);
    Drain();
    auto requests = server.RequestsTo(kCollectorPath);
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.Param("actorName"), "");
        EXPECT_NE(r.query.find("&actorName=&zoneID=0&"), std::string::npos) << r.query;
    }
}

TEST_F(LogReporterTest, FailuresAreIgnoredAndMissingHostIsLogged) {
    server.FailWithStatus(kCollectorPath, 500);
    reporter->LogHandler("server down", "", 0);
    Drain();
    EXPECT_EQ(server.RequestCount(), 1u);

    eng::Settings::Instance().Clear();
    reporter->LogHandler("nowhere to send", "", 0);
    Drain();
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "collector_host"));
}

TEST(LoggingTypes, ReporterIsAddedByName) {
    test::TestWorld world;
    // Makes the type known under its name, which the string form of AddComponent looks up.
    RegisterLoggingTypes();
    auto* go = eng::GameObject::Create("Main");
    EXPECT_NE(dynamic_cast<LogReporter*>(go->AddComponent("LogReporter")), nullptr);
}

}  // namespace
