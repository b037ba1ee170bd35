#pragma once
// The client's one connection to the game server: a TCP stream of length-prefixed frames. It
// connects in the background, frames and scrambles outgoing messages, reassembles incoming frames
// on its receive thread into a locked queue of packets that the game core drains each frame, and
// runs a reconnect watcher advanced once per frame.
//
// Threads: the main thread calls every public member. The connection's own thread completes the
// connect and then becomes the receive thread; the packet queue is the one structure it shares,
// under one lock. The connect-result notification always reaches its subscribers on the main
// thread (through the engine's main-thread queue).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/network/NetTypes.hpp"

namespace network {
class FrameSplitter;
}

class Network {
  public:
    enum class ReconnectStatus : std::int32_t {
        None = 0,
        Check = 1,
        StartConnect = 2,
        Reconnect = 3,
        WaitConnect = 4,
        SendReconnect = 5,
    };

    /// The connect-result notification: a list of subscribers, each called with the result.
    /// Subscribing and unsubscribing are safe from any thread; Invoke calls a copy of the list,
    /// so a subscriber may unsubscribe itself.
    class DConnectResult {
      public:
        using Handler = std::function<void(NetResult)>;
        /// Returns a token for Remove (never 0).
        int Add(Handler handler);
        void Remove(int token);
        bool Contains(int token) const;
        void Clear();
        bool Empty() const;
        void Invoke(NetResult result) const;

      private:
        mutable std::mutex mutex_;
        std::vector<std::pair<int, std::shared_ptr<const Handler>>> handlers_;
        int next_ = 1;
    };

    static constexpr std::size_t MAX_RECV_LEN = 8192;
    static constexpr std::size_t MAX_SEND_LEN = 4000;
    static constexpr std::size_t PACKET_HEAD_LEN = 2;
    /// Key byte used when the "scramble_key" setting is absent; it must equal the game server's.
    static constexpr std::uint8_t kDefaultScrambleKey = 0x5A;
    /// Seconds of game time the watcher waits before an attempt, and for an attempt.
    static constexpr double kReconnectWaitSeconds = 10.0;
    /// Each wait varies at random by up to this share of it, either way (setting
    /// reconnect_jitter, 0 for exact waits), so that clients dropped together by a server restart
    /// do not all come back in the same moment.
    static constexpr double kDefaultReconnectJitter = 0.2;

    Network();
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    void SetIP(std::string ip) { IP = std::move(ip); }
    void SetPort(std::int32_t port) { PORT = port; }

    /// Starts a connect in the background and returns at once. Does nothing while IP is empty or
    /// PORT is 0. A host name that does not resolve throws std::runtime_error.
    void Connect();
    bool IsConnected() const;

    /// Frames and scrambles one message and writes what the socket takes at once, never waiting
    /// for it: the rest stays queued, in order, for FlushSend. False, with nothing sent, when not
    /// connected, when the frame would pass 4000 bytes, or on a socket error.
    bool Send(ENDPOINT src, ENDPOINT dst, MSG_MODULEID md, std::int32_t action,
              std::span<const std::uint8_t> data);
    bool Send(ENDPOINT src, ENDPOINT dst, MSG_MODULEID md, std::int32_t action) {
        return Send(src, dst, md, action, {});
    }
    /// Script entries: plain integers, and the body as the script's byte string.
    bool SendFromLua(std::int32_t src, std::int32_t dst, std::int32_t md, std::int32_t action);
    bool SendFromLua(std::int32_t src, std::int32_t dst, std::int32_t md, std::int32_t action,
                     std::string_view data);

    /// Once a frame: writes what the socket takes of the queued bytes, without waiting. A peer
    /// that took nothing for send_stall_seconds (setting, default 10; real time) while bytes
    /// wait makes the connection lost (error_connect), as a closed stream does.
    void FlushSend();
    /// Bytes framed but not yet taken by the socket.
    std::size_t GetUnsentBytes() const { return unsent_.size() - unsent_offset_; }
    static constexpr double kDefaultSendStallSeconds = 10.0;
    /// Seconds of real time for the stall rule; tests may replace it (empty: the steady clock).
    static inline std::function<double()> stallClock;

    /// The oldest received packet, or none.
    std::optional<std::vector<std::uint8_t>> PopPacket();
    /// The same into `packet`, reusing its storage; false when none waits.
    bool PopPacketInto(std::vector<std::uint8_t>& packet);
    /// The same without a copy (the drain's way): `packet` stays valid until the next pop or
    /// Close.
    bool PopPacketView(std::span<const std::uint8_t>& packet);
    /// Queues a copy of the first len bytes of buff.
    void PushPacket(const std::uint8_t* buff, std::int32_t len);
    /// Packets waiting; read without the queue's lock.
    std::int32_t GetRecvMsgLength() const { return queued_.load(std::memory_order_relaxed); }
    /// Bytes the waiting packets hold (8 more per packet for its place in the queue). Past the
    /// receive_queue_max_bytes setting the receive thread ends the connection as lost: a server
    /// that sends faster than the game drains cannot fill the device's memory.
    std::size_t GetRecvQueueBytes() const { return queued_bytes_.load(std::memory_order_relaxed); }
    static constexpr long long kDefaultReceiveQueueMaxBytes = 64ll << 20;
    NetResult GetNetWorkResult() const { return network_state_.load(); }
    /// Scripts may set the result themselves; the connection's own steps set it as they go.
    void SetNetWorkResult(NetResult result) { network_state_.store(result); }

    /// Stops the receive thread, closes the socket and drops every packet not yet popped and any
    /// partly received frame. Nothing happens when there is no connection.
    void Close();
    /// Close(), then the script function "Main_OnConnectClose"; nothing without a connection.
    void OnConnectClose();

    /// Arms the reconnect watcher.
    void StartCheckReconnect();
    /// One step of the watcher; once per frame, on game time.
    void ReconnectUpdate();
    ReconnectStatus GetReconnectStatus() const { return m_nReconnectStatus; }
    /// Seconds spent in the watcher's current state.
    float GetReconnectTime() const { return m_fReconnectTime; }
    /// Seconds the current wait lasts (kReconnectWaitSeconds give or take the jitter).
    double GetReconnectWait() const { return reconnect_wait_; }

    /// Subscribers to the connect result (the field eConnectResult_ of the scripts' view); they
    /// may add to it, clear it and replace it.
    DConnectResult& ConnectResult();

    /// A 4-byte little-endian count of the input followed by its gzip compression.
    static std::vector<std::uint8_t> compress(std::span<const std::uint8_t> buffer);
    /// Scrambles a whole frame in place with the key from the "scramble_key" setting.
    static std::vector<std::uint8_t>& encodeWP_(std::vector<std::uint8_t>& buffer);
    /// The scramble key: the "scramble_key" setting, or kDefaultScrambleKey.
    static std::uint8_t ScrambleKey();

    std::string IP;
    std::int32_t PORT = 0;

  private:
    struct Client;
    struct Shared;

    /// The connection's own thread: completes the connect, then reads until closed.
    void RunConnection(Client& client);
    void ReceiveLoop(Client& client);
    /// Splits the read in recv_buff_; false once the queue is full.
    bool SplitPackage(std::size_t recv_len);
    void PostConnectResult(std::uint64_t attempt, NetResult result);
    void OnWatcherResult(NetResult result);
    /// The connection ends as if the stream had closed (the watcher sees it as lost).
    void MarkLost();

    std::unique_ptr<Client> client_;
    // The notification and the current attempt; results posted to the main thread hold it weakly.
    std::shared_ptr<Shared> shared_;

    // malloc'd, so that a short read's buffer can shrink to its size where it is.
    struct FreeBytes {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    using ReadBuffer = std::unique_ptr<std::uint8_t, FreeBytes>;
    static ReadBuffer NewReadBuffer();

    // The packets of one read where the read put them: one allocation and one lock per read, and
    // no copy of a packet that lies whole in it. A packet begun in an earlier read, and a pushed
    // one, is copied beside.
    struct PacketChunk {
        static constexpr std::uint32_t kCopied = 0x80000000u;  // an offset into `copied`
        ReadBuffer read;
        std::vector<std::uint8_t> copied;
        std::vector<std::uint32_t> begins, ends;  // of each packet, in `read` or (kCopied) `copied`
        std::size_t payload = 0;                  // bytes of the packets
        bool fullBuffer = false;                  // `read` is a whole read buffer, to be reused
        std::size_t next = 0;                     // packets already handed out (main thread)
        std::size_t Cost() const;
    };
    /// False, with the chunk dropped, once the queue would pass `limit` bytes.
    bool QueueChunk(PacketChunk chunk, std::size_t limit = SIZE_MAX);
    /// The receive thread's end of a connection whose queue overflowed.
    void OverflowLost(Client& client);

    // Touched by the receive thread alone while it runs. One read takes what the kernel holds,
    // up to kReadSize: fewer wake-ups than reads of MAX_RECV_LEN, the same packets in order.
    static constexpr std::size_t kReadSize = 65536;
    ReadBuffer recv_buff_;  // the next read's buffer
    // Read buffers the drain has finished with, for the receive thread (under the queue's lock).
    static constexpr std::size_t kSpareBuffers = 4;
    std::vector<ReadBuffer> spare_buffers_;
    PacketChunk read_chunk_;
    std::size_t read_length_ = 0;  // bytes of the read being split
    bool read_in_place_ = false;   // a packet of it points into recv_buff_
    std::unique_ptr<network::FrameSplitter> splitter_;
    std::function<void(std::span<const std::uint8_t>)> push_packet_;

    // Outgoing bytes the socket has not taken yet; main thread only.
    std::vector<std::uint8_t> unsent_;
    std::size_t unsent_offset_ = 0;
    double last_send_progress_ = 0;

    mutable std::mutex messages_mutex_;
    std::deque<PacketChunk> messages_;
    // Main thread only: chunks taken from messages_ in one go, handed out before any newer.
    std::deque<PacketChunk> taken_;
    // The chunk whose last packet went out, kept while a view of it may be in use.
    PacketChunk handed_;
    std::atomic<std::int32_t> queued_{0};
    std::atomic<std::size_t> queued_bytes_{0};
    std::size_t queue_limit_ = SIZE_MAX;  // read at each connect; the receive thread's copy

    std::atomic<NetResult> network_state_{NetResult::Unknown};
    ReconnectStatus m_nReconnectStatus = ReconnectStatus::None;
    float m_fReconnectTime = 0;
    int watcher_token_ = 0;
    double reconnect_wait_ = kReconnectWaitSeconds;
    std::minstd_rand jitter_random_{std::random_device{}()};
    /// Starts a wait of the watcher: its length with a new draw of the jitter.
    void BeginReconnectWait();
};
