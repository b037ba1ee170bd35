// A thousand kills spread over the whole update window (downloads, unpacking at start, late
// unpacking, manifest saves), each followed by a relaunch that must complete and leave no
// temporary file behind.
#include <cstdio>

#include "tests/resources/DownloadKillSupport.hpp"

namespace {

::testing::Environment* const kChild = ::testing::AddGlobalTestEnvironment(new killtest::ChildEnvironment);

int Rounds() {
    const char* text = std::getenv("VOR_SOAK_KILLS");
    int rounds = text ? std::atoi(text) : 1000;
    return rounds > 0 ? rounds : 1000;
}

class DownloadKillSoak : public killtest::KillFixture {};

TEST_F(DownloadKillSoak, KillsAnywhereInTheUpdateLeaveAConsistentFolder) {
    const int rounds = Rounds();
    std::string why;
    auto full = FirstLaunch(why);
    ASSERT_TRUE(full) << why;

    std::mt19937 random(20261224);
    std::uniform_int_distribution<long> when(0, full->count() * 12 / 10);
    int ver = 1, safe = 0, complete = 0;
    for (int round = 0; round < rounds; ++round) {
        // A third of the rounds start from a fresh install (unpacking), the others update.
        if (round % 3 == 0) std::filesystem::remove_all(data.path());
        Publish(++ver);
        auto after = std::chrono::microseconds(when(random));
        RunChildProcess(after);
        if (Consistent(why)) {
            ++safe;
        } else {
            ADD_FAILURE() << fmt::format("round {0}, killed after {1} us: {2}", round, after.count(), why);
        }
        if (ExitedCleanly(RunChildProcess(std::nullopt)) && Consistent(why) && Complete(why)) {
            ++complete;
        } else {
            ADD_FAILURE() << fmt::format("round {0}, relaunch: {1}", round, why);
        }
        if ((round + 1) % 100 == 0) std::printf("... %d rounds\n", round + 1);
    }
    std::printf("%d of %d kills safe, %d relaunches complete\n", safe, rounds, complete);
    EXPECT_EQ(safe, rounds);
    EXPECT_EQ(complete, rounds);
}

}  // namespace
