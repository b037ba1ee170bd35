#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "app/DemoMode.hpp"
#include "engine/core/Settings.hpp"
#include "src/resources/ServerLayout.hpp"
#include "support/TestWorld.hpp"

namespace {

std::string Setting(const app::ClientOptions& o, const std::string& key) {
    for (const auto& assignment : o.overrides)
        if (assignment.starts_with(key + "=")) return assignment.substr(key.size() + 1);
    return {};
}

/// The zone list a demo's update server answers, and that server's manifest status.
std::pair<std::string, int> Fetch(const std::string& base) {
    std::smatch m;
    std::regex_match(base, m, std::regex("http://127\\.0\\.0\\.1:(\\d+)"));
    httplib::Client client("127.0.0.1", std::stoi(m[1]));
    auto zones = client.Get(std::string(ServerLayout::kZonePath).c_str());
    auto manifest = client.Get(std::string(ServerLayout::kVersionPath).c_str());
    return {zones ? zones->body : std::string(), manifest ? manifest->status : 0};
}

// Two demo runs at once each keep their own server tree: neither wipes nor rewrites the other's.
TEST(DemoModeTest, TwoDemoRunsAtOnceKeepTheirOwnTrees) {
    test::LogCapture logs;
    app::ClientOptions a, b;
    auto first = std::make_unique<app::DemoSession>();
    ASSERT_TRUE(first->Start(a)) << "build the target demo_content first";
    auto second = std::make_unique<app::DemoSession>();
    ASSERT_TRUE(second->Start(b));
    const std::string baseA = Setting(a, "update_host"), baseB = Setting(b, "update_host");
    ASSERT_NE(baseA, baseB);

    auto [zonesA, statusA] = Fetch(baseA);
    auto [zonesB, statusB] = Fetch(baseB);
    EXPECT_EQ(statusA, 200);
    EXPECT_EQ(statusB, 200);
    // Each zone list names its own run's game server.
    EXPECT_NE(zonesA, zonesB);
    EXPECT_NE(zonesA.find("port = "), std::string::npos) << zonesA;

    // The first run ending leaves the second one's tree as it was.
    first.reset();
    auto [zonesAfter, statusAfter] = Fetch(baseB);
    EXPECT_EQ(statusAfter, 200);
    EXPECT_EQ(zonesAfter, zonesB);
}

}  // namespace
