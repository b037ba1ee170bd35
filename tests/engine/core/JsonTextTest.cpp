// Hand-written JSON that does not parse is reported with its file, line and column, whichever
// reader meets it: settings, phone and input files, controllers, templates and scenes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/AnimatorController.hpp"
#include "engine/assets/AssetDecoder.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Settings.hpp"
#include "engine/device/PhoneStandIn.hpp"
#include "engine/input/InputScript.hpp"
#include "support/TempDir.hpp"

namespace {

// Lines and columns counted by hand, from 1; the column is the byte where reading stopped.
TEST(JsonTextTest, AFaultNamesTheFileTheLineAndTheColumn) {
    struct Case {
        const char* text;
        const char* said;
    } cases[] = {
        {R"({"a": 1,})", "game.json: line 1, column 9: "},         // a trailing comma
        {"{\n  \"a\": 1,\n}\n", "game.json: line 3, column 1: "},  // the same on three lines
        {"{\n  \"a\": 1\n  \"b\": 2\n}",
         "game.json: line 3, column 5: "},           // a missing comma, seen at the end of "b"
        {"[1, 2", "game.json: line 1, column 6: "},  // cut short
        {"\xEF\xBB\xBF{\"a\": tru}", "game.json: line 1, column "},  // after a byte-order mark
    };
    for (const Case& c : cases) {
        nlohmann::json out;
        std::string error;
        EXPECT_FALSE(eng::TryParseJsonText(c.text, "game.json", out, error)) << c.text;
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.text << " -> " << error;
        EXPECT_THROW(eng::ParseJsonText(c.text, "game.json"), std::runtime_error);
    }
    EXPECT_EQ(eng::ParseJsonText("\xEF\xBB\xBF{\"a\": 1}", "x")["a"], 1);  // a mark in front is fine
}

TEST(JsonTextTest, EveryReaderOfHandWrittenFilesSaysWhere) {
    test::TempDir dir;
    const std::string text = "{\n  \"a\": 1,\n}\n";  // line 3, column 1
    auto path = dir.Write("broken.json", text);
    auto message = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    struct Case {
        std::string reader, said;
    } cases[] = {
        {"settings", message([&] { eng::Settings().LoadFile(path); })},
        {"phone", message([&] { eng::PhoneStandIn::FromFile(path); })},
        {"input", message([&] { eng::InputScript::LoadFile(path); })},
        {"controller",
         [&] {
             std::string error;
             eng::AnimatorController::FromText("hero", text, &error);
             return error;
         }()},
        {"template", eng::DecodeAsset("Hero.prefab", text).error},
        {"scene", eng::DecodeAsset("Battle.scene", text).error},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.said.find("line 3, column 1: "), std::string::npos) << c.reader << ": " << c.said;
        if (c.reader == "controller") {
            EXPECT_NE(c.said.find("hero.controller"), std::string::npos) << c.said;
        } else if (c.reader == "settings" || c.reader == "phone" || c.reader == "input") {
            EXPECT_NE(c.said.find(path.string()), std::string::npos) << c.reader << ": " << c.said;
        }
    }
    // Parsed but not an object: the kind it holds is named.
    EXPECT_EQ(eng::DecodeAsset("Hero.prefab", "[1]").error, "the file holds a list, not a JSON object");
}

}  // namespace
