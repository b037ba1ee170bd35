/*
 * Tests how the game core drains server packets, keeps server time, runs its charge timer and
 * spots a game clock that runs too fast. PremierTest connects the core to a loopback listener,
 * pushes hand-built packets straight into the network queue, and lets Recorder note what
 * ProcessNetMessage hands on. Time comes from fake clocks that the tests move by hand, so budgets
 * and log intervals come out exact. Premier is a singleton, so tests destroy it before and after
 * use to keep state from leaking between them.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "engine/core/Time.hpp"
#include "src/config/TableSource.hpp"
#include "src/core/ClockGuard.hpp"
#include "src/core/Main.hpp"
#include "src/core/Premier.hpp"
#include "src/script/LuaManager.hpp"
#include "support/TestWorld.hpp"

using namespace std::chrono;

namespace {

/// Accepts one loopback connection so the game core's connection reaches the connected state.
class LoopbackListener {
  public:
    // The port is left at 0, so the system picks a free one, and getsockname reads back which it
    // was. accept is not called: once listen has run, the kernel completes the handshake for
    // queued connections, and that is enough for the client to count as connected.
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(fd_); }
    int Port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Stores each message in a vector it does not own, which has to outlive the handler. With a clock
// set, handling a message costs 1 ms of fake time; without one it costs none.
struct Recorder : INetMessageHandler {
    std::vector<std::pair<int, std::string>>* seen;
    eng::FakeWallClock* clock = nullptr;
    void Handle(std::int32_t action, std::string_view data) override {
        seen->emplace_back(action, std::string(data));
        if (clock) clock->Advance(milliseconds(1));
    }
};

// The header is 7 bytes: the first three stay zero, then come module and action, low byte first,
// and the body starts at index 7. Action 300, for example, is 012c hex and is stored as 2c 01.
std::vector<std::uint8_t> Packet(std::int16_t module, std::int16_t action, std::string body) {
    // Sized at once: g++ 12 warns (falsely) on an insert after a braced list.
    std::vector<std::uint8_t> p(7 + body.size());
    p[3] = std::uint8_t(module & 0xff);
    p[4] = std::uint8_t(module >> 8);
    p[5] = std::uint8_t(action & 0xff);
    p[6] = std::uint8_t(action >> 8);
    std::copy(body.begin(), body.end(), p.begin() + 7);
    return p;
}

struct PremierTest : ::testing::Test {
    test::TestWorld world;
    // Stands still until a test advances it.
    eng::FakeWallClock clock{system_clock::time_point(seconds(1'700'000'000))};
    LoopbackListener listener;
    std::vector<std::pair<int, std::string>> seen;

    void SetUp() override {
        // Drops an instance left by an earlier test, so the network starts unconnected and without
        // handlers.
        Premier::DestroyInstance();
        Network& net = Premier::Instance().GetNetwork();
        net.SetIP("127.0.0.1");
        net.SetPort(listener.Port());
        net.Connect();
        // The connect completes on the connection's own thread: wait in real time, bounded.
        auto deadline = steady_clock::now() + seconds(10);
        while (net.GetNetWorkResult() != NetResult::Success_ConnectedServer && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        // A fatal failure in SetUp keeps the test body from running on a connection that never
        // came up.
        ASSERT_EQ(net.GetNetWorkResult(), NetResult::Success_ConnectedServer);
    }
    // Runs before the fixture's members are destroyed, so the handlers go while the vector and
    // clock they point to still exist.
    void TearDown() override { Premier::DestroyInstance(); }
    // Goes past the socket, so the order and content of the queue are exactly what the test
    // pushes.
    void Push(const std::vector<std::uint8_t>& p) {
        Premier::Instance().GetNetwork().PushPacket(p.data(), static_cast<std::int32_t>(p.size()));
    }
    void Record(MSG_MODULEID module, bool advanceClock = false) {
        auto r = std::make_unique<Recorder>();
        r->seen = &seen;
        if (advanceClock) r->clock = &clock;
        Premier::Instance().RegisterHandler(module, std::move(r));
    }
};

// A server sending garbage cannot stall the drain: a packet too short for its header, or for a
// module without a handler, is skipped and the drain goes on, with the watcher's step after it.
TEST_F(PremierTest, GarbagePacketsAreSkippedWithoutEndingTheDrain) {
    // The AI handler is the only one that records, so the vector shows whether the drain reached
    // the good packets on either side of the garbage.
    Record(MSG_MODULEID_AI);
    LuaManager::Instance().Create();
    Premier::Instance().RegisterLuaModule(MSG_MODULEID_CHAT, "NoSuchFunction");
    Push(Packet(MSG_MODULEID_AI, 3, ""));  // exactly 7 bytes: an empty body
    const std::vector<std::vector<std::uint8_t>> garbage = {
        {},                                 // zero length
        {1, 2, 3},                          // 3 bytes
        {1, 2, 3, 4, 5, 6},                 // one short of the header
        Packet(MSG_MODULEID_LOGIN, 1, ""),  // no handler
        Packet(7, 1, "x"),                  // an unassigned module id
        Packet(-1, 1, ""),                  // a negative one
        Packet(MSG_MODULEID_CHAT, 1, "x"),  // a script handler whose function is missing
    };
    for (const auto& g : garbage) Push(g);
    Push(Packet(MSG_MODULEID_AI, 4, "xy"));
    Premier::Instance().GetNetwork().StartCheckReconnect();
    Premier::Instance().ProcessNetMessage();
    ASSERT_EQ(seen.size(), 2u) << "one drain reaches the packet after the garbage";
    EXPECT_EQ(seen[0], std::make_pair(3, std::string()));
    EXPECT_EQ(seen[1], std::make_pair(4, std::string("xy")));
    EXPECT_EQ(Premier::Instance().GetNetwork().GetReconnectStatus(), Network::ReconnectStatus::None)
        << "the watcher's step ran and found the connection up";
    // Seven packets are skipped, but they share one log line.
    EXPECT_EQ(world.Logs().Count("server packets skipped"), 1);
    LuaManager::DestroyInstance();
}

// A flood is logged as counts, a line a second of wall-clock time at most.
TEST_F(PremierTest, AFloodOfGarbageIsLoggedOnceASecond) {
    Record(MSG_MODULEID_AI);
    // Ends with one good packet for the AI module, so the size of the record shows that each drain
    // got through its garbage. The handler has no clock here and fake time stands still, so even
    // 3001 packets fit in one drain.
    auto flood = [&](int shortOnes, int unhandled) {
        for (int i = 0; i < shortOnes; ++i) Push({});
        for (int i = 0; i < unhandled; ++i) Push(Packet(9, 1, ""));
        Push(Packet(MSG_MODULEID_AI, 1, ""));
        Premier::Instance().ProcessNetMessage();
    };
    flood(1500, 1500);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(world.Logs().Count("server packets skipped"), 1);
    // The line is written at the first skipped packet, when the counts are 1 and 0. The other 2999
    // are held for the next line.
    EXPECT_TRUE(
        world.Logs().Contains("server packets skipped: 1 shorter than their 7-byte header, 0 for a module"));
    // At 999 ms the second is not yet over, and the next step of 1 ms completes it. The second
    // line then carries 1499 + 10 = 1509 short packets and 1500 + 10 + 1 = 1511 without a handler.
    clock.Advance(milliseconds(999));
    flood(10, 10);
    EXPECT_EQ(world.Logs().Count("server packets skipped"), 1) << "still within the second";
    clock.Advance(milliseconds(1));
    flood(0, 1);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(world.Logs().Count("server packets skipped"), 2);
    // The counts of the quiet second, the one that opened the line included.
    EXPECT_TRUE(
        world.Logs().Contains("1509 shorter than their 7-byte header, 1511 for a module without a handler "
                              "(last module 9)"));
}

TEST_F(PremierTest, DrainSpendsAboutTenMillisecondsAFrameInArrivalOrder) {
    Record(MSG_MODULEID_CHAT, true);  // each packet takes 1 ms of wall-clock time
    for (int i = 0; i < 500; ++i) Push(Packet(MSG_MODULEID_CHAT, static_cast<std::int16_t>(i), ""));
    Premier::Instance().ProcessNetMessage();
    // After ten packets 10 ms have passed, which does not yet end the drain. The eleventh takes it
    // past the budget.
    EXPECT_EQ(seen.size(), 11u);
    int frames = 1;
    // The limit of 100 frames ends the loop if the drain stops making progress.
    while (seen.size() < 500 && frames < 100) {
        Premier::Instance().ProcessNetMessage();
        ++frames;
    }
    ASSERT_EQ(seen.size(), 500u);
    EXPECT_EQ(frames, 46);  // 45 frames of 11, then the last 5
    // The action carries the packet's index, so this checks the order across frames as well as
    // within one.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(seen[i].first, i);
}

TEST_F(PremierTest, AScriptErrorFailsTheDispatchAndLosesOnlyThatPacket) {
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("function Fails() error('bad body') end");
    Premier::Instance().RegisterLuaModule(MSG_MODULEID_LOGIN, "Fails");
    Record(MSG_MODULEID_AI);
    Push(Packet(MSG_MODULEID_LOGIN, 1, ""));
    Push(Packet(MSG_MODULEID_AI, 2, ""));
    // The error leaves ProcessNetMessage and ends that drain. The failing packet is already off
    // the queue, so the next call starts with the AI packet and does not fail on the same one
    // again.
    EXPECT_THROW(Premier::Instance().ProcessNetMessage(), std::runtime_error);
    Premier::Instance().ProcessNetMessage();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 2);
    // TearDown destroys Premier only, so a test that creates LuaManager also destroys it.
    LuaManager::DestroyInstance();
}

TEST_F(PremierTest, ScriptHandlerGetsActionAndBodyAndTheLaterRegistrationWins) {
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString(R"(
        got = {}
        function OnLuaA(action, data) got[#got + 1] = 'A' .. action .. ':' .. data end
        function OnLuaB(action, data) got[#got + 1] = 'B' .. action .. ':' .. #data end
    )");
    Premier::Instance().RegisterLuaModule(14, "OnLuaA");
    Premier::Instance().RegisterLuaModule(14, "OnLuaB");
    // The length is given because the body begins with a zero byte. Its three bytes must reach Lua
    // whole, which the handler shows by reporting #data, so "B9:3" means handler B, action 9,
    // three bytes.
    Push(Packet(MSG_MODULEID_LUA, 9, std::string("\0\1\2", 3)));
    Premier::Instance().ProcessNetMessage();
    auto result = LuaManager::Instance().DoString("return got[1], #got");
    EXPECT_EQ(result.at(0).ToString(), "B9:3");
    // One entry in all, so the first function registered for the module was not called as well.
    EXPECT_EQ(result.at(1).ToInt(), 1);
    LuaManager::DestroyInstance();
}

// A script handler's error says which message it was handling.
TEST_F(PremierTest, AScriptHandlersErrorNamesTheMessage) {
    LuaManager::Instance().Create();
    LuaManager::Instance().DoString("function OnLuaFails(action, data) error('bad body') end");
    Premier::Instance().RegisterLuaModule(14, "OnLuaFails");
    Push(Packet(MSG_MODULEID_LUA, 9, "x"));
    try {
        Premier::Instance().ProcessNetMessage();
        ADD_FAILURE() << "the handler's error was lost";
    } catch (const script::ScriptError& e) {
        EXPECT_EQ(e.Context(), "network handler for module 14, action 9");
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the context.
        EXPECT_EQ(std::string(e.what()).rfind("network handler for module 14, action 9: ", 0), 0u)
            << e.what();
        EXPECT_NE(e.Traceback().find("bad body"), std::string::npos);
    }
    LuaManager::DestroyInstance();
}

TEST_F(PremierTest, CheaterClosesTheConnectionForGood) {
    Record(MSG_MODULEID_AI);
    // Queued before the connection is closed, so the empty record at the end shows that waiting
    // packets are dropped too.
    Push(Packet(MSG_MODULEID_AI, 1, ""));
    Premier::Instance().SetCheater();
    EXPECT_FALSE(Premier::Instance().GetNetwork().IsConnected());
    // A reconnect asked for after SetCheater must have no effect, and the loop below gives it time
    // to show one.
    Premier::Instance().RequestReconnet();
    for (int i = 0; i < 50; ++i) {
        Premier::Instance().ProcessNetMessage();
        world.Step(10);
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(Premier::Instance().GetNetwork().IsConnected());
}

TEST(PremierClockTest, ServerTimeFollowsTheWallClockNotGameTime) {
    test::TestWorld world;
    eng::FakeWallClock clock(system_clock::time_point(seconds(1'700'000'000)));
    Premier::DestroyInstance();
    Premier& p = Premier::Instance();
    p.SetServerTime(1000);
    // Game time now runs five times as fast, and the server time must not move with it.
    eng::Time::timeScale = 5;
    world.Step(10);
    EXPECT_EQ(p.GetServerTime(), 1000u);
    // Parts of a second are cut off, not rounded: 999 ms still reads 1000, and the next
    // millisecond makes it 1001.
    clock.Advance(milliseconds(999));
    EXPECT_EQ(p.GetServerTime(), 1000u);
    clock.Advance(milliseconds(1));
    EXPECT_EQ(p.GetServerTime(), 1001u);
    clock.Advance(seconds(1));
    EXPECT_EQ(p.GetServerTime(), 1002u);
    Premier::DestroyInstance();
}

TEST(PremierClockTest, DaysChangeAtMidnightUtcPlusEight) {
    // 2024-03-10 15:59:59 UTC is 23:59:59 at UTC+8.
    const std::uint32_t t = 1710086399;
    ServerDateTime dt = Premier::GetDateTime(t);
    EXPECT_EQ(dt, (ServerDateTime{2024, 3, 10, 23, 59, 59}));
    EXPECT_EQ(Premier::GetDateTime(t + 1), (ServerDateTime{2024, 3, 11, 0, 0, 0}));
    EXPECT_FALSE(Premier::IsSameDay(t, t + 1));
    // t - 86398 is 00:00:01 on the same day, almost a full day earlier and still the same date.
    EXPECT_TRUE(Premier::IsSameDay(t - 86399 + 1, t));
    // Counts the midnights crossed, not spans of 24 hours, so one second apart can be one day
    // apart. The sign is negative when the second time is the earlier one.
    EXPECT_EQ(Premier::CalcApartDay(t, t + 1), 1);
    EXPECT_EQ(Premier::CalcApartDay(t + 1, t), -1);
    EXPECT_EQ(Premier::CalcApartDay(t, t + 86400 * 30), 30);
    EXPECT_EQ(Premier::GetDateTime(0), (ServerDateTime{1970, 1, 1, 8, 0, 0}));
}

TEST(PremierClockTest, ChargeTimerFiresOnceAfterTenSecondsOfGameTime) {
    test::TestWorld world(0.5);
    Premier::DestroyInstance();
    Zen::TimerManager::DestroyInstance();
    // The reader is needed only while Create runs and is reset right after it.
    config::TableSource::SetReader([](std::string_view) { return std::optional<std::string>(""); });
    Premier& p = Premier::Instance();
    p.Create();
    config::TableSource::Reset();
    p.is_charge_cooling_ = true;
    p.TriggerChargeTimer();
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) p.GetTimerManager().Tick(0.5f);
    };
    // Each tick is 0.5 s, so 10 + 9 ticks make 9.5 s and the last one makes 10 s. Had the second
    // trigger restarted the timer at 5 s, the flag would still be set after that tick.
    step(10);
    p.TriggerChargeTimer();  // a pending firing is not restarted
    step(9);
    EXPECT_TRUE(p.is_charge_cooling_);
    step(1);
    EXPECT_FALSE(p.is_charge_cooling_);
    p.is_charge_cooling_ = true;
    // Another 20 s pass without the flag being cleared, so the timer does not repeat.
    step(40);
    EXPECT_TRUE(p.is_charge_cooling_);
    Premier::DestroyInstance();
    Zen::TimerManager::DestroyInstance();
}

TEST(ClockGuardTest, TripsOnlyWhenGameTimeRunsAheadOfTheWallClock) {
    struct Case {
        const char* what;
        double gameRate;  // game seconds per wall second
        double wallJump;  // one wall-clock jump halfway, seconds
        bool trips;
    };
    // At a rate of 1.1 the game gains 2 s over the 20 s run and must be tolerated, while at 2.0 it
    // gains 20 s. Setting the clock back puts the game an hour ahead in one frame, yet must not
    // trip, so a single jump has to be told apart from a steady gain.
    const Case cases[] = {
        {"real time", 1.0, 0, false},
        {"a little fast", 1.1, 0, false},
        {"double speed", 2.0, 0, true},
        {"device clock set forward", 1.0, 3600, false},
        {"device clock set back", 1.0, -3600, false},
    };
    for (const Case& c : cases) {
        ClockGuard guard;
        double game = 0, wall = 0;
        bool tripped = false;
        for (int frame = 0; frame < 600; ++frame) {  // 20 s at 30 frames a second
            if (frame == 300) wall += c.wallJump;
            // Sample stands first so that it runs on every frame. With the operands swapped, the
            // guard would get no more samples after its first trip.
            tripped = guard.Sample(game, wall) || tripped;
            game += c.gameRate / 30;
            wall += 1.0 / 30;
        }
        EXPECT_EQ(tripped, c.trips) << c.what;
    }
}

// Through the entry component: the guard reads the monotonic clock, so setting the device's clock
// (a network time correction steps it by a few seconds) never marks the device a cheater.
TEST(MainClockGuardTest, OnlyAFastGameClockTripsNotAStepOfTheDeviceClock) {
    struct Case {
        const char* what;
        double monotonicRate;  // monotonic seconds per game second
        double wallStep;       // the device clock set by this much at 4.5 s
        bool cheater;
    };
    const Case cases[] = {
        {"honest", 1.0, 0, false},
        {"device clock stepped back 2 s", 1.0, -2, false},
        {"device clock stepped back 3 s", 1.0, -3, false},
        {"device clock stepped back 4 s", 1.0, -4, false},
        {"device clock stepped forward 3 s", 1.0, 3, false},
        {"game clock at double speed", 0.5, 0, true},
    };
    for (const Case& c : cases) {
        // Each case gets a new world, Premier and clocks, so a cheater mark from one case cannot
        // carry over to the next.
        test::TestWorld world(1.0 / 30);
        Premier::DestroyInstance();
        eng::FakeWallClock wall{system_clock::time_point(seconds(1'700'000'000))};
        double monotonic = 100;
        Main::guardManualClock = true;
        // The function refers to a local variable, so it has to be cleared before the case ends.
        Main::monotonicSeconds = [&] { return monotonic; };
        eng::GameObject::Create("Main")->AddComponent<Main>();
        for (int frame = 0; frame < 600; ++frame) {  // 20 s of game time
            // Frame 135 at 30 frames a second is 4.5 s. The cast is needed to turn fractional
            // seconds into the clock's whole nanoseconds, and a negative step moves the clock
            // back.
            if (frame == 135) wall.Advance(duration_cast<nanoseconds>(duration<double>(c.wallStep)));
            world.Step();
            wall.Advance(milliseconds(33));
            // At a rate of 0.5 the monotonic clock covers 10 s during 20 s of game time, which
            // makes the game look twice as fast as real time.
            monotonic += c.monotonicRate / 30;
        }
        EXPECT_EQ(Premier::Instance().cheater_, c.cheater) << c.what;
        // These are static members of Main and would otherwise stay set for later tests.
        Main::guardManualClock = false;
        Main::monotonicSeconds = nullptr;
        Premier::DestroyInstance();
    }
}

}  // namespace
