/*
 * Runs core::ReportStep against a local HTTP server and checks both what arrives there and what
 * the preference store keeps. The fixture points the collector_host setting at the server, opens a
 * store in a temporary directory and fixes the device id. A report then goes from the call through
 * a web request to parameters that can be read back, so Settle has to run before the server is
 * inspected. A table of inputs covers core::MaskSecrets, which needs none of that set-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/core/Settings.hpp"
#include "engine/storage/Prefs.hpp"
#include "engine/web/WebRequest.hpp"
#include "src/core/StepReport.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

using namespace std::chrono;

namespace {

struct StepReportTest : ::testing::Test {
    test::TestWorld world;
    test::TempDir dir;
    test::TestHttpServer collector;

    void SetUp() override {
        collector.Serve("/collector/StepRecord", "ok");
        eng::Settings::Instance().Set("collector_host", collector.BaseUrl());
        ASSERT_TRUE(eng::Prefs::Open(dir / "prefs.sqlite"));
        core::SetInstallationUuidSource([] { return std::string("device-1"); });
    }
    void TearDown() override {
        core::SetInstallationUuidSource(nullptr);
        eng::Settings::Instance().Clear();
        eng::Prefs::Close();
    }
    /// Steps frames until the requests in flight are done.
    void Settle() {
        auto deadline = steady_clock::now() + seconds(10);
        // The body runs before the first check, so at least one frame passes even with nothing in
        // flight. The ten-second limit keeps a stuck request from hanging the run.
        do {
            world.Step();
            std::this_thread::sleep_for(milliseconds(1));
        } while (eng::WebRequest::InFlightCount() > 0 && steady_clock::now() < deadline);
    }
};

TEST_F(StepReportTest, EachStepIsSentOncePerInstallationAndNeverAfterAHigherOne) {
    core::ReportStep(2, "create lua state ok");
    core::ReportStep(2, "create lua state ok");
    core::ReportStep(3, "hot update ok");
    Settle();
    // Reports travel in parallel: compare them in step order.
    auto bySteps = [&] {
        auto sent = collector.RequestsTo("/collector/StepRecord");
        // The parameters are text, so this order equals step order only while steps have one
        // digit.
        std::sort(sent.begin(), sent.end(),
                  [](auto& a, auto& b) { return a.Param("step") < b.Param("step"); });
        return sent;
    };
    auto sent = bySteps();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Param("uuid"), "device-1");
    EXPECT_EQ(sent[0].Param("step"), "2");
    EXPECT_EQ(sent[0].Param("desc"), "create lua state ok");
    EXPECT_EQ(sent[1].Param("step"), "3");

    // A later launch: the store remembers step 3.
    eng::Prefs::Close();
    ASSERT_TRUE(eng::Prefs::Open(dir / "prefs.sqlite"));
    core::ReportStep(3, "hot update ok");
    core::ReportStep(4, "run main.lua ok");
    core::ReportStep(3, "hot update ok");
    Settle();
    sent = bySteps();
    // Two from the first launch plus step 4. The first repeat of step 3 equals the stored step and
    // the second lies below 4.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].Param("step"), "4");
}

TEST_F(StepReportTest, AFailingCollectorNeverStopsStartUp) {
    collector.Refuse("/collector/StepRecord");
    core::ReportStep(1, "sdk start ok");
    Settle();
    // The step is stored although the server refused the report, so delivery is no condition for
    // recording it.
    EXPECT_EQ(eng::Prefs::GetInt("Step"), 1);
}

TEST(MaskSecretsTest, SecretLookingMembersAreHidden) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A masked number becomes a quoted string. In the last row the word token sits inside a string
    // value, between escaped quotes, so it is no member name and the text must come back
    // unchanged.
    const Case cases[] = {
        {R"({"retCode":1,"data":{"uid":"42","token":"abc.def"}})",
         R"({"retCode":1,"data":{"uid":"42","token":"****"}})"},
        {R"({"sessionKey": "s3cr3t", "n": 1})", R"({"sessionKey": "****", "n": 1})"},
        {R"({"sign":123456})", R"({"sign":"****"})"},
        {R"({"retCode":0,"msg":"bad \"token\" value"})", R"({"retCode":0,"msg":"bad \"token\" value"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(core::MaskSecrets(c.in), c.out) << c.in;
}

}  // namespace
