#pragma once
// Killing the update flow at any moment: a child process runs one launch (downloads, unpack-now,
// manifest saves, late unpacking) against the parent's server and data folder; the parent kills
// it at a chosen moment and checks what is left. The child is the same executable, started with
// VOR_KILL_DATA set: a global test environment runs it before any test and exits, so the child is
// no test of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "src/resources/VersionManifest.hpp"
#include "support/Emulator.hpp"
#include "tests/resources/UpdateCheckFixture.hpp"

namespace killtest {

constexpr std::size_t kBundleSize = 64 * 1024;

/// A bundle of the kill runs and where it comes from.
struct KillBundle {
    std::string name;
    int zip = 0;
    bool builtIn = false;  ///< shipped compressed in the application, never downloaded
};

/// Downloads (plain and compressed), one bundle unpacked at start, and late-unpacked ones.
inline const std::vector<KillBundle>& Bundles() {
    static const std::vector<KillBundle> bundles = [] {
        std::vector<KillBundle> list;
        for (int i = 0; i < 16; ++i) list.push_back({fmt::format("ui_kill{0:02}", i), 0, false});
        for (int i = 0; i < 4; ++i) list.push_back({fmt::format("ui_killz{0}", i), 2, false});
        list.push_back({"ui_unpack0", 1, true});
        for (int i = 0; i < 4; ++i) list.push_back({fmt::format("ui_late{0}", i), 2, true});
        return list;
    }();
    return bundles;
}

inline std::string Content(const std::string& name, int ver) {
    std::string s(kBundleSize, '\0');
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(name) + 7919u * unsigned(ver)));
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

/// The child's launch; exits 0 when the update and the late unpacking finished.
[[noreturn]] inline void RunChild(const char* dataDir, const char* appDir, const char* url) {
    test::TestWorld world{0.1};
    eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [] { eng::WebRequest::PollAll(); });
    eng::Application::appDir = appDir;
    eng::Application::dataDir = dataDir;
    HotResManager::Reset();
    test::RecordingScreen screen;
    UpdateContext ctx;
    ctx.loadingUI = &screen;
    std::string manifest = url;
    ctx.versionUrl = [&](int) { return UpdateContext::WithTimeSuffix(manifest); };
    // The client's own stall clock: real seconds, however slowly the frames come.
    ctx.stallClock = [start = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool handedOver = false;
    ctx.hooks.Go = [&] { handedOver = true; };
    HotResManager::SetUnpackHost(ctx.MakeUnpackHost());
    eng::RoutineScheduler::Instance().Start(nullptr, ctx.LoadVersionRemote());
    auto finished = [&] {
        return handedOver && ctx.loading_over && ctx.lateUnZipList.empty() && !ctx.isLateZipping &&
               !ctx.GetDownloadQueueStatus();
    };
    for (int i = 0; i < 400000 && !finished() && !ctx.checkFailed; ++i) {
        world.Step();
        usleep(100);
    }
    std::_Exit(finished() ? 0 : 3);
}

class ChildEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* dataDir = std::getenv("VOR_KILL_DATA");
        const char* appDir = std::getenv("VOR_KILL_APP");
        const char* url = std::getenv("VOR_KILL_URL");
        if (dataDir && appDir && url) RunChild(dataDir, appDir, url);
    }
};

class KillFixture : public test::UpdateFixture {
  protected:
    /// The server at `ver` for the downloads; built-in bundles stay at version 1.
    void Publish(int ver) {
        std::vector<test::BundleSpec> remote;
        for (const KillBundle& b : Bundles())
            if (!b.builtIn) remote.push_back({b.name, ver, 0, b.zip, Content(b.name, ver)});
        PublishRemote(remote);
        latest_ = ver;
        // Built-in ones are listed by the server at the version the application ships.
        std::string xml = serverTree.Read("v1/version.xml");
        std::string entries;
        for (const KillBundle& b : Bundles())
            if (b.builtIn)
                entries += fmt::format(
                    "<file name=\"{0}\" type=\"ui\" pack=\"0\" zip=\"{1}\" md5=\"{2}\" size=\"{3}\" "
                    "ver=\"1\"/>\n",
                    b.name, b.zip, test::Md5Of(Content(b.name, 1)), kBundleSize);
        xml.insert(xml.rfind("</root>"), entries);
        for (int i = 1; i <= 3; ++i) serverTree.Write(fmt::format("v{0}/version.xml", i), xml);
    }

    void PublishApplication() {
        std::vector<test::BundleSpec> builtIn;
        for (const KillBundle& b : Bundles())
            if (b.builtIn) builtIn.push_back({b.name, 1, 0, b.zip, Content(b.name, 1)});
        PublishBuiltIn(builtIn);
    }

    /// Runs the child; kills it after `killAfter` when given. Returns its wait status.
    int RunChildProcess(std::optional<std::chrono::microseconds> killAfter) {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::vector<std::string> env = {
            "VOR_KILL_DATA=" + data.path().string(), "VOR_KILL_APP=" + app.path().string(),
            "VOR_KILL_URL=" + server.Url("/v1/version.xml"), "PATH=/usr/bin:/bin"};
        std::vector<std::string> words = test::EmulatorWords();
        words.push_back(self);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            // Only exec here: the parent has threads.
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            int devnull = open(std::getenv("VOR_KILL_LOG") ? std::getenv("VOR_KILL_LOG") : "/dev/null",
                               O_WRONLY | O_APPEND | O_CREAT, 0644);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            kill(pid, SIGKILL);
        }
        waitpid(pid, &status, 0);
        return status;
    }

    static bool ExitedCleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

    /// The application and the first server version, then one whole launch from an empty data
    /// folder: how long a whole update takes, for spreading kills over it; none when it failed.
    std::optional<std::chrono::microseconds> FirstLaunch(std::string& why) {
        PublishApplication();
        Publish(1);
        auto begin = std::chrono::steady_clock::now();
        if (!ExitedCleanly(RunChildProcess(std::nullopt))) {
            why = "the first launch did not complete";
            return std::nullopt;
        }
        auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        if (!Consistent(why) || !Complete(why)) return std::nullopt;
        return took;
    }

    /// The version a file holds, 0 when absent, -1 when it matches no version up to the latest.
    int VersionOnDisk(const KillBundle& b) {
        if (!data.Exists(b.name)) return 0;
        std::string bytes = data.Read(b.name);
        for (int v = b.builtIn ? 1 : latest_; v >= 1; --v)
            if (bytes == Content(b.name, v)) return v;
        return -1;
    }

    /// Every bundle absent, old-valid or new-valid, and a readable manifest that never vouches
    /// for a newer file than the one on disk. Failures are counted and described in `why`.
    bool Consistent(std::string& why) {
        VersionManifest::LocalManifest manifest;
        std::string error;
        if (!manifest.Load(data / "version.xml", error)) {
            why = "unreadable manifest: " + error;
            return false;
        }
        for (const KillBundle& b : Bundles()) {
            int onDisk = VersionOnDisk(b);
            if (onDisk < 0) {
                why = b.name + " holds bytes of no version";
                return false;
            }
            auto entry = manifest.Versions().find(b.name);
            if (entry != manifest.Versions().end() && onDisk < entry->second) {
                why = fmt::format("the manifest vouches for version {0} of {1}, the disk holds {2}",
                                  entry->second, b.name, onDisk);
                return false;
            }
        }
        return true;
    }

    /// After a clean launch: every bundle at its latest version and no temporary file left.
    bool Complete(std::string& why) {
        for (const KillBundle& b : Bundles()) {
            int want = b.builtIn ? 1 : latest_;
            if (VersionOnDisk(b) != want) {
                why = fmt::format("{0} is at version {1}, not {2}", b.name, VersionOnDisk(b), want);
                return false;
            }
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path())) {
            std::string name = entry.path().filename().string();
            if (name.ends_with(".part") || name.ends_with(".download")) {
                why = "temporary file left: " + name;
                return false;
            }
        }
        return true;
    }

    int latest_ = 0;
};

}  // namespace killtest
