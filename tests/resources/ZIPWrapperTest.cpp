/*
 * Checks a process-wide LZMA decoder by handing it archives packed on the spot and reading back
 * the files it writes. Names already decoded, done marks and the decoder thread are shared by the
 * whole process, so the fixture resets the wrapper before and after a test and gathers log
 * messages under a lock. Jobs go in through a waitable form, a detached form or a routine, and a
 * synchronous form decodes in the caller. Outcomes come from a wait object or from marks keyed by
 * the output path; some calls take a mark and others just read it, which decides the order of the
 * checks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Time.hpp"
#include "src/resources/LzmaAlone.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "support/TempDir.hpp"

// Readable names when a comparison of results fails.
inline void PrintTo(ZIPWrapper::DecodeResult value, std::ostream* os) {
    // There is no default label: a value outside the three enumerators leaves the switch and is
    // printed as a number below it.
    switch (value) {
        case ZIPWrapper::DecodeResult::NotFinished:
            *os << "NotFinished";
            return;
        case ZIPWrapper::DecodeResult::Done:
            *os << "Done";
            return;
        case ZIPWrapper::DecodeResult::Failed:
            *os << "Failed";
            return;
    }
    *os << "DecodeResult(" << int(value) << ")";
}

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Only a broken decoder gets near this; it bounds every wait so that a fault fails, never hangs.
constexpr auto kWait = 30s;

// A file that is missing or cannot be opened yields an empty vector, just like an empty file.
// Tests that care about the difference ask the file system for existence or size as well.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the path held. The stream is closed by its destructor on return, so the bytes
// are flushed before the caller opens the path again.
void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The standard fixes the sequence of mt19937 for a given seed, so a size and a seed name the same
// bytes on every run and a test can pack a block and compare against it later. The values stay
// within 'a' to 'f'.
Bytes SomeData(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes data(size);
    // Short alphabet runs: compressible, but not trivially.
    for (auto& b : data) b = std::uint8_t('a' + random() % 6);
    return data;
}

// An encoder failure is recorded without ending the test, because gtest's fatal assertions cannot
// be used in a function that returns a value. The bytes packed so far are handed back even then.
Bytes Packed(const Bytes& plain) {
    Bytes packed;
    EXPECT_TRUE(LzmaAlone::EncodeBytes(plain, packed).ok);
    return packed;
}

/// A header that reads well, then a stream the range decoder rejects on its first byte.
Bytes Corrupt() {
    // The 13 bytes kept are the .lzma header: one byte of properties, four of dictionary size and
    // eight of uncompressed size. With the filler the result is 2013 bytes long, so decoding fails
    // on the content and not for want of input.
    Bytes bytes = Packed(SomeData(1000, 9));
    bytes.resize(13);
    bytes.insert(bytes.end(), 2000, 0xff);
    return bytes;
}

// The predicate is asked before the clock, so a condition that already holds costs no sleep. It
// runs on the calling thread and may do work of its own; the routine test drives its frames from
// it. A predicate that blocks is not cut short, since the deadline is looked at between calls.
template <class Predicate>
bool WaitUntil(Predicate predicate) {
    auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class ZIPWrapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops what an earlier test in this process left behind. A name decoded there would
        // otherwise count as done here and its job would not run.
        ZIPWrapper::Reset();
        ZIPWrapper::SetSleepInterval(1);
        // The callback may run on the decoder thread while the test body reads the log, hence the
        // lock. The message is copied into a string because a view need not outlive the call. As
        // the callback captures this, it must be unsubscribed before the fixture dies.
        token_ = eng::Debug::Subscribe([this](eng::LogType, std::string_view message, std::string_view) {
            std::lock_guard lock(logMutex_);
            logged_.emplace_back(message);
        });
    }
    void TearDown() override {
        // Resetting first means that messages logged meanwhile still find a live subscriber. Both
        // calls belong here and not after the fixture, since the callback uses logMutex_ and
        // logged_.
        ZIPWrapper::Reset();
        eng::Debug::Unsubscribe(token_);
    }

    // The string is both the path written to and the key under which the wrapper marks the result,
    // so submissions and queries build it here to get the same spelling.
    std::string Out(const std::string& name) const { return (dir_.path() / name).string(); }

    // Sorted because directory iteration has no defined order. The listing is unfiltered, so a
    // leftover temporary file makes a comparison with the expected names fail.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string Logged() {
        std::lock_guard lock(logMutex_);
        std::string all;
        for (const auto& line : logged_) all += line + "\n";
        return all;
    }

    test::TempDir dir_{"zipwrapper-test"};

  private:
    int token_ = 0;
    // Guards logged_, which the log callback appends to and Logged() reads.
    std::mutex logMutex_;
    std::vector<std::string> logged_;
};

TEST_F(ZIPWrapperTest, BackgroundDecodeWritesTheFileAndTheWaitCollectsItsMark) {
    Bytes plain = SomeData(600'000, 1);
    ZIPWrapper::DecodeWait wait = ZIPWrapper::BeginAsyncDecode("ui_bag", Packed(plain), Out("ui_bag"));
    ASSERT_TRUE(wait.WaitFor(kWait));
    EXPECT_TRUE(wait.Succeeded());
    EXPECT_EQ(ReadFile(Out("ui_bag")), plain);
    // A successful wait consumes the done mark, so asking by path afterwards gives false although
    // the file is there.
    EXPECT_FALSE(ZIPWrapper::TestDecodeDone(Out("ui_bag")));  // the waiter took it
    EXPECT_EQ(Files(), std::vector<std::string>{"ui_bag"});
}

TEST_F(ZIPWrapperTest, SameNameIsDecodedOnlyOncePerProcess) {
    Bytes packed = Packed(SomeData(1000, 2));
    ASSERT_TRUE(ZIPWrapper::BeginAsyncDecode("fx_hit", packed, Out("fx_hit")).WaitFor(kWait));
    // With the first output gone, a second decode would give itself away by creating the file
    // again.
    fs::remove(Out("fx_hit"));

    ZIPWrapper::DecodeWait again = ZIPWrapper::BeginAsyncDecode("fx_hit", packed, Out("fx_hit"));
    // The waitable form answers a repeated name at once with a finished, successful wait, while
    // the detached form below returns false and logs the refusal.
    EXPECT_TRUE(again.IsFinished());
    EXPECT_TRUE(again.Succeeded());
    EXPECT_FALSE(ZIPWrapper::AsyncDecodeDetached("fx_hit", packed, Out("fx_hit")));
    EXPECT_THAT(Logged(), HasSubstr("AsyncDecodeDetached failed name=fx_hit"));
    // The absence of the file means something only once the queue has drained; checked earlier, a
    // wrongly accepted job might simply not have run yet.
    ASSERT_TRUE(WaitUntil([] { return !ZIPWrapper::HasQueuedDecode(); }));
    EXPECT_FALSE(fs::exists(Out("fx_hit")));  // nothing decoded a second time
}

TEST_F(ZIPWrapperTest, SubmissionsWithMissingArgumentsAreRefused) {
    Bytes packed = Packed(SomeData(100, 3));
    struct Case {
        const char* label;
        std::string name;
        Bytes bytes;
        std::string outFile;
    };
    // Each row leaves out one argument and keeps the other two valid, so a refusal can be traced
    // to that argument.
    const Case cases[] = {
        {"no name", "", packed, Out("a")}, {"no bytes", "b", {}, Out("b")}, {"no output", "c", packed, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZIPWrapper::DecodeWait wait = ZIPWrapper::BeginAsyncDecode(c.name, c.bytes, c.outFile);
        // A refused job comes back as a wait that is finished and unsuccessful, so a caller that
        // waits on it does not block for a result that will not come.
        EXPECT_TRUE(wait.IsFinished());
        EXPECT_FALSE(wait.Succeeded());
        EXPECT_FALSE(ZIPWrapper::AsyncDecodeDetached(c.name, c.bytes, c.outFile));
        EXPECT_FALSE(ZIPWrapper::HasQueuedDecode());
    }
    EXPECT_THAT(Logged(), HasSubstr("AsyncDecode sth==null"));
    EXPECT_TRUE(Files().empty());
}

TEST_F(ZIPWrapperTest, HasQueuedDecodeHoldsFromSubmissionUntilTheOutputIsMarked) {
    std::vector<std::string> outputs;
    for (int i = 0; i < 6; ++i) {
        std::string name = "model_" + std::to_string(i);
        // Sizes grow from 50,000 to 300,000 bytes, so the jobs finish at different moments and the
        // queue has several to work through.
        ASSERT_TRUE(ZIPWrapper::AsyncDecodeDetached(name, Packed(SomeData(50'000 * (i + 1), i)), Out(name)));
        EXPECT_TRUE(ZIPWrapper::HasQueuedDecode());
        outputs.push_back(Out(name));
    }
    // Whenever it first reads false, every output must already be in the done set.
    ASSERT_TRUE(WaitUntil([] { return !ZIPWrapper::HasQueuedDecode(); }));
    // This holds only if the decoder marks an output before it stops counting the job as queued.
    // In the opposite order there would be a moment with nothing queued and the mark still absent.
    for (const auto& out : outputs) EXPECT_TRUE(ZIPWrapper::TestDecodeDone(out)) << out;
}

TEST_F(ZIPWrapperTest, TestKeepsTheDoneMarkAndRemoveTakesItOnce) {
    ASSERT_TRUE(ZIPWrapper::AsyncDecodeDetached("atlas_main", Packed(SomeData(1000, 4)), Out("atlas_main")));
    // The polling itself calls TestDecodeDone, and the checks that follow still see the mark, so
    // reading does not consume it. RemoveDecodeDone does: it returns true once, then false.
    ASSERT_TRUE(WaitUntil([&] { return ZIPWrapper::TestDecodeDone(Out("atlas_main")); }));
    EXPECT_TRUE(ZIPWrapper::TestDecodeDone(Out("atlas_main")));
    EXPECT_EQ(ZIPWrapper::TestDecodeResult(Out("atlas_main")), ZIPWrapper::DecodeResult::Done);
    EXPECT_TRUE(ZIPWrapper::RemoveDecodeDone(Out("atlas_main")));
    EXPECT_FALSE(ZIPWrapper::RemoveDecodeDone(Out("atlas_main")));
    EXPECT_FALSE(ZIPWrapper::TestDecodeDone(Out("atlas_main")));
}

TEST_F(ZIPWrapperTest, ZeroUncompressedSizeYieldsAnEmptyFile) {
    Bytes fromEncoder = Packed({});
    // Copies the header alone, so one input has whatever the encoder puts after it for empty data
    // and the other ends right there. Both have to give a file of zero bytes, not a missing file.
    Bytes headerOnly(fromEncoder.begin(), fromEncoder.begin() + 13);
    for (const Bytes* bytes : {&fromEncoder, &headerOnly}) {
        SCOPED_TRACE(bytes->size());
        ASSERT_TRUE(ZIPWrapper::DecompressFileLZMABytes(*bytes, Out("sync")));
        EXPECT_TRUE(fs::exists(Out("sync")));
        EXPECT_EQ(fs::file_size(Out("sync")), 0u);
        // The size goes into the name because a name that was decoded once is not decoded again.
        std::string name = "async" + std::to_string(bytes->size());
        ZIPWrapper::DecodeWait wait = ZIPWrapper::BeginAsyncDecode(name, *bytes, Out(name));
        ASSERT_TRUE(wait.WaitFor(kWait));
        EXPECT_TRUE(wait.Succeeded());
        EXPECT_EQ(fs::file_size(Out(name)), 0u);
    }
}

TEST_F(ZIPWrapperTest, CloseWithoutThreadDoesNothingAndLaterSubmissionsStillWork) {
    // Nothing has been submitted since the reset in SetUp, so there is no work to stop. The second
    // call checks that closing twice is accepted, and the submission after it has to bring
    // decoding back to life.
    ZIPWrapper::Close();
    ZIPWrapper::Close();
    EXPECT_FALSE(ZIPWrapper::HasQueuedDecode());
    ZIPWrapper::DecodeWait wait = ZIPWrapper::BeginAsyncDecode("lua", Packed(SomeData(10, 5)), Out("lua"));
    ASSERT_TRUE(wait.WaitFor(kWait));
    EXPECT_TRUE(wait.Succeeded());
}

TEST_F(ZIPWrapperTest, CorruptArchiveFailsItsWaiterAndTheThreadGoesOn) {
    Bytes plain = SomeData(200'000, 6);
    // The bad archive goes in ahead of the good one, so the good result shows that decoding
    // continued past a failure.
    ZIPWrapper::DecodeWait bad = ZIPWrapper::BeginAsyncDecode("scene_bad", Corrupt(), Out("scene_bad"));
    ZIPWrapper::DecodeWait good =
        ZIPWrapper::BeginAsyncDecode("scene_good", Packed(plain), Out("scene_good"));

    ASSERT_TRUE(bad.WaitFor(kWait));
    EXPECT_FALSE(bad.Succeeded());
    ASSERT_TRUE(good.WaitFor(kWait));
    EXPECT_TRUE(good.Succeeded());
    EXPECT_EQ(ReadFile(Out("scene_good")), plain);
    EXPECT_EQ(Files(), std::vector<std::string>{"scene_good"});  // no partial or temporary file
    EXPECT_THAT(Logged(), HasSubstr("AsyncDecode failed outFile=" + Out("scene_bad")));
}

TEST_F(ZIPWrapperTest, DetachedCorruptJobIsReportedFailedAndItsNameMayBeSubmittedAgain) {
    ASSERT_TRUE(ZIPWrapper::AsyncDecodeDetached("sound_bgm", Corrupt(), Out("sound_bgm")));
    ASSERT_TRUE(WaitUntil([&] {
        // Polls for a result other than NotFinished, because a failed job never reads as done and
        // waiting on TestDecodeDone would run into the deadline.
        return ZIPWrapper::TestDecodeResult(Out("sound_bgm")) != ZIPWrapper::DecodeResult::NotFinished;
    }));
    EXPECT_EQ(ZIPWrapper::TestDecodeResult(Out("sound_bgm")), ZIPWrapper::DecodeResult::Failed);
    EXPECT_FALSE(ZIPWrapper::TestDecodeDone(Out("sound_bgm")));
    // For a failed job this returns false yet still clears the mark: the result read next has gone
    // from Failed back to NotFinished.
    EXPECT_FALSE(ZIPWrapper::RemoveDecodeDone(Out("sound_bgm")));
    EXPECT_EQ(ZIPWrapper::TestDecodeResult(Out("sound_bgm")), ZIPWrapper::DecodeResult::NotFinished);
    EXPECT_FALSE(fs::exists(Out("sound_bgm")));

    // A failed job does not count as the name's one decode: a retry with good data goes through.
    Bytes plain = SomeData(5000, 7);
    ZIPWrapper::DecodeWait retry = ZIPWrapper::BeginAsyncDecode("sound_bgm", Packed(plain), Out("sound_bgm"));
    // An unfinished wait shows that the retry was queued. A name counted as decoded would have
    // been answered with a finished wait straight away.
    EXPECT_FALSE(retry.IsFinished());
    ASSERT_TRUE(retry.WaitFor(kWait));
    EXPECT_TRUE(retry.Succeeded());
    EXPECT_EQ(ReadFile(Out("sound_bgm")), plain);
}

TEST_F(ZIPWrapperTest, CloseReleasesEveryWaiterAndLeavesOnlyCompleteFiles) {
    // 24 MiB of one letter pack into very little but take time to write out, which makes it likely
    // that Close arrives while this job is running.
    Bytes big(24 << 20, 'z');
    Bytes small = SomeData(1000, 8);
    // The pointers refer to big and small, which are declared earlier and so outlive the vector.
    std::vector<std::pair<ZIPWrapper::DecodeWait, const Bytes*>> waits;
    waits.emplace_back(ZIPWrapper::BeginAsyncDecode("big", Packed(big), Out("big")), &big);
    for (int i = 0; i < 3; ++i) {
        std::string name = "small" + std::to_string(i);
        waits.emplace_back(ZIPWrapper::BeginAsyncDecode(name, Packed(small), Out(name)), &small);
    }
    ZIPWrapper::Close();
    EXPECT_FALSE(ZIPWrapper::HasQueuedDecode());
    for (auto& [wait, plain] : waits) {
        SCOPED_TRACE(wait.OutFile());
        // Everything is marked by the time Close returns: no waiting needed.
        ASSERT_TRUE(wait.Poll());
        // How far the decoder got before Close depends on timing, so either outcome is accepted.
        // What is fixed is the pairing: success comes with the full contents, failure with no
        // file.
        if (wait.Succeeded()) {
            EXPECT_EQ(ReadFile(wait.OutFile()), *plain);
        } else {
            EXPECT_FALSE(fs::exists(wait.OutFile()));
        }
    }
    for (const auto& name : Files()) EXPECT_THAT(name, ::testing::Not(HasSubstr(".part")));

    ZIPWrapper::DecodeWait after = ZIPWrapper::BeginAsyncDecode("after", Packed(small), Out("after"));
    ASSERT_TRUE(after.WaitFor(kWait));
    EXPECT_TRUE(after.Succeeded());
}

TEST_F(ZIPWrapperTest, RoutineFormWaitsThroughTheFrameLoop) {
    Bytes plain = SomeData(300'000, 10);
    // The routine writes its outcome through the pointer, so the variable has to outlive it. It
    // starts as false, so a routine that ends without reporting success fails the test.
    bool succeeded = false;
    auto& scheduler = eng::RoutineScheduler::Instance();
    scheduler.Start(nullptr, ZIPWrapper::AsyncDecode("pb", Packed(plain), Out("pb"), &succeeded));
    // Frames of 0.1 s of real time each, until the routine has seen the done mark.
    ASSERT_TRUE(WaitUntil([&] {
        // Moves the engine clock on by one yield interval per round, so the routine's wait is due
        // at the next resume without that time really passing.
        eng::Time::unscaledTime += ZIPWrapper::waitYield;
        scheduler.ResumeFrameWaits();
        return scheduler.Count() == 0;
    }));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(ReadFile(Out("pb")), plain);
    // The clock is global, and the time added above would otherwise carry over into later tests.
    eng::Time::Reset();
}

TEST_F(ZIPWrapperTest, SynchronousFormReplacesTheOldFileOrRemovesItOnFailure) {
    Bytes plain = SomeData(3000, 11);
    // Puts an unrelated file of three bytes in place first; the comparison after decoding then
    // shows that nothing of it remains.
    WriteFile(Out("image_a"), Bytes{9, 9, 9});
    ASSERT_TRUE(ZIPWrapper::DecompressFileLZMABytes(Packed(plain), Out("image_a")));
    EXPECT_EQ(ReadFile(Out("image_a")), plain);

    // A failed decode also removes the good file written just before, so a caller cannot take
    // stale contents for the new ones.
    EXPECT_FALSE(ZIPWrapper::DecompressFileLZMABytes(Corrupt(), Out("image_a")));
    EXPECT_TRUE(Files().empty());
}

TEST_F(ZIPWrapperTest, CallersOnOtherThreadsMeetTheDecoderSafely) {
    std::atomic<bool> running{true};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&, t] {
            int i = 0;
            while (running.load()) {
                // Intervals cycle through 1 to 20, shifted by the thread number. For t = 2 the
                // first round sets 1 + (0 + 2) % 20 = 3, and i, now 1, makes it ask for tiles_1.
                ZIPWrapper::SetSleepInterval(1 + (i++ + t) % 20);
                ZIPWrapper::HasQueuedDecode();
                // Reads the mark without taking it. Removing marks here would steal them from the
                // waits below.
                ZIPWrapper::TestDecodeDone(Out("tiles_" + std::to_string(i % 8)));
                std::this_thread::yield();
            }
        });
    }
    std::vector<ZIPWrapper::DecodeWait> waits;
    for (int i = 0; i < 8; ++i) {
        std::string name = "tiles_" + std::to_string(i);
        waits.push_back(ZIPWrapper::BeginAsyncDecode(name, Packed(SomeData(20'000, 20 + i)), Out(name)));
    }
    // Non-fatal checks on purpose: leaving the test early would destroy threads that are still
    // joinable, and that ends the program through std::terminate.
    for (auto& wait : waits) {
        EXPECT_TRUE(wait.WaitFor(kWait));
        EXPECT_TRUE(wait.Succeeded());
    }
    // The callers use locals of this test by reference, so they are told to stop and joined before
    // those go out of scope.
    running.store(false);
    for (auto& caller : callers) caller.join();
}

TEST_F(ZIPWrapperTest, ResetForgetsTheHistory) {
    Bytes packed = Packed(SomeData(100, 12));
    ASSERT_TRUE(ZIPWrapper::BeginAsyncDecode("ui_login", packed, Out("ui_login")).WaitFor(kWait));
    ZIPWrapper::Reset();
    // Removed so that the existence check at the end can be met only by a second decode.
    fs::remove(Out("ui_login"));
    ZIPWrapper::DecodeWait again = ZIPWrapper::BeginAsyncDecode("ui_login", packed, Out("ui_login"));
    EXPECT_FALSE(again.IsFinished());
    ASSERT_TRUE(again.WaitFor(kWait));
    EXPECT_TRUE(fs::exists(Out("ui_login")));
}

}  // namespace
