// Images fetched from the web: the disk copy under "hotDownload" and the counted cache by URL.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/TestHttpServer.hpp"
#include "tests/engine/assets/AssetTestData.hpp"
#include "tests/resources/HotResTestSupport.hpp"

namespace {

using HR = HotResManager;

// Reads images by URL against a local HTTP server and checks the download, the copy on disk, the
// counting cache and the logged errors. Each test starts a read with a callback from Record(),
// then steps frames through StepUntil until the callback has added to `calls` or a message is
// logged. Web requests are polled at the start of a frame, so a test that does not step sees no
// result. `server` and `calls` belong to the fixture, so each test begins with both new.
class HotResWebImageTest : public hotrestest::HotResFixture {
  protected:
    struct Call {
        std::shared_ptr<eng::Texture2D> tex;
        std::string folderName;
        std::string fileName;
        int param = 0;
    };

    // The callback holds `this`, so it must not run once the fixture is gone.
    HR::ImageCallback Record() {
        return [this](const std::shared_ptr<eng::Texture2D>& tex, const std::string& folderName,
                      const std::string& fileName, const std::any& param) {
            // A read without a parameter is recorded as 0. One that holds something other than an
            // int makes any_cast throw, so tests pass int literals.
            calls.push_back({tex, folderName, fileName, param.has_value() ? std::any_cast<int>(param) : 0});
        };
    }

    // A download takes real time; frames are stepped until it is over (bounded, never decisive).
    bool StepUntil(const std::function<bool()>& done) {
        // The steady clock is not moved by changes to the system time, so the limit stays 20 real
        // seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            world.Step();
            // The pause gives the transfer time to move instead of burning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more, so a condition met by the very last step still counts when the deadline
        // has passed.
        return done();
    }

    test::TestHttpServer server;
    std::vector<Call> calls;
};

TEST_F(HotResWebImageTest, ImagesAreDownloadedOnceKeptOnDiskAndCountedByUrl) {
    server.Serve("/head/7.png", assettest::Png(5, 3), "image/png");
    std::string url = server.Url("/head/7.png");
    ASSERT_TRUE(HR::ReadImageWWW(url, "head", "7.png", Record(), 1));
    EXPECT_TRUE(calls.empty());  // a frame later at the earliest
    ASSERT_TRUE(StepUntil([&] { return calls.size() == 1; }));
    ASSERT_TRUE(calls[0].tex);
    EXPECT_EQ(calls[0].tex->width(), 5);
    EXPECT_EQ(calls[0].folderName, "head");
    EXPECT_EQ(calls[0].fileName, "7.png");
    EXPECT_EQ(calls[0].param, 1);
    EXPECT_EQ(data.Read("hotDownload/head/7.png"), assettest::Png(5, 3));
    // operator[] adds an entry for an unknown key, so it suits only URLs that should be cached.
    // Whether one is cached at all is asked with contains().
    EXPECT_EQ(HR::wwwImageCache[url].refCount, 1);

    // The same URL again: from memory, counted.
    ASSERT_TRUE(HR::ReadImageWWW(url, "head", "7.png", Record(), 2));
    ASSERT_TRUE(StepUntil([&] { return calls.size() == 2; }));
    // This compares pointers: the second read must hand out the same texture object, not an equal
    // copy.
    EXPECT_EQ(calls[1].tex, calls[0].tex);
    EXPECT_EQ(HR::wwwImageCache[url].refCount, 2);
    EXPECT_EQ(server.RequestCount("/head/7.png"), 1u);

    // Another URL for a file already on disk: read from disk, cached under the new URL.
    std::string mirror = server.Url("/mirror/7.png");
    ASSERT_TRUE(HR::ReadImageWWW(mirror, "head", "7.png", Record()));
    ASSERT_TRUE(StepUntil([&] { return calls.size() == 3; }));
    ASSERT_TRUE(calls[2].tex);
    // The cache goes by URL and not by file, so one file on disk gives two separate textures here.
    EXPECT_NE(calls[2].tex, calls[0].tex);
    EXPECT_EQ(server.RequestCount("/mirror/7.png"), 0u);

    // Counting down: a count already at 0 stays there, with an error.
    EXPECT_TRUE(HR::ReleaseImageWWW(url));
    // The two reads of this URL are undone one by one: 2, 1, 0. The entry itself stays in the
    // cache at 0.
    EXPECT_TRUE(HR::ReleaseImageWWW(url));
    EXPECT_EQ(HR::wwwImageCache[url].refCount, 0);
    test::LogCapture logs;
    EXPECT_TRUE(HR::ReleaseImageWWW(url));
    EXPECT_EQ(HR::wwwImageCache[url].refCount, 0);
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "ReleaseImageWWW texCount.refCount < 0  " + url));
    // The result tells whether the URL is cached, not whether the count moved: true above at 0,
    // false here for an unknown URL.
    EXPECT_FALSE(HR::ReleaseImageWWW("http://127.0.0.1:1/never.png"));

    // Keeps the texture object alive past the clear, so that it can be asked below whether it was
    // released.
    auto held = calls[0].tex;
    calls.clear();
    // Entries counted 0 are dropped here and their textures released, even though `held` still
    // points to one. The mirror's entry was not counted down and has to survive.
    HR::CheckReleaseImageWWW();
    EXPECT_FALSE(HR::wwwImageCache.contains(url));
    EXPECT_TRUE(HR::wwwImageCache.contains(mirror));  // still counted 1
    EXPECT_TRUE(held->IsReleased());
}

TEST_F(HotResWebImageTest, FailedDownloadsAndBadImagesAreLogged) {
    server.FailWithStatus("/gone.png", 404);
    std::string gone = server.Url("/gone.png");
    test::LogCapture logs;
    ASSERT_TRUE(HR::ReadImageWWW(gone, "head", "gone.png", Record()));
    // A failed download makes no callback, so the log is the only thing to wait for.
    ASSERT_TRUE(StepUntil([&] { return logs.Contains("AsyncReadImageWWW download failed"); }));
    // Two more frames give a late callback the chance to show up before `calls` is checked.
    world.Step(2);
    EXPECT_TRUE(calls.empty());  // no callback for a failed download
    EXPECT_TRUE(logs.Contains("AsyncReadImageWWW download failed  " +
                              (data / "hotDownload/head/gone.png").string() + "  " + gone));
    EXPECT_FALSE(data.Exists("hotDownload/head/gone.png"));

    server.Serve("/bad.png", "this is no image");
    std::string bad = server.Url("/bad.png");
    ASSERT_TRUE(HR::ReadImageWWW(bad, "head", "bad.png", Record()));
    // `calls` was still empty after the failed download, so a size of 1 can only come from
    // bad.png.
    ASSERT_TRUE(StepUntil([&] { return calls.size() == 1; }));
    // Unlike a failed download, an image that does not decode does reach the callback, with a null
    // texture.
    EXPECT_FALSE(calls[0].tex);
    EXPECT_TRUE(logs.Contains("AsyncReadImageWWW tex.LoadImage failed  "));
    EXPECT_FALSE(HR::wwwImageCache.contains(bad));
    // The copy that does not decode is not kept: the next read fetches it anew.
    EXPECT_FALSE(data.Exists("hotDownload/head/bad.png"));
}

TEST_F(HotResWebImageTest, ArgumentsAreCheckedBeforeAnythingStarts) {
    struct Case {
        // NameArg can be null as well as empty, and the table expects the same message for both.
        HR::NameArg url, folder, file;
        const char* log;
    };
    const Case cases[] = {
        {std::nullopt, "head", "a.png", "ReadImageWWW url == null"},
        {"", "head", "a.png", "ReadImageWWW url == null"},
        {"http://x/a.png", std::nullopt, "a.png", "ReadImageWWW folderName == null"},
        {"http://x/a.png", "", "a.png", "ReadImageWWW folderName == null"},
        {"http://x/a.png", "head", std::nullopt, "ReadImageWWW fileName == null"},
        {"http://x/a.png", "head", "", "ReadImageWWW fileName == null"},
        {"http://x/a.png", "../../etc", "a.png", "ReadImageWWW bad folderName or fileName"},
        {"http://x/a.png", "head", "/tmp/a.png", "ReadImageWWW bad folderName or fileName"},
        {"http://x/a.png", "head", "../a.png", "ReadImageWWW bad folderName or fileName"},
    };
    for (const Case& c : cases) {
        // Several rows share a message, so each row gets its own capture and cannot pass on the
        // log of an earlier one.
        test::LogCapture logs;
        EXPECT_FALSE(HR::ReadImageWWW(c.url, c.folder, c.file, Record())) << c.log;
        EXPECT_TRUE(logs.Contains(eng::LogType::Error, c.log)) << c.log;
    }
    // Anything started in spite of the refusal would get three frames to call back or to create
    // the download folder.
    world.Step(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(data.Exists("hotDownload"));
}

}  // namespace
