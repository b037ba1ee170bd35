// A process killed at any moment while it downloads and saves leaves a consistent data folder:
// every bundle absent, at an old verified version or at the new one, and a readable manifest that
// never vouches for a newer file than the one on disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "src/resources/VersionManifest.hpp"
#include "tests/resources/UpdateCheckFixture.hpp"

namespace {

constexpr int kBundles = 24;
constexpr std::size_t kBundleSize = 64 * 1024;

std::string BundleName(int i) { return fmt::format("ui_kill{0:02}", i); }

std::string Content(int i, int ver) {
    std::string s(kBundleSize, '\0');
    std::mt19937 random(static_cast<unsigned>(i * 7919 + ver));
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

// The child: one launch of the update flow against the parent's server, then a plain exit.
TEST(DownloadKill, Child) {
    const char* dataDir = std::getenv("VOR_KILL_DATA");
    const char* url = std::getenv("VOR_KILL_URL");
    if (!dataDir || !url) GTEST_SKIP() << "run by DownloadKill.EveryBundleIsOldOrNewAfterAKill";
    test::TempDir app{"vorkill-app"};
    test::TestWorld world{0.1};
    eng::Engine::Instance().AddSystem(eng::FramePhase::FrameStart, [] { eng::WebRequest::PollAll(); });
    eng::Application::appDir = app.path();
    eng::Application::dataDir = dataDir;
    HotResManager::Reset();
    test::RecordingScreen screen;
    UpdateContext ctx;
    ctx.loadingUI = &screen;
    std::string manifest = url;
    ctx.versionUrl = [&](int) { return UpdateContext::WithTimeSuffix(manifest); };
    bool done = false;
    ctx.hooks.Go = [&] { done = true; };
    eng::RoutineScheduler::Instance().Start(nullptr, ctx.LoadVersionRemote());
    for (int i = 0; i < 200000 && !done && !ctx.checkFailed; ++i) {
        world.Step();
        usleep(100);
    }
    std::_Exit(done ? 0 : 3);
}

class DownloadKillTest : public test::UpdateFixture {
protected:
    void Publish(int ver) {
        std::vector<test::BundleSpec> bundles;
        for (int i = 0; i < kBundles; ++i) bundles.push_back({BundleName(i), ver, 0, 0, Content(i, ver)});
        PublishRemote(bundles);
    }

    /// Runs the child; kills it after `killAfter` when given. Returns its exit status.
    int RunChild(std::optional<std::chrono::microseconds> killAfter) {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string dataEnv = "VOR_KILL_DATA=" + data.path().string();
        std::string urlEnv = "VOR_KILL_URL=" + server.Url("/v1/version.xml");
        std::vector<std::string> env = {dataEnv, urlEnv, "PATH=/usr/bin:/bin"};
        pid_t pid = fork();
        if (pid == 0) {
            // Only exec here: the parent has threads.
            std::vector<char*> argv = {self.data(), const_cast<char*>("--gtest_filter=DownloadKill.Child"), nullptr};
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execve(self.c_str(), argv.data(), envp.data());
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

    /// The version a file holds, or 0 when absent, or -1 when it matches no version up to `latest`.
    int VersionOnDisk(int i, int latest) {
        if (!data.Exists(BundleName(i))) return 0;
        std::string bytes = data.Read(BundleName(i));
        for (int v = latest; v >= 1; --v)
            if (bytes == Content(i, v)) return v;
        return -1;
    }

    void ExpectConsistent(int latest, const std::string& when) {
        VersionManifest::LocalManifest manifest;
        std::string error;
        ASSERT_TRUE(manifest.Load(data / "version.xml", error)) << when << ": " << error;
        for (int i = 0; i < kBundles; ++i) {
            int onDisk = VersionOnDisk(i, latest);
            EXPECT_GE(onDisk, 0) << when << ": " << BundleName(i) << " holds bytes of no version";
            auto entry = manifest.Versions().find(BundleName(i));
            if (entry != manifest.Versions().end()) {
                EXPECT_GE(onDisk, entry->second) << when << ": the manifest vouches for a newer " << BundleName(i);
            }
        }
    }
};

TEST_F(DownloadKillTest, EveryBundleIsOldOrNewAfterAKill) {
    Publish(1);
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(RunChild(std::nullopt), 0);
    auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
    ExpectConsistent(1, "after a clean run");
    for (int i = 0; i < kBundles; ++i) ASSERT_EQ(VersionOnDisk(i, 1), 1);

    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> when(0, full.count() * 12 / 10);
    int ver = 1;
    for (int round = 0; round < 10; ++round) {
        if (round % 2 == 0) Publish(++ver);  // half the rounds resume an interrupted update
        auto after = std::chrono::microseconds(when(random));
        RunChild(after);
        ExpectConsistent(ver, fmt::format("round {0}, killed after {1} us", round, after.count()));
    }
    ASSERT_EQ(RunChild(std::nullopt), 0);
    ExpectConsistent(ver, "after the last clean run");
    for (int i = 0; i < kBundles; ++i) EXPECT_EQ(VersionOnDisk(i, ver), ver) << BundleName(i);
}

}  // namespace
