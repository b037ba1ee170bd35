/*
 * Checks the error for an unknown JSON key, and how the nearest known key is chosen as a hint.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/JsonKeys.hpp"

namespace {

TEST(JsonKeys, UnknownKeyNamesFileWhereAndTheNearestKnownKey) {
    const auto doc = nlohmann::json::parse(R"({"name": "a", "mirors": []})");
    try {
        eng::RequireKnownKeys(doc, {"name", "mirrors", "version"}, "content.json", "bundle 2");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // Only the stray key is reported; the known key version is absent from the document and
        // that is no error.
        EXPECT_STREQ(e.what(), R"(content.json: unknown key "mirors" in bundle 2 (did you mean "mirrors"?))");
    }
}

TEST(JsonKeys, ClosestKeyTable) {
    const std::string_view known[] = {"mirrors", "version", "zipType", "md5"};
    struct Case {
        std::string_view key, closest;
    };
    const Case cases[] = {
        {"ZIPTYPE", "zipType"},  // letter case alone
        {"versoin", "version"},  // two edits in seven letters
        {"url", ""},             // nothing near: no guess
        {"md", "md5"},
    };
    // An empty result means that no key is near enough to suggest, while md needs just one more
    // character to become md5.
    for (const auto& c : cases) EXPECT_EQ(eng::ClosestKey(c.key, known), c.closest) << c.key;
}

TEST(JsonKeys, KnownKeysAndNonObjectsPass) {
    EXPECT_NO_THROW(eng::RequireKnownKeys(nlohmann::json::parse(R"({"md5": "x"})"), {"md5"}, "f"));
    // An array has no keys, so there is nothing to refuse.
    EXPECT_NO_THROW(eng::RequireKnownKeys(nlohmann::json::parse("[1, 2]"), {"md5"}, "f"));
}

}  // namespace
