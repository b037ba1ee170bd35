/*
 * Runs WebRequest against a scripted test server, over plain HTTP and TLS, and against file URLs.
 * A test sets up routes and faults, starts requests with Get or Post, and then has to move them
 * along itself: a finished transfer shows as done only through PollAll or WaitUntilDone, so the
 * PollUntil helpers play the part of the frame loop. Callbacks run inside PollAll, which lets the
 * tests count calls in plain local variables. Requests in flight and the accepted certificates
 * belong to the whole process, not to one test, so the fixture's destructor and the end of the TLS
 * tests shut requests down and clear the certificates.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/web/WebRequest.hpp"
#include "support/TempDir.hpp"
#include "support/TestHttpServer.hpp"
#include "support/TestWorld.hpp"

using eng::WebForm;
using eng::WebRequest;
using namespace std::chrono_literals;

namespace {

// Drives the frame-loop poll until the predicate holds or the deadline passes.
template <class Pred>
bool PollUntil(Pred&& pred, std::chrono::milliseconds deadline = 10s) {
    // A steady clock keeps the deadline unaffected by changes to the system time.
    auto end = std::chrono::steady_clock::now() + deadline;
    // The predicate is tested before the first poll, so a condition that already holds returns
    // true without polling, and each further test sees the result of exactly one more poll.
    while (!pred()) {
        // Running out of time is reported, not fatal, so callers wrap the call in ASSERT_TRUE to
        // stop before they read an unfinished request.
        if (std::chrono::steady_clock::now() > end) return false;
        WebRequest::PollAll();
        // The pause leaves time to the server and the transfers, which would otherwise compete
        // with a busy loop.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool PollUntilDone(const std::shared_ptr<WebRequest>& r) {
    // With the default deadline a request that hangs fails its test after 10 seconds instead of
    // blocking the run.
    return PollUntil([&] { return r->isDone(); });
}

// Makes a body whose bytes depend on their position. Since 31 is odd, each full block of 256 bytes
// holds each byte value once, zeros and line breaks included. The i / 256 term shifts each block
// by one: byte 0 is 0, byte 1 is 31, byte 256 is 1. Lost, repeated or swapped blocks therefore
// show up in a comparison; the pattern repeats only after 65,536 bytes.
std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + i / 256) & 0xFF);
    return s;
}

// Worked out here, not by the code under test.
std::string Md5Hex(std::string_view bytes) {
    // An MD5 digest is 16 bytes long, so the loop below gives 32 characters.
    unsigned char digest[16];
    std::size_t size = 0;
    EVP_Q_digest(nullptr, "MD5", nullptr, bytes.data(), bytes.size(), digest, &size);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The high half of the byte goes first: 0x90 becomes "90". The inner brackets make the first
    // append finish, so that the second one adds to the same string.
    for (std::size_t i = 0; i < size; ++i) (out += hex[digest[i] >> 4]) += hex[digest[i] & 15];
    return out;
}

struct WebRequestTest : ::testing::Test {
    test::LogCapture logs;
    test::TestHttpServer server;
    // A destructor's body runs before the members are destroyed, so requests still in flight are
    // ended while the server they talk to still exists.
    ~WebRequestTest() override {
        WebRequest::Shutdown();
        WebRequest::SetTrustedCertificates({});
    }
};

}  // namespace

TEST_F(WebRequestTest, GetDeliversTextBytesHeadersAndCompletesOnALaterPoll) {
    // The first three bytes are the UTF-8 byte order mark; the escape ends at 'h', which is no hex
    // digit. The body is 8 bytes in all: text() leaves the mark out, while bytes() and
    // bytesDownloaded() still count it.
    std::string body = "\xEF\xBB\xBFhello";
    server.Serve("/hello.txt", body, "text/plain");
    int calls = 0;
    WebRequest::Options options;
    options.onComplete = [&](WebRequest& r) {
        ++calls;
        EXPECT_TRUE(r.isDone());
    };
    auto r = WebRequest::Get(server.Url("/hello.txt"), options);
    // This cannot race with a quick server, because no poll has run yet and only a poll hands over
    // the result.
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->progress(), 0.0f);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello");  // byte order mark skipped
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->bytes().data()), r->bytes().size()), body);
    EXPECT_EQ(r->bytesDownloaded(), body.size());
    EXPECT_EQ(r->progress(), 1.0f);
    EXPECT_EQ(r->GetResponseHeader("content-type"), "text/plain");
    EXPECT_EQ(r->method(), "GET");
    // Polling on after the end must not run the callback a second time.
    for (int i = 0; i < 3; ++i) WebRequest::PollAll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(WebRequest::InFlightCount(), 0u);
}

TEST_F(WebRequestTest, BinaryBodyArrivesIntact) {
    std::string blob = Pattern(300'000);
    server.Serve("/blob.bin", blob);
    auto r = WebRequest::Get(server.Url("/blob.bin"));
    ASSERT_TRUE(PollUntilDone(r));
    ASSERT_EQ(r->error(), "");
    EXPECT_EQ(r->TakeBody(), blob);
}

TEST_F(WebRequestTest, QueryAndCustomHeadersReachTheServer) {
    server.Serve("/q", "ok");
    WebRequest::Options options;
    options.headers = {{"X-Token", "abc 123"}, {"Empty", ""}};
    auto r = WebRequest::Get(server.Url("/q?uuid=u1&desc=a%20b&t=1"), options);
    ASSERT_TRUE(PollUntilDone(r));
    auto seen = server.RequestsTo("/q");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // Escapes already in the URL go out as written. Escaping them again would turn a%20b into
    // a%2520b, and the server would no longer read "a b".
    EXPECT_EQ(seen[0].query, "uuid=u1&desc=a%20b&t=1");
    EXPECT_EQ(seen[0].Param("desc"), "a b");
    EXPECT_EQ(seen[0].Header("x-token"), "abc 123");
}

TEST_F(WebRequestTest, HeaderWithLineBreakIsDroppedNotInjected) {
    server.Serve("/h", "ok");
    WebRequest::Options options;
    // A line break in a header's value or name would end the line early and let the rest pass as a
    // header of its own.
    options.headers = {{"X-Good", "1"}, {"X-Bad", "v\r\nX-Injected: yes"}, {"X\r\nY", "1"}};
    auto r = WebRequest::Get(server.Url("/h"), options);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(r->error(), "");
    auto seen = server.RequestsTo("/h");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("X-Good"), "1");
    EXPECT_EQ(seen[0].Header("X-Injected"), "");
    // The bad header is left out whole, not shortened to "v". The request itself goes on without
    // an error, and the log names what was dropped.
    EXPECT_EQ(seen[0].Header("X-Bad"), "");
    EXPECT_TRUE(logs.Contains(eng::LogType::Error, "X-Bad"));
}

TEST_F(WebRequestTest, PostUrlEncodedForm) {
    server.Route("POST", "/login", [](const test::RecordedRequest& req) {
        return test::HttpReply{200, "got " + req.body, "text/plain", {}};
    });
    WebForm form;
    form.AddField("uin", "user 1");
    // The value holds the form's own separators and three bytes of UTF-8. Left unescaped, the &
    // would start a new field on the server.
    form.AddField("sess", "a&b=c/\xE4\xB8\xAD");
    auto r = WebRequest::Post(server.Url("/login"), form);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(r->error(), "");
    // A space becomes a plus sign, and each reserved or non-ASCII byte becomes a percent sign with
    // two upper-case hex digits, so the three UTF-8 bytes give three escapes.
    std::string expected = "uin=user+1&sess=a%26b%3Dc%2F%E4%B8%AD";
    EXPECT_EQ(r->text(), "got " + expected);
    auto seen = server.RequestsTo("/login");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // With an Expect header a client may hold the body back until the server sends an interim
    // answer, which would cost time on each form.
    EXPECT_EQ(seen[0].Header("Expect"), "");
}

TEST_F(WebRequestTest, PostMultipartFormServerSeesEachPart) {
    server.Serve("/upload", "ok");
    // The blob ends in something that looks like a multipart delimiter line. It must arrive as
    // content, its line breaks included, and must not split the part in two.
    std::string blob = Pattern(5000) + "\r\n--not-a-boundary\r\n";
    WebForm form;
    form.AddField("role", "hero");
    form.AddBinaryData("voice", blob, "rec.amr", "audio/amr");
    auto r = WebRequest::Post(server.Url("/upload"), form);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(r->error(), "");
    auto seen = server.RequestsTo("/upload");
    ASSERT_EQ(seen.size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts
    // with". The boundary after the prefix is left open.
    EXPECT_EQ(seen[0].Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    ASSERT_EQ(seen[0].parts.size(), 2u);
    EXPECT_EQ(seen[0].parts[0].name, "role");
    // A plain field carries no file name; only the part added with AddBinaryData does.
    EXPECT_EQ(seen[0].parts[0].fileName, "");
    EXPECT_EQ(seen[0].parts[0].content, "hero");
    EXPECT_EQ(seen[0].parts[1].name, "voice");
    EXPECT_EQ(seen[0].parts[1].fileName, "rec.amr");
    EXPECT_EQ(seen[0].parts[1].contentType, "audio/amr");
    EXPECT_EQ(seen[0].parts[1].content, blob);
}

TEST_F(WebRequestTest, RawPostCarriesGivenHeadersInPlaceOfTheFormsOwn) {
    server.Serve("/gm", "ok");
    WebForm form;
    form.AddField("cmd", "add gold");
    WebRequest::Options options;
    options.headers = {{"Authorization", "Bearer t0k"}, {"Content-Type", "application/json"}};
    // form.data() is the body already encoded, and this overload receives bytes, not a form. The
    // Content-Type therefore comes from the options, even though the body is still "cmd=add+gold".
    auto r = WebRequest::Post(server.Url("/gm"), form.data(), options);
    ASSERT_TRUE(PollUntilDone(r));
    auto seen = server.RequestsTo("/gm");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "cmd=add+gold");
    EXPECT_EQ(seen[0].Header("Authorization"), "Bearer t0k");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyWithinTheWeb) {
    server.Serve("/new", "moved here", "text/plain");
    // Two hops, the first to a relative path and the second to a full URL, so both forms of
    // Location are resolved on the way to /new.
    server.Redirect("/old", "/mid", 301);
    server.Redirect("/mid", server.Url("/new"), 302);
    // A redirect to itself never reaches an answer, so the request must give up by itself and
    // report an error.
    server.Redirect("/loop", "/loop");
    // A server must not be able to point a web request at a local file, although file URLs work
    // when the caller asks for one directly.
    server.Redirect("/to-file", "file:///etc/hostname");

    auto moved = WebRequest::Get(server.Url("/old"));
    auto loop = WebRequest::Get(server.Url("/loop"));
    auto toFile = WebRequest::Get(server.Url("/to-file"));
    ASSERT_TRUE(PollUntil([&] { return moved->isDone() && loop->isDone() && toFile->isDone(); }));

    EXPECT_EQ(moved->error(), "");
    EXPECT_EQ(moved->responseCode(), 200);
    EXPECT_EQ(moved->text(), "moved here");
    EXPECT_EQ(moved->GetResponseHeader("Location"), "");  // only the final response's headers

    EXPECT_NE(loop->error(), "");
    EXPECT_NE(toFile->error(), "");
    EXPECT_EQ(toFile->text(), "");
}

TEST_F(WebRequestTest, ProgressFollowsTheBytesReceived) {
    server.Serve("/big.bin", Pattern(4000));
    // The server sends a quarter of the body and then holds the connection until ReleaseStalls.
    server.StallAfter("/big.bin", 1000);
    auto r = WebRequest::Get(server.Url("/big.bin"));
    ASSERT_TRUE(PollUntil([&] { return r->bytesDownloaded() >= 1000; }));
    ASSERT_TRUE(server.WaitForStalls(1));
    // Polling while nothing arrives must neither finish the request nor move its count.
    for (int i = 0; i < 5; ++i) WebRequest::PollAll();
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->bytesDownloaded(), 1000u);
    // Progress is the share of the full length: 1000 / 4000 = 0.25.
    EXPECT_FLOAT_EQ(r->progress(), 0.25f);

    server.ReleaseStalls();
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->progress(), 1.0f);
    EXPECT_EQ(r->text(), Pattern(4000));
}

TEST_F(WebRequestTest, ProgressStaysZeroUntilBodyBytesArrive) {
    server.Serve("/slow", Pattern(100));
    // The stall comes before the first body byte, so a connected request that waits for its body
    // still reports 0. It is left in flight here, and the fixture's Shutdown ends it.
    server.StallAfter("/slow", 0);
    auto r = WebRequest::Get(server.Url("/slow"));
    ASSERT_TRUE(PollUntil([&] { return server.StalledCount() == 1; }));
    for (int i = 0; i < 5; ++i) WebRequest::PollAll();
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->progress(), 0.0f);
    EXPECT_EQ(r->bytesDownloaded(), 0u);
}

TEST_F(WebRequestTest, HttpStatusErrorsKeepTheBodyAndStillCallBack) {
    struct Case {
        int status;
        const char* error;
    } cases[] = {{404, "HTTP 404"}, {403, "HTTP 403"}, {500, "HTTP 500"}, {503, "HTTP 503"}};
    std::vector<std::shared_ptr<WebRequest>> requests;
    int calls = 0;
    for (const auto& c : cases) {
        std::string path = "/status/" + std::to_string(c.status);
        server.FailWithStatus(path, c.status, "why " + std::to_string(c.status));
        WebRequest::Options options;
        options.onComplete = [&](WebRequest&) { ++calls; };
        requests.push_back(WebRequest::Get(server.Url(path), options));
    }
    // This request has no callback, which is why the count below is 4 and not 5. It also shows
    // that a path without a route gives a 404.
    auto missing = WebRequest::Get(server.Url("/nothing-here"));
    ASSERT_TRUE(PollUntil([&] {
        for (auto& r : requests)
            if (!r->isDone()) return false;
        return missing->isDone();
    }));
    EXPECT_EQ(calls, 4);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // A status error still comes from a complete reply, so code and body stay readable beside
        // the error text. A transport failure below leaves no body.
        EXPECT_EQ(requests[i]->responseCode(), cases[i].status);
        EXPECT_EQ(requests[i]->error(), cases[i].error);
        EXPECT_EQ(requests[i]->text(), "why " + std::to_string(cases[i].status));
    }
    EXPECT_EQ(missing->error(), "HTTP 404");
}

TEST_F(WebRequestTest, TransportFailuresGiveAnErrorText) {
    server.Serve("/cut", Pattern(1000));
    server.CutAfter("/cut", 100);
    server.Serve("/refused", "never sent");
    server.Refuse("/refused");
    int closedPort = 0;
    {
        // Starting a server and destroying it at once gives a port that was just freed, where a
        // connection should find nobody listening.
        test::TestHttpServer gone;
        closedPort = gone.Port();
    }
    auto cut = WebRequest::Get(server.Url("/cut"));
    auto refused = WebRequest::Get(server.Url("/refused"));
    auto noServer = WebRequest::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/x");
    // A scheme that WebRequest does not serve has to fail like a broken connection does, through
    // error() on a later poll.
    auto badScheme = WebRequest::Get("gopher://127.0.0.1/x");
    auto empty = WebRequest::Get("");
    EXPECT_FALSE(empty->isDone());  // even a request that cannot start finishes on a poll
    ASSERT_TRUE(PollUntil([&] {
        return cut->isDone() && refused->isDone() && noServer->isDone() && badScheme->isDone() &&
               empty->isDone();
    }));
    // The list holds pointers to the shared pointers, so nothing is copied and each entry is
    // dereferenced twice.
    for (const auto* r : {&cut, &refused, &noServer, &badScheme, &empty}) {
        EXPECT_NE((*r)->error(), "") << (*r)->url();
    }
    EXPECT_EQ(cut->bytesDownloaded(), 100u);
    EXPECT_TRUE(cut->bytes().empty());  // a partial body is not handed out
    // Only 100 of 1000 bytes came, so being done must not push progress to 1 when the transfer
    // failed.
    EXPECT_LT(cut->progress(), 1.0f);
    EXPECT_EQ(refused->responseCode(), 0);
    EXPECT_EQ(noServer->responseCode(), 0);
}

TEST_F(WebRequestTest, CorruptedBodyHasTheRightLengthButOtherBytes) {
    std::string blob = Pattern(2048);
    server.Serve("/c.bin", blob);
    server.Corrupt("/c.bin");
    auto r = WebRequest::Get(server.Url("/c.bin"));
    ASSERT_TRUE(PollUntilDone(r));
    // Changed bytes of the right length count as success, because the request does not judge
    // content. A caller who cares has to compare a digest, such as bodyMd5().
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text().size(), blob.size());
    EXPECT_NE(r->text(), blob);
}

TEST_F(WebRequestTest, TimeoutEndsAStalledRequest) {
    server.Serve("/stall", Pattern(100));
    server.StallAfter("/stall", 10);
    WebRequest::Options options;
    // Far below the 10 seconds PollUntil allows, so it is the request's own timeout that ends the
    // stall, and the error text can be checked.
    options.timeoutSeconds = 0.2;
    auto r = WebRequest::Get(server.Url("/stall"), options);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
}

TEST_F(WebRequestTest, FileUrlsReadLocalFilesOnALaterPoll) {
    test::TempDir dir;
    // The size matters: the file must be too large for one poll, or the checks for partial
    // progress below would find the request already done.
    std::string content = Pattern(10'000'000);
    auto file = dir.Write("built in/data.bin", content);
    // The folder's name has a space, written as %20 in the URL, and a query follows the path. The
    // file is found only if the escape is decoded and the query cut off.
    auto url = "file://" + (dir.path() / "built%20in/data.bin").string() + "?t=63800000000";
    auto r = WebRequest::Get(url);
    auto missing = WebRequest::Get("file://" + (dir.path() / "nope.bin").string());
    // A folder exists but has no content to read, so it must fail just as the missing file does.
    auto folder = WebRequest::Get("file://" + dir.path().string());
    EXPECT_FALSE(r->isDone());
    WebRequest::PollAll();
    // A large file is read over several frames, with progress in between.
    EXPECT_FALSE(r->isDone());
    EXPECT_GT(r->progress(), 0.0f);
    EXPECT_LT(r->progress(), 1.0f);
    ASSERT_TRUE(PollUntil([&] { return r->isDone() && missing->isDone() && folder->isDone(); }));
    EXPECT_EQ(r->error(), "");
    // A file read reports 200 like a web reply, so callers need not tell the two apart; a missing
    // file has code 0.
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->progress(), 1.0f);
    EXPECT_EQ(r->text(), content);
    EXPECT_NE(missing->error(), "");
    EXPECT_EQ(missing->responseCode(), 0);
    EXPECT_NE(folder->error(), "");

    auto empty = WebRequest::Get("file://" + dir.Write("empty.txt", "").string());
    ASSERT_TRUE(PollUntilDone(empty));
    // An empty file is a success with an empty body, not a failed read.
    EXPECT_EQ(empty->error(), "");
    EXPECT_EQ(empty->text(), "");
}

TEST_F(WebRequestTest, ManyRequestsInParallelEachGetTheirOwnAnswer) {
    constexpr int kCount = 40;
    std::vector<std::shared_ptr<WebRequest>> requests;
    std::vector<int> finishedOrder;
    for (int i = 0; i < kCount; ++i) {
        // Both the number in front and the length differ between items, so an answer delivered to
        // the wrong request cannot compare equal.
        server.Serve("/item/" + std::to_string(i), "body " + std::to_string(i) + Pattern(20'000 + i));
    }
    for (int i = 0; i < kCount; ++i) {
        WebRequest::Options options;
        options.onComplete = [&finishedOrder, i](WebRequest&) { finishedOrder.push_back(i); };
        requests.push_back(WebRequest::Get(server.Url("/item/" + std::to_string(i)), options));
    }
    // The count is exact here because no request can leave the list before the first poll.
    EXPECT_EQ(WebRequest::InFlightCount(), static_cast<std::size_t>(kCount));
    // Waiting for the callbacks rather than for isDone() makes sure that each has run before the
    // order is examined.
    ASSERT_TRUE(PollUntil([&] { return finishedOrder.size() == kCount; }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[i]->error(), "");
        EXPECT_EQ(requests[i]->text(), "body " + std::to_string(i) + Pattern(20'000 + i));
    }
    std::sort(finishedOrder.begin(), finishedOrder.end());
    // After sorting, unique returns the end only if no number occurs twice. With 40 entries taken
    // from 0 to 39, that means each callback ran exactly once.
    EXPECT_EQ(std::unique(finishedOrder.begin(), finishedOrder.end()), finishedOrder.end());
    EXPECT_EQ(server.RequestCount(), static_cast<std::size_t>(kCount));
}

TEST_F(WebRequestTest, CallbackMayStartAnotherRequest) {
    server.Serve("/first", "1");
    server.Serve("/second", "2");
    std::shared_ptr<WebRequest> second;
    WebRequest::Options options;
    // The callback runs inside PollAll, so starting a request here adds to the set of requests
    // while the poll is still at work on it.
    options.onComplete = [&](WebRequest& first) {
        EXPECT_EQ(first.text(), "1");
        second = WebRequest::Get(server.Url("/second"));
    };
    auto first = WebRequest::Get(server.Url("/first"), options);
    // second is null until the first callback has run, so it is tested before it is used.
    ASSERT_TRUE(PollUntil([&] { return second && second->isDone(); }));
    EXPECT_EQ(second->text(), "2");
}

TEST_F(WebRequestTest, AbortEndsTheRequestWithoutItsCallback) {
    server.Serve("/stall", Pattern(100));
    server.StallAfter("/stall", 10);
    int calls = 0;
    WebRequest::Options options;
    options.onComplete = [&](WebRequest&) { ++calls; };
    auto r = WebRequest::Get(server.Url("/stall"), options);
    // Waiting for the stall makes sure that the transfer is truly under way, so Abort has a live
    // connection to end.
    ASSERT_TRUE(PollUntil([&] { return server.StalledCount() == 1; }));
    r->Abort();
    // Abort works at once, without a poll: the request is done and no longer counted as soon as
    // the call returns.
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "Request aborted");
    EXPECT_EQ(WebRequest::InFlightCount(), 0u);
    // Later polls must not deliver the callback late, since the caller who aborted may have
    // dropped what it refers to.
    for (int i = 0; i < 5; ++i) WebRequest::PollAll();
    EXPECT_EQ(calls, 0);
    r->Dispose();
    EXPECT_TRUE(r->bytes().empty());
}

TEST_F(WebRequestTest, ShutdownWithRequestsInFlightThenStartsAfresh) {
    server.Serve("/stall", Pattern(100));
    server.StallAfter("/stall", 10);
    test::TempDir dir;
    auto file = dir.Write("f.txt", "file");
    int calls = 0;
    WebRequest::Options options;
    options.onComplete = [&](WebRequest&) { ++calls; };
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < 5; ++i) requests.push_back(WebRequest::Get(server.Url("/stall"), options));
    ASSERT_TRUE(PollUntil([&] { return server.StalledCount() == 5; }));
    // Started after the last poll, so Shutdown meets a file request that no poll has touched as
    // well as five stalled transfers.
    requests.push_back(WebRequest::Get("file://" + file.string(), options));
    WebRequest::Shutdown();
    EXPECT_EQ(WebRequest::InFlightCount(), 0u);
    // Holders of a request learn of the shutdown through its state: done, with an error. Their
    // callbacks are dropped.
    for (auto& r : requests) {
        EXPECT_TRUE(r->isDone());
        EXPECT_NE(r->error(), "");
    }
    // Polling after Shutdown is allowed and finds nothing left to call.
    WebRequest::PollAll();
    EXPECT_EQ(calls, 0);

    // Without the stall the same path answers in full. Get needs no separate start-up call after
    // Shutdown.
    server.ClearFaults();
    auto again = WebRequest::Get(server.Url("/stall"));
    ASSERT_TRUE(PollUntilDone(again));
    EXPECT_EQ(again->error(), "");
}

TEST_F(WebRequestTest, WaitUntilDoneBlocksAndLeavesTheCallbackToTheNextPoll) {
    server.Serve("/w", "waited");
    int calls = 0;
    WebRequest::Options options;
    options.onComplete = [&](WebRequest&) { ++calls; };
    auto r = WebRequest::Get(server.Url("/w"), options);
    // No PollAll is needed for this. The result can be read at once, but the callback is held
    // back, so a waiting caller is not called in the middle of its wait.
    ASSERT_TRUE(r->WaitUntilDone(5ms, 10s));
    EXPECT_EQ(r->text(), "waited");
    EXPECT_EQ(calls, 0);
    WebRequest::PollAll();
    EXPECT_EQ(calls, 1);

    // A callback set after the request is done still runs, on the next poll.
    r->SetOnComplete([&](WebRequest&) { calls += 10; });
    EXPECT_EQ(calls, 1);
    WebRequest::PollAll();
    // Adding 10 tells the callbacks apart: 1 + 10 = 11, while 12 would mean that the first had run
    // again.
    EXPECT_EQ(calls, 11);
}

TEST(WebRequestTlsTest, HttpsChecksTheCertificate) {
    test::LogCapture logs;
    test::TestHttpServer server(test::TestHttpServer::Options{.tls = true});
    server.Serve("/secure", "secret");
    // Checks that the server really speaks https; otherwise the failure expected below would say
    // nothing about certificates.
    ASSERT_EQ(server.BaseUrl().rfind("https://", 0), 0u);

    // Has to come before SetTrustedCertificates, while the server's own certificate is still
    // unknown to the client.
    auto untrusted = WebRequest::Get(server.Url("/secure"));
    ASSERT_TRUE(PollUntilDone(untrusted));
    EXPECT_NE(untrusted->error(), "");
    EXPECT_EQ(untrusted->text(), "");

    WebRequest::SetTrustedCertificates(server.CertificatePem());
    // A new request is needed: the certificates count for requests started after they are set.
    auto trusted = WebRequest::Get(server.Url("/secure"));
    ASSERT_TRUE(PollUntilDone(trusted));
    EXPECT_EQ(trusted->error(), "");
    EXPECT_EQ(trusted->text(), "secret");

    WebRequest::Shutdown();
    WebRequest::SetTrustedCertificates({});
}

// A redirect may move an https request to another https place, never down to plain http; a
// plain request may go either way.
TEST(WebRequestTlsTest, RedirectsNeverTurnHttpsIntoHttp) {
    test::TestHttpServer secure(test::TestHttpServer::Options{.tls = true});
    test::TestHttpServer plain;
    // With the certificate accepted, the refusal of /down can come only from the rule about
    // redirects, not from a failed TLS handshake.
    WebRequest::SetTrustedCertificates(secure.CertificatePem());
    secure.Serve("/here", "secure answer");
    plain.Serve("/here", "plain answer");
    secure.Redirect("/up", secure.Url("/here"));
    secure.Redirect("/down", plain.Url("/here"));
    plain.Redirect("/up", secure.Url("/here"));
    plain.Redirect("/across", plain.Url("/here"));
    struct Case {
        std::string url;
        const char* answer;  // nullptr: refused
    };
    const Case cases[] = {
        {secure.Url("/up"), "secure answer"},
        {secure.Url("/down"), nullptr},
        {plain.Url("/up"), "secure answer"},
        {plain.Url("/across"), "plain answer"},
    };
    for (const Case& c : cases) {
        auto request = WebRequest::Get(c.url);
        ASSERT_TRUE(PollUntilDone(request)) << c.url;
        if (c.answer) {
            EXPECT_EQ(request->error(), "") << c.url;
            EXPECT_EQ(request->text(), c.answer) << c.url;
        } else {
            EXPECT_NE(request->error(), "") << c.url;
            EXPECT_EQ(request->text(), "") << c.url;
        }
    }
    // The one request to /here on the plain server comes from /across. Had /down been followed,
    // there would be two.
    EXPECT_EQ(plain.RequestCount("/here"), 1u) << "the downgraded redirect was not followed";
    WebRequest::Shutdown();
    WebRequest::SetTrustedCertificates({});
}

TEST_F(WebRequestTest, FolderFilesAndTimedStallsAndSlowDeliveryComeThroughWhole) {
    test::TempDir dir;
    dir.Write("bundles/ui_main", Pattern(3000));
    server.ServeFolder(dir.path());
    server.Serve("/timed", Pattern(500));
    // Given a duration, the stall ends by itself, so this test needs no ReleaseStalls.
    server.StallAfter("/timed", 100, 50ms);
    server.Serve("/slow", Pattern(8000));
    server.Slow("/slow", 20'000);

    auto fromFolder = WebRequest::Get(server.Url("/bundles/ui_main?t=1"));
    auto timed = WebRequest::Get(server.Url("/timed"));
    auto slow = WebRequest::Get(server.Url("/slow"));
    std::vector<float> seen;
    ASSERT_TRUE(PollUntil([&] {
        // The predicate also records: it runs once per poll and keeps a progress value only when
        // it differs from the last. It does so before testing for the end, so the final value is
        // kept too.
        if (seen.empty() || seen.back() != slow->progress()) seen.push_back(slow->progress());
        return fromFolder->isDone() && timed->isDone() && slow->isDone();
    }));
    EXPECT_EQ(fromFolder->text(), Pattern(3000));
    EXPECT_EQ(timed->error(), "");
    EXPECT_EQ(timed->text(), Pattern(500));
    EXPECT_EQ(slow->text(), Pattern(8000));
    EXPECT_GT(seen.size(), 2u);  // 0, some slices, 1
}

// A body longer than the limit fails, whether its length was announced, delivered slowly or read
// from a file; one at the limit comes through.
TEST_F(WebRequestTest, BodiesLongerThanTheLimitFail) {
    test::TempDir dir;
    std::string blob = Pattern(5000);
    server.Serve("/b.bin", blob);
    server.Serve("/slow.bin", blob);
    server.Slow("/slow.bin", 50000);
    auto file = dir.Write("b.bin", blob);
    struct Case {
        std::string url;
        std::uint64_t limit;
        bool ok;
    };
    // The body is 5000 bytes, so the limits sit exactly on its size and one below it. A limit of 0
    // means no limit at all.
    const Case cases[] = {
        {server.Url("/b.bin"), 5000, true},      {server.Url("/b.bin"), 4999, false},
        {server.Url("/slow.bin"), 5000, true},   {server.Url("/slow.bin"), 4999, false},
        {"file://" + file.string(), 5000, true}, {"file://" + file.string(), 4999, false},
        {server.Url("/b.bin"), 0, true},
    };
    for (const Case& c : cases) {
        WebRequest::Options options;
        options.maxBodyBytes = c.limit;
        auto r = WebRequest::Get(c.url, options);
        ASSERT_TRUE(PollUntilDone(r)) << c.url;
        if (c.ok) {
            EXPECT_EQ(r->error(), "") << c.url << " " << c.limit;
            EXPECT_EQ(r->text(), blob) << c.url << " " << c.limit;
        } else {
            // The message names the limit, not the body's size, and each failing case has the
            // limit 4999.
            EXPECT_EQ(r->error(), "body exceeds 4999 bytes") << c.url;
            // What arrived before the limit was passed is thrown away, not handed out as a
            // shortened body.
            EXPECT_TRUE(r->text().empty()) << c.url;
        }
    }
}

// Transfers move on between frames; only the frame's poll hands the finished request over.
TEST_F(WebRequestTest, TransfersAdvanceBetweenPollsAndFinishAtThePoll) {
    std::string blob = Pattern(3'000'000);
    server.Serve("/big.bin", blob);
    int calls = 0;
    WebRequest::Options options;
    options.onComplete = [&](WebRequest&) { ++calls; };
    auto r = WebRequest::Get(server.Url("/big.bin"), options);
    auto end = std::chrono::steady_clock::now() + 10s;
    // There is deliberately no PollAll in this loop: the count can reach the full size only if the
    // transfer runs on its own between frames.
    while (r->bytesDownloaded() < blob.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(r->bytesDownloaded(), blob.size()) << "no poll was needed for the body to arrive";
    // Gives the finished transfer time to settle, so that the next check proves completion waits
    // for the poll and was not merely late.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->text(), blob);
}

// A body file takes the body as it arrives, with its MD5 (known answers); a cut or refused
// transfer leaves no file.
TEST_F(WebRequestTest, BodiesGoToTheirFileWithTheirDigest) {
    test::TempDir dir;
    std::string big = Pattern(2'000'000);
    server.Serve("/abc", "abc");
    server.Serve("/md", "message digest");
    server.Serve("/big", big);
    server.Serve("/cut", big);
    server.CutAfter("/cut", 1000);
    struct Case {
        const char* path;
        std::uint64_t limit;
        bool kept;
        const char* md5;  // empty: not checked
        const char* sha256 = "";
    };
    // RFC 1321's and FIPS 180-2's answers for "abc".
    const Case cases[] = {
        {"/abc", 0, true, "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"/md", 0, true, "f96b697d7cb7938d525a2f31aaf161d0"},
        {"/big", 0, true, ""},
        {"/cut", 0, false, ""},
        {"/big", 1000, false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        WebRequest::Options options;
        // A fresh name for each case keeps a file left by an earlier case from passing as this
        // one's.
        options.bodyFile = (dir / ("body" + std::to_string(n++))).string();
        options.maxBodyBytes = c.limit;
        auto r = WebRequest::Get(server.Url(c.path), options);
        ASSERT_TRUE(PollUntilDone(r)) << c.path;
        EXPECT_EQ(r->error().empty(), c.kept) << c.path << ": " << r->error();
        // In the failing cases bytes may already have been on their way to disk: 1000 were sent
        // before the cut, and the other body runs past its limit of 1000. Without resumeBodyFile
        // the partial file must be gone.
        EXPECT_EQ(std::filesystem::exists(options.bodyFile), c.kept) << c.path;
        // The body goes to the file instead of memory, so text() stays empty even after a success.
        EXPECT_TRUE(r->text().empty()) << c.path;
        if (*c.md5) {
            EXPECT_EQ(r->bodyMd5(), c.md5) << c.path;
        }
        if (*c.sha256) {
            EXPECT_EQ(r->bodySha256(), c.sha256) << c.path;
        }
        // The string_view makes this a comparison of characters; two char pointers would be
        // compared by address.
        if (c.kept && std::string_view(c.path) == "/big") {
            EXPECT_EQ(dir.Read(std::filesystem::path(options.bodyFile).filename()), big);
            // No digest is listed for the large body, so only its form is checked: 32 hex digits.
            EXPECT_EQ(r->bodyMd5().size(), 32u);
        }
    }
}

// A body file that holds the start of the body asks only for the rest; an empty one asks for
// the whole; a cut transfer keeps what it got for the next attempt.
TEST_F(WebRequestTest, BodyFilesResumeWithARangeRequest) {
    test::TempDir dir;
    const std::string text = "message digest";  // MD5 f96b697d7cb7938d525a2f31aaf161d0
    server.Serve("/ranged", text);
    std::string big = Pattern(200'000);
    server.Serve("/cut", big);
    server.CutAfter("/cut", 5000);
    struct Case {
        const char* path;
        std::string held;
        std::uint64_t resumedFrom;
        const char* range;  // the request's Range header
    };
    // The range starts at the number of bytes held: "message " is 8 bytes long, so the request
    // asks for bytes=8- and receives the last 6 of 14.
    const Case cases[] = {
        {"/ranged", "message ", 8, "bytes=8-"},
        {"/ranged", "message dig", 11, "bytes=11-"},
        {"/ranged", "", 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The cases share one path, so older requests are cleared for the count of 1 below to
        // hold.
        server.ClearRequests();
        std::string file = "body" + std::to_string(n++);
        // With nothing held no file is written, which is the state of a first attempt: resuming is
        // switched on, yet no Range header goes out.
        if (!c.held.empty()) dir.Write(file, c.held);
        WebRequest::Options options;
        options.bodyFile = (dir / file).string();
        options.resumeBodyFile = true;
        auto r = WebRequest::Get(server.Url(c.path), options);
        ASSERT_TRUE(PollUntilDone(r)) << c.path;
        EXPECT_EQ(r->error(), "") << c.path;
        EXPECT_EQ(dir.Read(file), text) << c.path;
        // The digest covers the whole file, so the bytes already held have to be counted in, not
        // just the part received now.
        EXPECT_EQ(r->bodyMd5(), "f96b697d7cb7938d525a2f31aaf161d0") << c.path;
        EXPECT_EQ(r->resumedFrom(), c.resumedFrom) << c.path;
        auto requests = server.RequestsTo(c.path);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Header("Range"), c.range) << c.path;
    }

    WebRequest::Options options;
    options.bodyFile = (dir / "cut").string();
    options.resumeBodyFile = true;
    auto cut = WebRequest::Get(server.Url("/cut"), options);
    ASSERT_TRUE(PollUntilDone(cut));
    EXPECT_NE(cut->error(), "");
    // Unlike a plain body file, which is removed on failure, this one stays and holds exactly the
    // 5000 bytes sent before the cut.
    EXPECT_EQ(dir.Read("cut"), big.substr(0, 5000)) << "kept for the next attempt";
}

namespace {

// Many body files filled at once, each several megabytes (far more than is held back for one
// file), from the web and from a file, flushed to disk or not: each ends whole, in order, with
// its own digest, and is written in full by the time the request is done.
TEST_F(WebRequestTest, ManyBodyFilesAtOnceEachEndWholeWithTheirOwnDigest) {
    test::TempDir dir;
    struct Case {
        std::string source;  // a served path, or a file in `dir`
        bool fromFile;
        bool sync;
        std::string body;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 12; ++i) {
        // The lengths differ by 7919 bytes from one body to the next, from 3,000,000 up to
        // 3,087,109.
        std::string body = Pattern(3'000'000 + 7919 * std::size_t(i));
        // Without this the bodies would be the same pattern cut at different lengths, and a block
        // written to the wrong file could go unnoticed.
        for (std::size_t k = 0; k < body.size(); k += 4096) body[k] = static_cast<char>(i);  // each its own
        // The last case reads from a file, and the even ones ask for syncBodyFile, so both
        // settings run side by side.
        cases.push_back({"/many" + std::to_string(i), i == 11, i % 2 == 0, std::move(body)});
    }
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::string url = server.Url(c.source);
        if (c.fromFile) {
            // Only one case comes from a file, so the fixed name is not overwritten.
            dir.Write("source", c.body);
            url = "file://" + (dir / "source").string();
        } else {
            server.Serve(c.source, c.body);
        }
        WebRequest::Options options;
        options.bodyFile = (dir / ("out" + std::to_string(i))).string();
        options.syncBodyFile = c.sync;
        // Each request is started before the first poll, so that the transfers overlap.
        requests.push_back(WebRequest::Get(url, options));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each poll moves the other requests on as well, so later ones may be done already and
        // return at once.
        ASSERT_TRUE(PollUntilDone(requests[i])) << i;
        EXPECT_EQ(requests[i]->error(), "") << i;
        EXPECT_EQ(requests[i]->bodyMd5(), Md5Hex(cases[i].body)) << i;
        // Read straight after the request is done, with no further wait, so a write still pending
        // at that point would show as a short file.
        EXPECT_EQ(dir.Read("out" + std::to_string(i)), cases[i].body) << i;
        // Checks the test's own data: neighbouring bodies must have different digests, or a mix-up
        // would pass. The remainder pairs the last case with the first.
        EXPECT_NE(requests[i]->bodyMd5(), Md5Hex(cases[(i + 1) % cases.size()].body)) << i;
    }
}

}  // namespace
