// The deployment settings, the channel and --strict, seen through runs of the client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ClientRun.hpp"
#include "engine/core/Settings.hpp"
#include "support/TestWorld.hpp"

namespace {

using test::ClientRun;

// Feeds one misspelled key through each source, the settings file and an override, and expects a
// warning that names the source and the nearest known key. Correctly spelled keys must stay quiet,
// and the start-up line must show the values in force without the secret.
TEST(ClientSettingsTest,
     UnknownKeysWarnWithTheNearestKnownOneBooleansTakeAnyCaseAndTheSettingsAreLoggedOnce) {
    test::LogCapture logs;
    ClientRun run(R"(Prefs.SetInt("ran", 1))");
    // The path is kept because a warning about a key from a file starts with that path, whereas
    // one from an override starts with "--set".
    const std::string file =
        run.dir
            .Write("settings.json",
                   R"({"use_hot_bundle": "False", "updat_host": "http://x", "token_app_secret": "hush-123"})")
            .string();
    // The assignment replaces the whole list, so use_hot_bundle is given only by the file, as a
    // string and not a JSON boolean.
    run.options.overrides = {"chanel=3", "scramble_key=90"};
    run.options.configFiles = {file};
    ASSERT_EQ(run.Go(), 0);

    // "False" is false: the build without hot update hands over at once.
    EXPECT_EQ(run.Pref("ran"), 1);
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, file + ": unknown key \"updat_host\""));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "(did you mean \"update_host\"?)"));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "--set: unknown key \"chanel\""));
    EXPECT_TRUE(logs.Contains(eng::LogType::Warning, "(did you mean \"channel\"?)"));
    EXPECT_FALSE(logs.Contains("unknown key \"scramble_key\""));
    EXPECT_FALSE(logs.Contains("unknown key \"use_hot_bundle\""));
    EXPECT_EQ(logs.Count("settings: "), 1);
    EXPECT_TRUE(logs.Contains("token_app_secret=****"));
    // The misspelled "chanel=3" is not applied to the channel, so the default 507 remains.
    EXPECT_TRUE(logs.Contains("channel=507"));
    // Looks through every captured message, not just the settings line, since a warning could also
    // print the value.
    for (const test::LogEntry& e : logs.Entries())
        EXPECT_EQ(e.message.find("hush-123"), std::string::npos) << e.message;
}

// The start-up line shows what a deployment needs to check and masks keys, tokens and secrets.
TEST(ClientSettingsTest, SecretsAreMaskedAndTheRestShown) {
    struct Case {
        const char* key;
        bool secret;
    };
    // Words in a name do not decide alone: manifest_public_key contains "key" and token_app_id
    // contains "token", yet both are shown. A new setting with such a word needs a row here to fix
    // which way it goes.
    const Case cases[] = {
        {"token_app_secret", true},     {"voice_app_key", true},      {"scramble_key", true},
        {"value_disguise_key", true},   {"login_token", true},        {"db_password", true},
        {"manifest_public_key", false}, {"token_check_hosts", false}, {"token_check_channel", false},
        {"token_app_id", false},        {"update_host", false},       {"channel", false},
    };
    for (const Case& c : cases) {
        eng::Settings s;
        s.Set(c.key, std::string("v-4711"));
        // The value is missing from the description exactly when the key is secret. IsSecret is
        // checked next to it so that the rule and the printed line cannot drift apart.
        EXPECT_EQ(s.Describe().find("v-4711") == std::string::npos, c.secret) << c.key;
        EXPECT_EQ(eng::Settings::IsSecret(c.key), c.secret) << c.key;
    }
}

TEST(ClientSettingsTest, BooleanSettingsInAnyLetterCase) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {{"true", true},   {"True", true},   {"TRUE", true},   {"yes", true}, {"1", true},
                          {"false", false}, {"False", false}, {"FALSE", false}, {"No", false}, {"0", false}};
    for (const Case& c : cases) {
        eng::Settings s;
        s.Set("use_hot_bundle", std::string(c.text));
        // The default passed in is the opposite of the expected value, so a text that was not
        // understood would return that default and fail the check.
        EXPECT_EQ(s.GetBool("use_hot_bundle", !c.value), c.value) << c.text;
    }
    eng::Settings s;
    // A text that is neither true nor false gives the caller's default, whichever it is.
    s.Set("use_hot_bundle", std::string("maybe"));
    EXPECT_TRUE(s.GetBool("use_hot_bundle", true));
    EXPECT_FALSE(s.GetBool("use_hot_bundle", false));
}

// The channel is the build's 507 unless a deployment sets it; with none, the SDK's calls say once
// why they do nothing. Without a --phone file the phone side answers as a healthy phone; a login
// call has no answer of its own there, and says so once.
TEST(ClientSettingsTest, ChannelDefaultsToTheBuildsAndNoneSaysOnceWhyTheLoginDoesNothing) {
    struct Case {
        const char* setting;
        long long channel;
        // How often the "channel is none" line is expected. The phone's "no answer" line is
        // expected 1 - told times, so exactly one of the two explains each run.
        int told;
    };
    const Case cases[] = {{nullptr, 507, 0}, {"channel=507", 507, 0}, {"channel=0", 0, 1}};
    for (const Case& c : cases) {
        test::LogCapture logs;
        ClientRun run(R"(
            Prefs.SetInt("channel", GameLuaAPI.Channel)
            GameLuaAPI.SDKLogin()
            GameLuaAPI.SDKLogin()
            Prefs.SetInt("after", 1)
        )");
        // Appends to the run's overrides instead of replacing them, so the other options of the
        // run stay as they were.
        if (c.setting) run.options.overrides.push_back(c.setting);
        ASSERT_EQ(run.Go(), 0);
        const char* what = c.setting ? c.setting : "default";
        EXPECT_EQ(run.Pref("channel"), c.channel) << what;
        // This value is written after both login calls, so it proves that neither of them stopped
        // the script.
        EXPECT_EQ(run.Pref("after"), 1) << what;
        // The script logs in twice but one line is expected. The first two cases each expect their
        // own "no answer" line, so the limit holds for a run and not for the whole process.
        EXPECT_EQ(logs.Count("sdkDoLogin does nothing: the channel is none"), c.told) << what;
        EXPECT_EQ(logs.Count("phone stand-in: no answer for sdkDoLogin, it answers nothing"), 1 - c.told)
            << what;
    }
}

// The build with hot update cannot start without its update server: one line names the setting
// and --demo, and the run ends as a bad start-up (exit 1) before anything is fetched.
TEST(ClientSettingsTest, AMissingOrMalformedUpdateHostIsOneLineNamingTheSettingAndDemo) {
    struct Case {
        std::vector<std::string> overrides;
        const char* said;  // nullptr: the run starts
    };
    // An empty value counts as not set. The malformed ones lack a scheme, lack a host, use another
    // scheme or have a space in the host. A well-formed address is enough to start, whether or not
    // a server answers there.
    const Case cases[] = {
        {{}, "the setting \"update_host\" is not set"},
        {{"update_host="}, "the setting \"update_host\" is not set"},
        {{"update_host=127.0.0.1:8080"},
         "\"update_host\" is \"127.0.0.1:8080\", not an http(s) URL with a host"},
        {{"update_host=http://"}, "is \"http://\", not an http(s) URL"},
        {{"update_host=ftp://h/"}, "is \"ftp://h/\", not an http(s) URL"},
        {{"update_host=http://h x"}, "is \"http://h x\", not an http(s) URL"},
        {{"update_host=http://127.0.0.1:1"}, nullptr},
        {{"use_hot_bundle=false"}, nullptr},  // the build without hot update fetches nothing
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        ClientRun run("");
        // Replaces all overrides, so the empty case really runs with hot update on and no host.
        run.options.overrides = c.overrides;
        run.options.frames = 2;
        const std::string what = c.overrides.empty() ? "none" : c.overrides[0];
        EXPECT_EQ(run.Go(), c.said ? 1 : 0) << what;
        // The quotes matter: the settings line writes keys as key=value without them, so this
        // counts only the complaint.
        EXPECT_EQ(logs.Count("\"update_host\""), c.said ? 1 : 0) << what;
        // A run that starts has a null message, so there is nothing to search for.
        if (!c.said) continue;
        EXPECT_TRUE(logs.Contains(eng::LogType::Error, c.said)) << what;
        EXPECT_TRUE(logs.Contains(eng::LogType::Error, "or run with --demo")) << what;
    }
}

TEST(ClientSettingsTest, UnderStrictTheFirstLuaErrorEndsTheRunWithCodeThree) {
    struct Case {
        const char* what;
        const char* script;
        bool strict;
        int code;
        // Whether the run gets through all its frames; a strict run that meets an error stops
        // before that.
        bool allFrames;
    };
    // The errors come at three moments: while the script loads, in the third call of Main_Update,
    // and in a coroutine after a wait of two frames. The same faulty script without strict still
    // finishes with code 0.
    const Case cases[] = {
        {"no error", "x = 1", true, 0, true},
        {"error at the hand-over", "local x = nil\nx.field = 1\n", true, 3, false},
        {"same without --strict", "local x = nil\nx.field = 1\n", false, 0, true},
        {"error in a later frame",
         "n = 0\nfunction Main_Update() n = n + 1 if n == 3 then error('late') end end", true, 3, false},
        {"error in a coroutine", "coroutine.start(function() coroutine.step(2) error('in a coroutine') end)",
         true, 3, false},
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        ClientRun run(c.script);
        run.options.strict = c.strict;
        EXPECT_EQ(run.Go(), c.code) << c.what;
        EXPECT_EQ(logs.Contains("after 10 frames"), c.allFrames) << c.what;
        EXPECT_EQ(logs.Contains(eng::LogType::Error, "--strict: a Lua error ends the run (exit code 3)"),
                  c.code == 3)
            << c.what;
    }
}

// The phone stand-in and scripted input files refuse a key they do not know, naming the file,
// the place and the nearest known key: a start-up error, exit 1.
TEST(ClientSettingsTest, UnknownKeysInThePhoneAndInputFilesAreStartUpErrors) {
    struct Case {
        bool phone;  // else the input file
        const char* text;
        const char* message;  // after "FILE: "
    };
    // Events are counted from 0, so the second one is "event 1". The input document may be a bare
    // list or an object with "events", and a position a list or an object, so each form is checked
    // for unknown keys.
    const Case cases[] = {
        {true, R"({"answers": {"sdkDoLogin": {"mesages": []}}})",
         "unknown key \"mesages\" in answer of sdkDoLogin (did you mean \"messages\"?)"},
        {true, R"({"messages": [{"method": "OnSdkCallback", "contnet": {"type": "init"}}]})",
         "unknown key \"contnet\" in start messages, a message (did you mean \"content\"?)"},
        {true, R"({"answer": {}})", "unknown key \"answer\" in the document (did you mean \"answers\"?)"},
        {false, R"([{"time": 1, "type": "touch", "phase": "tap", "positon": [1, 2]}])",
         "unknown key \"positon\" in event 0 (did you mean \"position\"?)"},
        {false, R"({"events": [{"time": 1, "type": "key", "key": "A", "action": "press"},
                               {"time": 2, "type": "mouse", "action": "click", "position": {"x": 1, "z": 2}}]})",
         "unknown key \"z\" in event 1, \"position\""},
        {false, R"({"event": []})", "unknown key \"event\" in the document (did you mean \"events\"?)"},
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        ClientRun run("x = 1");
        const std::string file = run.dir.Write(c.phone ? "phone.json" : "input.json", c.text).string();
        (c.phone ? run.options.phoneFile : run.options.inputFile) = file;
        EXPECT_EQ(run.Go(), 1) << c.text;
        // Messages about the phone file carry the words "phone file" before the path, while those
        // about the input file start with the path itself.
        const std::string prefix = c.phone ? "phone file " + file : file;
        EXPECT_TRUE(logs.Contains(eng::LogType::Error, prefix + ": " + c.message)) << c.text;
    }
    // The demo's own files pass.
    const char* source = std::getenv("VOR_SOURCE_DIR");
    // Stops here if the variable is unset, because building a std::string from a null pointer
    // below would be undefined behaviour.
    ASSERT_NE(source, nullptr);
    test::LogCapture logs;
    ClientRun run("x = 1");
    run.options.phoneFile = std::string(source) + "/content/demo/phone.json";
    run.options.inputFile = std::string(source) + "/content/demo/input.json";
    EXPECT_EQ(run.Go(), 0);
}

}  // namespace
