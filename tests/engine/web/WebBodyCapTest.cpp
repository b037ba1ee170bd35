// The body cap where no length is announced, so that the client's own count is what stops the
// body: a reply delimited by closing the connection and a chunked one, each at the cap, one byte
// under and one byte over. Never more than the cap is handed out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/web/WebRequest.hpp"
#include "support/TestWorld.hpp"

using eng::WebRequest;
using namespace std::chrono_literals;

namespace {

// Answers one connection with a reply written byte for byte, then closes it.
class RawReplyServer {
  public:
    explicit RawReplyServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawReplyServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/body"; }

  private:
    void Serve() {
        int c = ::accept(listener_, nullptr, nullptr);
        if (c < 0) return;
        // The request ends with its empty line.
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        // In pieces, so that the body reaches the client in more than one write.
        for (std::size_t at = 0; at < reply_.size(); at += 1500) {
            const std::size_t n = std::min<std::size_t>(1500, reply_.size() - at);
            if (::send(c, reply_.data() + at, n, MSG_NOSIGNAL) < 0) break;
        }
        ::shutdown(c, SHUT_WR);
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string Body(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Ends when the connection closes: no length, no chunks.
std::string CloseDelimited(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n\r\n" + body;
}

// Chunks of 1,000 bytes and the rest.
std::string Chunked(const std::string& body) {
    std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 1000) {
        const std::size_t n = std::min<std::size_t>(1000, body.size() - at);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(body, at, n);
        out += "\r\n";
    }
    return out + "0\r\n\r\n";
}

TEST(WebBodyCapTest, UnannouncedBodiesStopAtTheCap) {
    test::LogCapture logs;
    constexpr std::uint64_t kCap = 5000;
    struct Case {
        bool chunked;
        std::size_t size;
        bool ok;
    };
    const Case cases[] = {
        {false, kCap - 1, true}, {false, kCap, true}, {false, kCap + 1, false},
        {true, kCap - 1, true},  {true, kCap, true},  {true, kCap + 1, false},
    };
    for (const Case& c : cases) {
        const std::string body = Body(c.size);
        RawReplyServer server(c.chunked ? Chunked(body) : CloseDelimited(body));
        WebRequest::Options options;
        options.maxBodyBytes = kCap;
        auto r = WebRequest::Get(server.Url(), options);
        std::uint64_t mostSeen = 0;
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!r->isDone() && std::chrono::steady_clock::now() < end) {
            mostSeen = std::max<std::uint64_t>(mostSeen, r->bytesDownloaded());
            WebRequest::PollAll();
            std::this_thread::sleep_for(1ms);
        }
        const std::string what =
            std::string(c.chunked ? "chunked " : "close-delimited ") + std::to_string(c.size);
        ASSERT_TRUE(r->isDone()) << what;
        EXPECT_LE(std::max<std::uint64_t>(mostSeen, r->bytesDownloaded()), kCap) << what;
        EXPECT_LE(r->text().size(), kCap) << what;
        if (c.ok) {
            EXPECT_EQ(r->error(), "") << what;
            EXPECT_TRUE(r->text() == body) << what;  // not printed: 5 KB
        } else {
            EXPECT_EQ(r->error(), "body exceeds 5000 bytes") << what;
            EXPECT_EQ(r->text().size(), 0u) << what;
        }
    }
    WebRequest::Shutdown();
}

}  // namespace
