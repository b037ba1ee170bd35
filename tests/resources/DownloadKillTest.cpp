// A process killed at any moment while it downloads, unpacks and saves leaves a consistent data
// folder: every bundle absent, at an old verified version or at the new one, and a readable
// manifest that never vouches for a newer file than the one on disk. The next launch completes.
#include "tests/resources/DownloadKillSupport.hpp"

namespace {

::testing::Environment* const kChild = ::testing::AddGlobalTestEnvironment(new killtest::ChildEnvironment);

class DownloadKillTest : public killtest::KillFixture {};

TEST_F(DownloadKillTest, EveryBundleIsOldOrNewAfterAKill) {
    std::string why;
    auto full = FirstLaunch(why);
    ASSERT_TRUE(full) << why;

    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> when(0, full->count() * 12 / 10);
    int ver = 1;
    for (int round = 0; round < 10; ++round) {
        if (round % 3 == 2) std::filesystem::remove_all(data.path());  // a fresh install: unpacking too
        if (round % 2 == 0) Publish(++ver);  // the other rounds resume an interrupted update
        auto after = std::chrono::microseconds(when(random));
        RunChildProcess(after);
        EXPECT_TRUE(Consistent(why)) << fmt::format("round {0}, killed after {1} us: ", round, after.count())
                                     << why;
    }
    ASSERT_TRUE(ExitedCleanly(RunChildProcess(std::nullopt)));
    EXPECT_TRUE(Consistent(why)) << "after the last clean run: " << why;
    EXPECT_TRUE(Complete(why)) << "after the last clean run: " << why;
}

}  // namespace
