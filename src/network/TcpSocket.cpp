/*
 * Wraps a non-blocking socket and an eventfd in one object and builds blocking calls with timeouts
 * from them. Connect, receive, send and accept try the system call and go to Wait when the socket
 * is not ready; Wait polls both descriptors and gives up once the eventfd is readable. Interrupt
 * sets a flag and writes to the eventfd, and neither is reset afterwards, so a socket once
 * interrupted stays so. Failures of these calls come back as error codes, while constructing a
 * socket and resolving a name throw.
 */
#include "src/network/TcpSocket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace network {
namespace {

// Call it straight after the failing call, since any other system call in between may overwrite
// errno.
std::error_code LastError() {
    return {errno, std::system_category()};
}

std::error_code SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return LastError();
    return {};
}

}  // namespace

std::string SocketAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    std::uint16_t port = 0;
    if (Family() == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
        return fmt::format("[{0}]:{1}", text, port);
    }
    auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
    return fmt::format("{0}:{1}", text, port);
}

std::optional<SocketAddress> SocketAddress::FromLiteral(const std::string& ip, std::uint16_t port) {
    SocketAddress out;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        out.length = sizeof(sockaddr_in);
        return out;
    }
    // Both address views lie over the same storage, so the IPv6 attempt starts from zeroed bytes,
    // flow label and scope id included.
    out = SocketAddress{};
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        out.length = sizeof(sockaddr_in6);
        return out;
    }
    return std::nullopt;
}

std::vector<SocketAddress> SocketAddress::Resolve(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo would list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0)
        throw std::runtime_error(fmt::format("cannot resolve host {0}: {1}", host, gai_strerror(rc)));
    std::vector<SocketAddress> out;
    // Keeps the resolver's order, and skips families that the rest of the code cannot print or
    // read a port from.
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if ((ai->ai_family != AF_INET && ai->ai_family != AF_INET6) ||
            ai->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress a;
        std::memcpy(&a.storage, ai->ai_addr, ai->ai_addrlen);
        a.length = static_cast<socklen_t>(ai->ai_addrlen);
        out.push_back(a);
    }
    freeaddrinfo(list);
    // Callers can rely on at least one address in a returned list.
    if (out.empty()) throw std::runtime_error(fmt::format("cannot resolve host {0}: no address", host));
    return out;
}

SocketAddress SocketAddress::Loopback(std::uint16_t port, int family) {
    // Both literals always parse, so the optional is never empty here. Any family but AF_INET6
    // gets the IPv4 loopback.
    return *FromLiteral(family == AF_INET6 ? "::1" : "127.0.0.1", port);
}

TcpSocket::TcpSocket(int family) {
    fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) throw std::system_error(LastError(), "socket");
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) {
        // Saved before close, which may change errno.
        auto error = LastError();
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(error, "eventfd");
    }
    // The destructor does not run when a constructor throws, so both descriptors are released by
    // hand on this path.
    if (auto error = SetNonBlocking(fd_)) {
        Close();
        throw std::system_error(error, "fcntl");
    }
    int one = 1;
    // Frames are small and written whole: do not hold them back waiting for more.
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The source is left with -1 in both descriptors, so its destructor closes nothing. An atomic
// cannot be moved, hence the exchange by value; no other thread may be using either socket
// meanwhile.
TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      wake_(std::exchange(other.wake_, -1)),
      interrupted_(other.interrupted_.exchange(false)) {}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        wake_ = std::exchange(other.wake_, -1);
        interrupted_ = other.interrupted_.exchange(false);
    }
    return *this;
}

TcpSocket::~TcpSocket() {
    Close();
}

// The eventfd is polled beside the socket and never read, so after one Interrupt each later wait
// ends at once as well.
std::error_code TcpSocket::Wait(short events, int timeoutMs) const {
    pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
    while (true) {
        int rc = ::poll(fds, 2, timeoutMs);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (rc == 0) return std::make_error_code(std::errc::timed_out);
        // Tested before the socket, so that an interrupt wins when both are ready.
        if (fds[1].revents) return std::make_error_code(std::errc::operation_canceled);
        // Errors and hang-ups count as ready too; the caller's next system call finds out which it
        // was.
        if (fds[0].revents) return {};
    }
}

std::error_code TcpSocket::BeginConnect(const SocketAddress& address) {
    if (::connect(fd_, address.Get(), address.length) == 0) return {};
    // On a non-blocking socket EINPROGRESS is the normal answer, and after EINTR the connect also
    // goes on in the background. EndConnect learns the outcome of both.
    if (errno == EINPROGRESS || errno == EINTR) return {};
    return LastError();
}

std::error_code TcpSocket::EndConnect(int timeoutMs) {
    if (auto error = Wait(POLLOUT, timeoutMs)) return error;
    // Writable only means that the attempt is over. SO_ERROR tells how it ended, for instance
    // ECONNREFUSED, and 0 means connected.
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) < 0) return LastError();
    if (soError) return {soError, std::system_category()};
    return {};
}

std::error_code TcpSocket::Receive(std::span<std::uint8_t> buffer, std::size_t& received, int timeoutMs) {
    received = 0;
    // Bytes already waiting are read without a poll first (one system call, not two, while a
    // server streams); an interrupt still wins over them.
    bool polled = false;
    while (true) {
        if (interrupted_.load(std::memory_order_acquire))
            return std::make_error_code(std::errc::operation_canceled);
        if (polled) {
            if (auto error = Wait(POLLIN, timeoutMs)) return error;
        }
        // From the second pass on, each recv comes after a wait; otherwise an empty socket would
        // make this loop spin.
        polled = true;
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n >= 0) {
            received = static_cast<std::size_t>(n);
            return {};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return LastError();
    }
}

// Alternates between SendSome and waiting for room. With 10 bytes of which the socket takes 6,
// done becomes 6, the wait follows, and the next pass sends the last 4. An empty span returns on
// the first pass.
std::error_code TcpSocket::SendAll(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (true) {
        std::size_t sent = 0;
        if (auto error = SendSome(bytes.subspan(done), sent)) return error;
        done += sent;
        if (done == bytes.size()) return {};
        if (auto error = Wait(POLLOUT, kForever)) return error;
    }
}

std::error_code TcpSocket::SendSome(std::span<const std::uint8_t> bytes, std::size_t& sent) {
    sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
        // SIGPIPE, which by default ends the process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        // A full buffer is no error here; `sent` tells the caller where to resume.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
        return LastError();
    }
    return {};
}

std::error_code TcpSocket::Available(int& count) const {
    count = 0;
    if (fd_ < 0) return std::make_error_code(std::errc::bad_file_descriptor);
    if (::ioctl(fd_, FIONREAD, &count) < 0) return LastError();
    return {};
}

std::error_code TcpSocket::Listen(const SocketAddress& address, int backlog) {
    // Has to be set before bind. It lets a restarted server take its port again while old
    // connections are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd_, address.Get(), address.length) < 0) return LastError();
    if (::listen(fd_, backlog) < 0) return LastError();
    return {};
}

std::error_code TcpSocket::Accept(TcpSocket& client, int timeoutMs) {
    while (true) {
        if (auto error = Wait(POLLIN, timeoutMs)) return error;
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // The client may have gone between the poll and the accept; that is no fault of the
            // listener, so it waits for the next one.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
            return LastError();
        }
        int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) {
            auto error = LastError();
            ::close(fd);
            return error;
        }
        // Filled as a local object first, so that the move assignment closes whatever `client`
        // held before.
        TcpSocket accepted;
        accepted.fd_ = fd;
        accepted.wake_ = wake;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        client = std::move(accepted);
        return {};
    }
}

// Tells which port the system picked after binding to port 0; the result is 0 if the query fails.
std::uint16_t TcpSocket::LocalPort() const {
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) < 0) return 0;
    if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
}

void TcpSocket::Interrupt() {
    // The flag goes first: a Receive that has bytes waiting never polls and would miss the eventfd
    // alone.
    interrupted_.store(true, std::memory_order_release);
    if (wake_ < 0) return;
    std::uint64_t one = 1;
    // The write can be ignored: it is refused only when the counter is full, and then the eventfd
    // is readable already.
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

// Keeps the descriptor open, unlike Close, so its number cannot be reused under a thread still
// working with it.
void TcpSocket::ShutdownBoth() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// May be called repeatedly, since closed descriptors become -1. Only the socket's own close error
// is reported, and the interrupted flag is left as it is.
std::error_code TcpSocket::Close() {
    std::error_code error;
    if (fd_ >= 0 && ::close(fd_) < 0) error = LastError();
    if (wake_ >= 0) ::close(wake_);
    fd_ = -1;
    wake_ = -1;
    return error;
}

}  // namespace network
