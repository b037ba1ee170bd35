/*
 * Turns argv into ClientOptions, resolves the settings, starts the services, runs the engine and
 * takes it all down again, with one exit code as the result. ParseCommandLine only parses and
 * checks, so help and usage errors end there, before engine state is touched. RunClient then works
 * through shared state (Settings, Application, Screen, Engine, AudioMixer), which is why its order
 * matters: settings before StartServices, services before the host object with Bootstrap, outputs
 * before Engine::Run. At the end the engine and its objects go first and the services they use go
 * last.
 */
#include "app/ClientApp.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/Composition.hpp"
#include "app/DemoMode.hpp"
#include "app/DemoPictures.hpp"
#include "app/DumpApi.hpp"
#include "app/ScenePanelHooks.hpp"
#include "app/ScriptErrorScreen.hpp"
#include "engine/audio/AudioMixer.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/JsonKeys.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/ScreenCapture.hpp"
#include "engine/render/gl/DrawingSession.hpp"
#include "engine/render/gl/SceneDump.hpp"
#include "src/core/Bootstrap.hpp"
#include "src/resources/ServerLayout.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/ScriptWatcher.hpp"

namespace app {

namespace {
// Exactly three conversions must succeed: for 1280x720 sscanf fills w, x and h and returns 3. The
// fourth one catches trailing text, so 1280x720p returns 4 and is refused, while 1280x returns
// only 2. Zero and negative sizes give nullopt as well.
std::optional<std::pair<int, int>> ParseScreen(const std::string& text) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
        h <= 0)
        return std::nullopt;
    return std::make_pair(w, h);
}

// Runs after the settings files and the --set assignments, so the Has checks keep whatever was
// given there, an explicit false or 0 included.
void ApplyDefaults(eng::Settings& s) {
    if (!s.Has("use_hot_bundle")) s.Set("use_hot_bundle", true);
    // The build constant of this build; 0 (no channel) only when a deployment says so.
    if (!s.Has("channel")) s.Set("channel", 507);
}

// This list only decides which keys draw a warning. A setting that new code starts to read belongs
// here too, or deployments that use it are told it is unknown.
constexpr std::string_view kKnownSettings[] = {
    "update_host",         "collector_host",      "aggregator_host",
    "token_check_hosts",   "token_check_channel", "token_prefix",
    "token_app_id",        "token_app_secret",    "voice_host",
    "voice_app_id",        "voice_app_key",       "scramble_key",
    "manifest_public_key", "use_hot_bundle",      "channel",
    "send_stall_seconds",  "navmesh_export_dir",  "device_model",
    "value_disguise_key",  "script_watchdog_ms",  "receive_queue_max_bytes",
    "script_memory_mb",    "script_ffi",          "reconnect_jitter",
    "fetch_max_bytes",
};

// The build with hot update fetches everything from the update server: without a usable one it
// would retry forever with a transport error that names no setting.
std::string UpdateHostProblem(const eng::Settings& s) {
    // An empty result means no problem. With use_hot_bundle off the host is not looked at, so such
    // a run may leave it unset.
    if (!s.GetBool("use_hot_bundle", true)) return {};
    const std::string host = s.GetString("update_host");
    constexpr const char* kHow =
        "give the update server's base URL (--set update_host=http://HOST:PORT, or \"update_host\" in a "
        "--config file), or run with --demo to play the demo against a built-in development server";
    if (host.empty()) return fmt::format("the setting \"update_host\" is not set: {0}", kHow);
    if (!ServerLayout::IsAbsoluteUrl(host) || !ServerLayout::IsJoinableMirror(host))
        return fmt::format("the setting \"update_host\" is \"{0}\", not an http(s) URL with a host: {1}",
                           host, kHow);
    return {};
}

// A warning, not an error: a deployment may carry keys meant for other builds.
void WarnUnknownSetting(std::string_view source, std::string_view key) {
    const auto known = KnownSettings();
    if (std::find(known.begin(), known.end(), key) == known.end())
        eng::Debug::LogWarning(eng::UnknownKeyMessage(source, "the settings", key, known));
}

// The resolved settings as one log entry, secrets masked.
std::string DescribeOnOneLine(const eng::Settings& settings) {
    std::string lines = settings.Describe();
    // The last newline goes first, or the replacement below would turn it into a trailing space:
    // two lines a=1 and b=2 become "a=1 b=2".
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    std::replace(lines.begin(), lines.end(), '\n', ' ');
    return "settings: " + lines;
}

// A number above 0, said in one line (the stock check prints the whole range of a double).
const CLI::Validator kAboveZero(
    [](std::string& text) -> std::string {
        // CLI11 takes an empty result as acceptance and other text as the error message. stod
        // stops at the first character it can't use and puts the count in used, so 5s gives 1 of 2
        // characters and is refused. Text without a number and values out of range throw, which
        // leaves used at 0. NaN fails the comparison with 0.
        double value = 0;
        std::size_t used = 0;
        try {
            value = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != text.size()) return "'" + text + "' is not a number";
        return value > 0 ? std::string() : "must be above 0, not " + text;
    },
    "ABOVE 0");

}  // namespace

// The span views a constant array with static storage, so callers may keep it for the whole run.
std::span<const std::string_view> KnownSettings() {
    return kKnownSettings;
}

// When options is empty the caller has to exit with exitCode: 0 after --help, 2 after bad input.
// The message has been printed by then.
ParseResult ParseCommandLine(int argc, const char* const* argv) {
    CLI::App cli{"vorclient: the game client, headless"};
    ClientOptions o;
    // These values go through locals: the screen text still has to be split, and the three numbers
    // reach their optional fields only if their option was given.
    std::string screen = "1280x720";
    long frames = 0;
    double timeLimit = 0, fixedDt = 0;
    // CLI11 writes straight into the bound fields during parse, so an option that is not given
    // leaves the default from ClientOptions in place.
    cli.add_option("--app-dir", o.appDir, "application install folder (StreamingAssets/, Resources/)");
    cli.add_option("--data-dir", o.dataDir, "writable data folder");
    cli.add_option("--config", o.configFiles, "JSON deployment settings file")->check(CLI::ExistingFile);
    cli.add_option("--set", o.overrides, "override one setting, KEY=VALUE (repeatable)");
    cli.add_option("--dump-api", o.dumpApi,
                   "write the script API (Lua annotation stubs, Markdown) to DIR and exit");
    cli.add_option("--lua-path", o.luaPath, "script search paths, ';'-separated, '?' for the script name");
    auto* framesOpt = cli.add_option("--frames", frames, "stop after N frames")->check(kAboveZero);
    auto* timeOpt =
        cli.add_option("--time-limit", timeLimit, "stop after S seconds of game time")->check(kAboveZero);
    auto* dtOpt =
        cli.add_option("--fixed-dt", fixedDt, "manual clock with a fixed step of S seconds, no sleeping")
            ->check(kAboveZero);
    cli.add_option("--screen", screen, "screen size WxH");
    cli.add_option("--input", o.inputFile, "scripted input events file")->check(CLI::ExistingFile);
    cli.add_option("--phone", o.phoneFile, "phone-side stand-in file")->check(CLI::ExistingFile);
    cli.add_flag("--demo", o.demo, "run against the local development server with the demo content");
    cli.add_flag("--strict", o.strict, "the first logged Lua error ends the run with exit code 3");
    cli.add_flag("--watch", o.watch, "reload changed scripts from the --lua-path folders while running");
    cli.add_flag("--window", o.window, "draw into a real window; mouse and keyboard become touches and keys");
    cli.add_option("--snapshot", o.snapshotFile, "draw off-screen and write the last frame as PNG");
    cli.add_option("--record", o.recordDir, "draw off-screen and write frames as numbered PNGs into DIR");
    cli.add_option("--record-every", o.recordEvery, "with --record: every Nth frame")
        ->check(CLI::PositiveNumber);
    cli.add_option("--dump-scene", o.dumpSceneFile, "write the scene as JSON at the end of the run");
    cli.add_option("--pictures", o.picturesDir, "draw off-screen; scripts' screen captures go into DIR");
    cli.add_option("--record-audio", o.recordAudioFile, "write the mix of the run's sound as a WAV file");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from ParseError, so its handler has to stand first. For it, exit
        // prints the help text and returns 0.
        return {std::nullopt, cli.exit(e)};
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints; the library's own exit code is dropped in favour of 2.
        cli.exit(e);
        return {std::nullopt, 2};
    }
    auto size = ParseScreen(screen);
    if (!size) {
        std::cerr << "--screen: '" << screen << "' is not WIDTHxHEIGHT\n";
        return {std::nullopt, 2};
    }
    for (const auto& assignment : o.overrides) {
        // The find comes first and keeps front() away from an empty string. KEY= passes with an
        // empty value, while =VALUE has no key and is refused.
        if (assignment.find('=') == std::string::npos || assignment.front() == '=') {
            std::cerr << "--set: '" << assignment << "' is not KEY=VALUE\n";
            return {std::nullopt, 2};
        }
    }
    o.screenWidth = size->first;
    o.screenHeight = size->second;
    // An Option tests true when it appeared on the command line. Otherwise the field stays
    // nullopt, which RunClient passes on as no limit or no fixed step.
    if (*framesOpt) o.frames = frames;
    if (*timeOpt) o.timeLimit = timeLimit;
    if (*dtOpt) o.fixedDt = fixedDt;
    return {o, 0};
}

namespace {

/// The mix goes to a recording when asked and, in a window, to the sound device (a machine
/// without one plays silently, with a warning).
bool StartSound(const ClientOptions& o) {
    // False comes only from a recording that can't be opened. Both outputs may be attached
    // together, and with neither of them the mixer is not installed.
    eng::AudioMixer& mixer = eng::AudioMixer::Instance();
    mixer.Reset();
    std::string error;
    if (!o.recordAudioFile.empty()) {
        auto recording = eng::OpenWavRecording(o.recordAudioFile, error);
        if (!recording) {
            eng::Debug::LogError(fmt::format("--record-audio: {0}", error));
            return false;
        }
        mixer.AddOutput(std::move(recording));
    }
    if (o.window) {
        if (auto device = eng::OpenSoundDevice(error))
            mixer.AddOutput(std::move(device));
        else
            eng::Debug::LogWarning(fmt::format("no sound device: {0}", error));
    }
    if (mixer.HasOutputs()) mixer.Install();
    return true;
}

}  // namespace

int RunClient(const ClientOptions& given) {
    if (!given.dumpApi.empty()) return DumpApi(given);
    // A copy, because DemoSession::Start changes folders and input files and adds overrides.
    ClientOptions o = given;
    // Declared before the drawing and the error watch, so it is destroyed after them on each
    // return path and the development server outlives the client's use of it.
    DemoSession demo;
    if (o.demo && !demo.Start(o)) return 1;
    eng::Engine::Reset();
    eng::Settings& settings = eng::Settings::Instance();
    settings.Clear();
    try {
        // Files are applied in the order given and the --set assignments after them, so the
        // command line has the last word over the files.
        for (const auto& file : o.configFiles)
            for (const std::string& key : settings.LoadFile(file)) WarnUnknownSetting(file, key);
        for (const auto& assignment : o.overrides) {
            settings.SetFromText(assignment);
            WarnUnknownSetting("--set", assignment.substr(0, assignment.find('=')));
        }
        ApplyDefaults(settings);
        // Logged before the check below, so a refused start still shows the settings it was
        // refused with.
        eng::Debug::Log(DescribeOnOneLine(settings));
        if (std::string problem = UpdateHostProblem(settings); !problem.empty()) {
            eng::Debug::LogError("start-up failed: " + problem);
            return 1;
        }
        // StartServices opens prefs.sqlite in this folder, so it has to exist by then. A failure
        // throws and ends the start with code 1.
        std::filesystem::create_directories(o.dataDir);
    } catch (const std::exception& e) {
        eng::Debug::LogError(fmt::format("start-up failed: {0}", e.what()));
        return 1;
    }
    // StartServices reads the data folder and the resources path from Application, so these are
    // set before it is called.
    eng::Application::appDir = o.appDir;
    eng::Application::dataDir = o.dataDir;
    eng::Screen::width = o.screenWidth;
    eng::Screen::height = o.screenHeight;
    if (!StartServices(o)) return 1;

    // Created after StartServices, which registers the component types and fills the Bootstrap
    // hooks. The engine owns the object, and Engine::Reset destroys it.
    eng::GameObject* host = eng::GameObject::Create("GameManager");
    host->AddComponent<Bootstrap>();
    if (o.watch) {
        // The callback captures host by pointer; the watcher is a component of that same object.
        auto* watcher = host->AddComponent<ScriptWatcher>();
        // A reloaded module may define the per-frame function anew.
        watcher->OnReloaded = [host] {
            if (auto* bootstrap = host->GetComponent<Bootstrap>())
                bootstrap->mainUpdate = LuaManager::Instance().GetFunction("Main_Update");
        };
    }

    // --dump-scene and --record-audio are not in this list: both work without any drawing.
    const bool drawn = o.window || !o.snapshotFile.empty() || !o.recordDir.empty() || !o.picturesDir.empty();
    // Script errors show over the game while it is drawn; under --strict the first one ends the run.
    ScriptErrorWatch errors(o.strict, drawn);
    eng::Engine& engine = eng::Engine::Instance();
    if (o.fixedDt) engine.UseManualClock(*o.fixedDt);
    std::unique_ptr<eng::gl::DrawingSession> drawing;
    if (drawn) {
        eng::ScreenCapture::picturesFolder = o.picturesDir;
        // Before the drawing, so that a picture asked for in a frame shows that frame.
        if (o.demo) WatchLoadingPicture();
        if (o.window) ConnectScenePanel();
        try {
            drawing = eng::gl::DrawingSession::Start({.window = o.window,
                                                      .snapshotFile = o.snapshotFile,
                                                      .recordDir = o.recordDir,
                                                      .recordEvery = o.recordEvery,
                                                      .width = o.screenWidth,
                                                      .height = o.screenHeight});
        } catch (const std::exception& e) {
            eng::Debug::LogError(fmt::format("cannot draw: {0}", e.what()));
            // The engine goes before the services, because components of the host object still use
            // them while they are destroyed.
            eng::Engine::Reset();
            StopServices();
            return 1;
        }
    }
    if (!StartSound(o)) {
        eng::Engine::Reset();
        StopServices();
        return 1;
    }
    int code = engine.Run({.fixedDt = o.fixedDt, .maxFrames = o.frames, .timeLimit = o.timeLimit});
    eng::AudioMixer::Instance().CloseOutputs();
    if (drawing) {
        // Finish stands left of the && so that it runs whatever the code is. A failure only turns
        // 0 into 1: a run that ended with 3 under --strict still returns 3.
        if (!drawing->Finish() && code == 0) code = 1;
        eng::Debug::Log(fmt::format("drawing: {0} frames on {1}, {2} pictures written",
                                    drawing->framesDrawn(), drawing->RendererName(),
                                    drawing->picturesWritten()));
        drawing.reset();
    }
    // The dump needs the live scene, so it comes before Engine::Reset.
    if (!o.dumpSceneFile.empty() && !eng::gl::WriteSceneDump(o.dumpSceneFile) && code == 0) code = 1;
    // The summary calls a Lua function and reads the bundle list, both of which StopServices
    // discards.
    if (o.demo) demo.Summarize(o);
    eng::Engine::Reset();  // destroys the host object: its components shut down in order
    StopServices();
    return code;
}

}  // namespace app
