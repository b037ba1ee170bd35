#pragma once
// One TCP socket with a wake-up handle beside it, so that a thread blocked on the socket (in a
// connect, a read or an accept) can be released from another thread: that is how a connection is
// closed under its receive thread. POSIX sockets, non-blocking underneath; every wait is a poll
// on the socket and the wake-up handle.
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace network {

/// A socket address with its family (AF_INET or AF_INET6).
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    std::string ToString() const;

    /// An IPv4 or IPv6 literal ("127.0.0.1", "::1"); none when the text is not one.
    static std::optional<SocketAddress> FromLiteral(const std::string& ip, std::uint16_t port);
    /// Name resolution; throws std::runtime_error naming the host when it fails.
    static std::vector<SocketAddress> Resolve(const std::string& host, std::uint16_t port);
    static SocketAddress Loopback(std::uint16_t port, int family = AF_INET);
};

class TcpSocket {
  public:
    /// Waits take a limit in milliseconds; this one means none.
    static constexpr int kForever = -1;

    TcpSocket() = default;
    /// A new socket of that family. Throws std::system_error.
    explicit TcpSocket(int family);
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket();

    bool IsOpen() const { return fd_ >= 0; }

    /// Starts a connect without waiting; an error only for an immediate failure.
    std::error_code BeginConnect(const SocketAddress& address);
    /// Waits for the connect begun above. operation_canceled once interrupted.
    std::error_code EndConnect(int timeoutMs = kForever);

    /// Waits for data and reads up to buffer.size() bytes; `received` 0 means the peer closed
    /// the stream. operation_canceled once interrupted, timed_out when the wait ran out.
    std::error_code Receive(std::span<std::uint8_t> buffer, std::size_t& received, int timeoutMs = kForever);
    /// Writes every byte, blocking the caller until done. operation_canceled once interrupted.
    std::error_code SendAll(std::span<const std::uint8_t> bytes);
    /// Writes what the socket takes now, without waiting; `sent` is 0 while its buffer is full.
    std::error_code SendSome(std::span<const std::uint8_t> bytes, std::size_t& sent);
    /// Bytes ready to be read without waiting.
    std::error_code Available(int& count) const;

    /// Binds and listens (servers and test peers).
    std::error_code Listen(const SocketAddress& address, int backlog = 8);
    /// Waits for one client. operation_canceled once interrupted, timed_out when the wait ran out.
    std::error_code Accept(TcpSocket& client, int timeoutMs = kForever);
    std::uint16_t LocalPort() const;

    /// From any thread: wakes every wait on this socket, now and later, with operation_canceled.
    void Interrupt();
    /// Stops reading and writing; the peer sees the end of the stream.
    void ShutdownBoth();
    /// Closes the socket. Only once no other thread uses it.
    std::error_code Close();

  private:
    /// Waits until the socket is ready for `events`; operation_canceled when woken.
    std::error_code Wait(short events, int timeoutMs) const;

    int fd_ = -1;
    int wake_ = -1;                         // eventfd: readable once Interrupt ran
    std::atomic<bool> interrupted_{false};  // the same, for the read that skips the poll
};

}  // namespace network
