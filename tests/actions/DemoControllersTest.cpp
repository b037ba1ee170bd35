// The demo's controllers against the demo's animation event table and skills.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/anim/AnimatorController.hpp"

namespace {

// Without VOR_SOURCE_DIR the path is relative to the working directory, so the test must then be
// started from the source root.
std::filesystem::path Demo() {
    const char* dir = std::getenv("VOR_SOURCE_DIR");
    return std::filesystem::path(dir ? dir : ".") / "content" / "demo";
}

// A file that cannot be opened leaves the text empty, and parse throws on empty input, which fails
// the test.
nlohmann::json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// tolower is undefined for negative values, hence the cast to unsigned char before the call.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(DemoControllers, MatchTheEventTableAndTheSkills) {
    std::map<std::string, std::shared_ptr<eng::AnimatorController>> byModel;
    // File names keep their case, as "Wolf" does, while the map key is lowered to match any
    // spelling in the tables.
    for (const char* name : {"hero", "Wolf", "goblin"}) {
        std::ifstream in(Demo() / "controllers" / (std::string(name) + ".controller"));
        std::stringstream s;
        s << in.rdbuf();
        std::string error;
        auto c = eng::AnimatorController::FromText(name, s.str(), &error);
        ASSERT_TRUE(c) << name << ": " << error;
        byModel[Lower(name)] = c;
    }
    for (const auto& row : ReadJson(Demo() / "tables" / "AnimationEventSet.json")) {
        // at throws for a model without a controller, so an event row for an unknown model fails
        // the test too.
        auto c = byModel.at(Lower(row.at("modelName").get<std::string>()));
        const auto* state = c->FindState(0, row.at("animationName").get<std::string>());
        ASSERT_TRUE(state) << row.dump();
        // A clip the table already times must not send its events a second time.
        EXPECT_TRUE(state->events.empty()) << row.dump();
    }
    // Says whose controller must hold the skill's attack animation. Skills not listed here are
    // skipped below.
    const std::map<int, const char*> users = {{1001, "hero"}, {1002, "hero"}, {1003, "hero"},
                                              {1011, "hero"}, {1012, "hero"}, {1013, "hero"},
                                              {1014, "hero"}, {1021, "hero"}, {5001, "wolf"}};
    for (const auto& skill : ReadJson(Demo() / "tables" / "skill.json")) {
        auto it = users.find(skill.at("ID").get<int>());
        if (it == users.end()) continue;
        EXPECT_TRUE(byModel.at(it->second)->FindState(0, skill.at("AttackAnimation").get<std::string>()))
            << skill.at("ID");
    }
    // States that all three models need, whatever skills they use.
    for (const char* s : {"stand", "run", "behit", "die"})
        for (auto& [model, c] : byModel) EXPECT_TRUE(c->FindState(0, s)) << model << " " << s;
    EXPECT_TRUE(byModel.at("goblin")->FindState(0, "pg1"));  // skill 5002 plays the general attack's own
}

}  // namespace
