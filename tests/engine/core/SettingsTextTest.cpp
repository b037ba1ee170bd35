// Settings are outside input: text that is not UTF-8 is refused in a file, and shown with
// replacement marks (not thrown on) when it came in through an override.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Settings.hpp"
#include "support/TempDir.hpp"

namespace {

TEST(SettingsText, ValuesThatAreNotUtf8AreRefusedOrShownNotThrownOn) {
    test::TempDir dir;
    const auto file = dir.path() / "settings.json";
    std::ofstream(file, std::ios::binary) << "{\"update_host\": \"http://a\xC5.example\", \"channel\": 507}";
    eng::Settings settings;
    EXPECT_THROW(settings.LoadFile(file), std::runtime_error);
    // Found by the fuzzer: an override whose text holds a lone 0xC5.
    settings.SetFromText("channel=507");
    settings.SetFromText("voice_host=http://a\xC5.example");
    std::string shown;
    ASSERT_NO_THROW(shown = settings.Describe());
    EXPECT_NE(shown.find("voice_host=\"http://a\xEF\xBF\xBD.example\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("channel=507"), std::string::npos);
}

}  // namespace
