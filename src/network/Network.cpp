#include "src/network/Network.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Settings.hpp"
#include "engine/core/Time.hpp"
#include "src/network/Frame.hpp"
#include "src/network/FrameSplitter.hpp"
#include "src/network/TcpSocket.hpp"
#include "src/script/LuaManager.hpp"
#include "src/util/Helper.hpp"

const char* NetResultName(NetResult result) {
    switch (result) {
        case NetResult::Unknown:
            return "Unknown";
        case NetResult::Failed_CreateSocket:
            return "Failed_CreateSocket";
        case NetResult::Success_CreateSocket:
            return "Success_CreateSocket";
        case NetResult::Failed_ConnectServer:
            return "Failed_ConnectServer";
        case NetResult::Success_ConnectedServer:
            return "Success_ConnectedServer";
        case NetResult::error_connect:
            return "error_connect";
        case NetResult::idle_connect:
            return "idle_connect";
    }
    return "?";
}

// ---- the notification ----

int Network::DConnectResult::Add(Handler handler) {
    // Guards the token counter as well as the list, so two threads subscribing at once get
    // different tokens. Tokens start at 1, which leaves 0 free to mean "not subscribed" in
    // watcher_token_.
    std::lock_guard lock(mutex_);
    int token = next_++;
    handlers_.emplace_back(token, std::make_shared<const Handler>(std::move(handler)));
    return token;
}

// An unknown or already removed token matches nothing and leaves the list as it is.
void Network::DConnectResult::Remove(int token) {
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
}

bool Network::DConnectResult::Contains(int token) const {
    std::lock_guard lock(mutex_);
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [token](const auto& h) { return h.first == token; });
}

void Network::DConnectResult::Clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
}

bool Network::DConnectResult::Empty() const {
    std::lock_guard lock(mutex_);
    return handlers_.empty();
}

void Network::DConnectResult::Invoke(NetResult result) const {
    // Handlers run after the lock is released, because one that calls Add, Remove or Clear would
    // otherwise block on the mutex its own thread holds. The shared pointers keep each handler
    // alive if it removes itself while running. A handler removed by an earlier one in the same
    // round is still called.
    std::vector<std::shared_ptr<const Handler>> copy;
    {
        std::lock_guard lock(mutex_);
        for (const auto& h : handlers_) copy.push_back(h.second);
    }
    for (const auto& h : copy) (*h)(result);
}

// ---- the connection ----

struct Network::Client {
    // Used from two threads: the connection's thread connects and receives, while the main thread
    // sends, interrupts and closes.
    network::TcpSocket socket;
    // The number this connection got from Shared::attempt; its posted results carry it so that
    // late ones can be recognised.
    std::uint64_t attempt = 0;
    std::atomic<bool> connected{false};  // the connect completed
    std::atomic<bool> lost{false};       // the stream ended or failed; set under the queue's lock
    std::thread thread;                  // completes the connect, then receives
};

// Kept apart from Network so that a posted result can hold it weakly: once the Network is
// destroyed the weak pointer no longer locks and the result is dropped.
struct Network::Shared {
    DConnectResult connectResult;
    std::uint64_t attempt = 0;  // main thread only
};

namespace {

// The one place that takes a serial: the value before the increment, wrapping 255 to 0.
std::uint8_t TakePacketSerial() {
    return Helper::tPackageSerialNumber++;
}

double StallSeconds() {
    if (Network::stallClock) return Network::stallClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Network::Network()
    : shared_(std::make_shared<Shared>()),
      recv_buff_(NewReadBuffer()),
      splitter_(std::make_unique<network::FrameSplitter>()),
      push_packet_([this](std::span<const std::uint8_t> packet) {
          PacketChunk& c = read_chunk_;
          const std::uint8_t* base = recv_buff_.get();
          c.payload += packet.size();
          if (packet.empty()) {
              c.begins.push_back(0);
              c.ends.push_back(0);
          } else if (packet.data() >= base && packet.data() < base + read_length_) {
              const auto begin = static_cast<std::uint32_t>(packet.data() - base);
              c.begins.push_back(begin);
              c.ends.push_back(begin + static_cast<std::uint32_t>(packet.size()));
              read_in_place_ = true;
          } else {
              c.begins.push_back(static_cast<std::uint32_t>(c.copied.size()) | PacketChunk::kCopied);
              c.copied.insert(c.copied.end(), packet.begin(), packet.end());
              c.ends.push_back(static_cast<std::uint32_t>(c.copied.size()) | PacketChunk::kCopied);
          }
      }) {}

Network::~Network() {
    Close();
}

Network::DConnectResult& Network::ConnectResult() {
    return shared_->connectResult;
}

std::uint8_t Network::ScrambleKey() {
    long long key = eng::Settings::Instance().GetInt("scramble_key", kDefaultScrambleKey);
    // Only the low byte of the setting counts: 346 (0x15A) gives 0x5A.
    return static_cast<std::uint8_t>(key & 0xFF);
}

std::vector<std::uint8_t>& Network::encodeWP_(std::vector<std::uint8_t>& buffer) {
    network::Scramble(buffer, ScrambleKey());
    return buffer;
}

void Network::Connect() {
    if (IP.empty() || PORT == 0) return;
    Close();
    if (PORT < 0 || PORT > 0xFFFF) {
        network_state_ = NetResult::error_connect;
        eng::Debug::LogError(fmt::format("NetWork::Connect not connect msg=port {0} out of range", PORT));
        return;
    }
    const auto port = static_cast<std::uint16_t>(PORT);

    // A literal gives its own family; a host name takes the family of its first address.
    network::SocketAddress address;
    if (auto literal = network::SocketAddress::FromLiteral(IP, port)) {
        address = *literal;
    } else {
        address = network::SocketAddress::Resolve(IP, port).front();
    }

    auto client = std::make_unique<Client>();
    try {
        client->socket = network::TcpSocket(address.Family());
    } catch (const std::system_error& e) {
        network_state_ = NetResult::error_connect;
        eng::Debug::LogError(fmt::format("NetWork::Connect not connect msg={0}", e.code().message()));
        return;
    }
    eng::Debug::Log(fmt::format("开始服务器，IP[{0}] PORT[{1}] Zone[{2}]", IP, PORT, Helper::tZoneID_));

    client->attempt = ++shared_->attempt;
    const long long queueMax =
        eng::Settings::Instance().GetInt("receive_queue_max_bytes", kDefaultReceiveQueueMaxBytes);
    queue_limit_ = queueMax > 0 ? static_cast<std::size_t>(queueMax) : SIZE_MAX;
    if (auto error = client->socket.BeginConnect(address)) {
        network_state_ = NetResult::error_connect;
        eng::Debug::LogError(fmt::format("NetWork::Connect not connect msg={0}", error.message()));
        client_ = std::move(client);
        return;
    }
    eng::Debug::Log("等待接受...");
    Client* raw = client.get();
    client_ = std::move(client);
    raw->thread = std::thread([this, raw] { RunConnection(*raw); });
}

void Network::RunConnection(Client& client) {
    std::error_code error = client.socket.EndConnect();
    // Close interrupted the wait and sets the state itself, so nothing is recorded or posted here.
    if (error == std::errc::operation_canceled) return;  // closed while connecting
    if (error) {
        network_state_ = NetResult::error_connect;
        eng::Debug::LogError(fmt::format("NetWork::ConnectCallback not connect msg={0}", error.message()));
        // The state holds error_connect while subscribers are told Failed_ConnectServer. The
        // thread then ends but stays joinable until Close.
        PostConnectResult(client.attempt, NetResult::Failed_ConnectServer);
        return;
    }
    // IsConnected needs both this flag and the state, so it stays false until the second of the
    // two is set.
    client.connected = true;
    network_state_ = NetResult::Success_ConnectedServer;
    eng::Debug::Log("服务器已接受连接请求");
    eng::Debug::Log("开启接收数据线程");
    // Posted before the receive loop starts, since that loop returns only when the connection is
    // over.
    PostConnectResult(client.attempt, NetResult::Success_ConnectedServer);
    ReceiveLoop(client);
}

void Network::ReceiveLoop(Client& client) {
    while (true) {
        std::size_t received = 0;
        std::error_code error = client.socket.Receive({recv_buff_.get(), kReadSize}, received);
        if (error == std::errc::operation_canceled) return;
        if (error || received == 0) {
            // The stream is over: stop reading, and let IsConnected and the watcher see it.
            if (error)
                eng::Debug::LogWarning(fmt::format("Network receive failed msg={0}", error.message()));
            else
                eng::Debug::LogWarning("Network: the server closed the connection");
            std::lock_guard lock(messages_mutex_);
            client.lost = true;
            return;
        }
        if (!SplitPackage(received)) {
            OverflowLost(client);
            return;
        }
    }
}

bool Network::SplitPackage(std::size_t recv_len) {
    read_length_ = recv_len;
    read_in_place_ = false;
    splitter_->Feed({recv_buff_.get(), recv_len}, push_packet_);
    if (read_chunk_.ends.empty()) return true;
    if (read_in_place_) {
        const bool full = recv_len >= kReadSize / 2;
        if (!full) {
            // A short read's buffer shrinks to its size (in place), so that many short reads
            // cannot hold a whole buffer each.
            std::uint8_t* whole = recv_buff_.release();
            auto* shrunk = static_cast<std::uint8_t*>(std::realloc(whole, recv_len));
            recv_buff_.reset(shrunk ? shrunk : whole);
        }
        read_chunk_.read = std::move(recv_buff_);
        read_chunk_.fullBuffer = full;
        {
            // A buffer the drain is done with, if one came back: no fresh pages each read.
            std::lock_guard lock(messages_mutex_);
            if (!spare_buffers_.empty()) {
                recv_buff_ = std::move(spare_buffers_.back());
                spare_buffers_.pop_back();
            }
        }
        if (!recv_buff_) recv_buff_ = NewReadBuffer();
    }
    const bool queued = QueueChunk(std::move(read_chunk_), queue_limit_);
    read_chunk_ = PacketChunk{};
    return queued;
}

Network::ReadBuffer Network::NewReadBuffer() {
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(kReadSize));
    if (!bytes) throw std::bad_alloc();
    return ReadBuffer(bytes);
}

// What a chunk costs the queue: its packets' bytes and the place of each packet.
std::size_t Network::PacketChunk::Cost() const {
    return payload + ends.size() * 2 * sizeof(std::uint32_t);
}

namespace {
std::size_t ChunkCost(std::size_t bytes, std::size_t packets) {
    return bytes + packets * 2 * sizeof(std::uint32_t);
}
}  // namespace

bool Network::QueueChunk(PacketChunk chunk, std::size_t limit) {
    const auto count = static_cast<std::int32_t>(chunk.ends.size());
    const std::size_t cost = chunk.Cost();
    std::lock_guard lock(messages_mutex_);
    const std::size_t held = queued_bytes_.load(std::memory_order_relaxed);
    if (held + cost > limit) return false;
    messages_.push_back(std::move(chunk));
    queued_.fetch_add(count, std::memory_order_relaxed);
    queued_bytes_.store(held + cost, std::memory_order_relaxed);
    return true;
}

void Network::OverflowLost(Client& client) {
    eng::Debug::LogError(fmt::format(
        "Network: the server sent more than the game took (receive_queue_max_bytes {0} reached); the "
        "connection is closed as lost",
        queue_limit_));
    {
        // What the main thread has not taken yet goes; what it holds it hands out no more, since
        // the state below stops the drain.
        std::lock_guard lock(messages_mutex_);
        client.lost = true;
        std::size_t bytes = 0;
        std::int32_t packets = 0;
        for (const PacketChunk& c : messages_) {
            bytes += c.Cost();
            packets += static_cast<std::int32_t>(c.ends.size());
        }
        messages_.clear();
        queued_bytes_.fetch_sub(bytes, std::memory_order_relaxed);
        queued_.fetch_sub(packets, std::memory_order_relaxed);
    }
    network_state_ = NetResult::error_connect;
    client.socket.ShutdownBoth();
}

void Network::PostConnectResult(std::uint64_t attempt, NetResult result) {
    eng::MainThread::Post([weak = std::weak_ptr<Shared>(shared_), attempt, result] {
        // The counter is compared when the task runs, not when it is posted, so a Close in between
        // cancels the result.
        auto shared = weak.lock();
        // A result of an attempt that was closed meanwhile tells nobody anything.
        if (!shared || shared->attempt != attempt) return;
        shared->connectResult.Invoke(result);
    });
}

bool Network::IsConnected() const {
    if (!client_ || !client_->connected || client_->lost) return false;
    if (network_state_ != NetResult::Success_ConnectedServer) return false;
    int available = 0;
    // Only the outcome of the query matters, not the byte count: an error code converts to true,
    // so a socket that cannot be queried counts as not connected.
    return !client_->socket.Available(available);
}

bool Network::Send(ENDPOINT src, ENDPOINT dst, MSG_MODULEID md, std::int32_t action,
                   std::span<const std::uint8_t> data) {
    if (!IsConnected()) return false;
    const std::uint8_t serial = TakePacketSerial();
    if (network::kClientHeaderLength + data.size() > MAX_SEND_LEN) {
        eng::Debug::LogError("failed to send socket data! reason:net message is too long!!");
        return false;
    }
    std::vector<std::uint8_t> frame = network::BuildClientFrame(serial, static_cast<std::uint8_t>(src & 0xFF),
                                                                static_cast<std::uint8_t>(dst & 0xFF), md,
                                                                static_cast<std::int16_t>(action), data);
    encodeWP_(frame);
    if (!client_->socket.IsOpen()) {
        eng::Debug::Log("Network::Send CanWrite return false");
        return false;
    }
    // Behind bytes still waiting, so that the peer gets the frames in the order they were sent.
    if (GetUnsentBytes() == 0) last_send_progress_ = StallSeconds();
    unsent_.insert(unsent_.end(), frame.begin(), frame.end());
    FlushSend();
    return client_ && !client_->lost;  // a socket error or a stall ended the connection
}

void Network::FlushSend() {
    if (GetUnsentBytes() == 0) return;
    if (!client_ || !client_->connected || client_->lost) {
        unsent_.clear();
        unsent_offset_ = 0;
        return;
    }
    std::size_t sent = 0;
    const std::span<const std::uint8_t> waiting(unsent_.data() + unsent_offset_, GetUnsentBytes());
    if (auto error = client_->socket.SendSome(waiting, sent)) {
        eng::Debug::LogError(fmt::format("NetWork::Send not connect msg={0}", error.message()));
        MarkLost();
        return;
    }
    const double now = StallSeconds();
    if (sent > 0) last_send_progress_ = now;
    unsent_offset_ += sent;
    if (GetUnsentBytes() == 0) {
        unsent_.clear();
        unsent_offset_ = 0;
        return;
    }
    // Compact once the written part is the larger half, so the queue does not only grow.
    if (unsent_offset_ > unsent_.size() / 2) {
        unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(unsent_offset_));
        unsent_offset_ = 0;
    }
    const double limit = eng::Settings::Instance().GetDouble("send_stall_seconds", kDefaultSendStallSeconds);
    if (now - last_send_progress_ >= limit) {
        eng::Debug::LogError(
            fmt::format("NetWork::Send not connect msg=the server took nothing for {0} s ({1} bytes waiting)",
                        limit, GetUnsentBytes()));
        MarkLost();
    }
}

void Network::MarkLost() {
    unsent_.clear();
    unsent_offset_ = 0;
    network_state_ = NetResult::error_connect;
    if (!client_) return;
    std::lock_guard lock(messages_mutex_);
    client_->lost = true;
}

bool Network::SendFromLua(std::int32_t src, std::int32_t dst, std::int32_t md, std::int32_t action) {
    return Send(static_cast<ENDPOINT>(src), static_cast<ENDPOINT>(dst), static_cast<MSG_MODULEID>(md), action,
                {});
}

bool Network::SendFromLua(std::int32_t src, std::int32_t dst, std::int32_t md, std::int32_t action,
                          std::string_view data) {
    return Send(static_cast<ENDPOINT>(src), static_cast<ENDPOINT>(dst), static_cast<MSG_MODULEID>(md), action,
                {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

std::optional<std::vector<std::uint8_t>> Network::PopPacket() {
    std::vector<std::uint8_t> packet;
    if (!PopPacketInto(packet)) return std::nullopt;
    return packet;
}

bool Network::PopPacketInto(std::vector<std::uint8_t>& packet) {
    std::span<const std::uint8_t> view;
    if (!PopPacketView(view)) return false;
    packet.assign(view.begin(), view.end());
    return true;
}

bool Network::PopPacketView(std::span<const std::uint8_t>& packet) {
    if (taken_.empty()) {
        // Nothing counted and the stream not over: no need for the lock (a frame's poll).
        if (queued_.load(std::memory_order_relaxed) == 0 && !(client_ && client_->lost)) return false;
        // Everything waiting at once: one lock for many packets, not one each.
        std::lock_guard lock(messages_mutex_);
        if (messages_.empty()) {
            // Once everything received before the end of the stream is handed out, the state
            // shows the loss too.
            if (client_ && client_->lost) {
                NetResult expected = NetResult::Success_ConnectedServer;
                network_state_.compare_exchange_strong(expected, NetResult::error_connect);
            }
            return false;
        }
        taken_.swap(messages_);
    }
    PacketChunk& chunk = taken_.front();
    std::uint32_t begin = chunk.begins[chunk.next], end = chunk.ends[chunk.next];
    const std::uint8_t* base = chunk.read.get();
    if (begin & PacketChunk::kCopied) {
        base = chunk.copied.data();
        begin &= ~PacketChunk::kCopied;
        end &= ~PacketChunk::kCopied;
    }
    packet = std::span<const std::uint8_t>(base + begin, end - begin);
    if (++chunk.next == chunk.ends.size()) {
        if (handed_.fullBuffer && handed_.read) {
            std::lock_guard lock(messages_mutex_);
            if (spare_buffers_.size() < kSpareBuffers) spare_buffers_.push_back(std::move(handed_.read));
        }
        handed_ = std::move(chunk);  // its bytes stay where they are
        taken_.pop_front();
    }
    queued_.fetch_sub(1, std::memory_order_relaxed);
    queued_bytes_.fetch_sub(ChunkCost(end - begin, 1), std::memory_order_relaxed);
    return true;
}

void Network::PushPacket(const std::uint8_t* buff, std::int32_t len) {
    const std::size_t size = static_cast<std::size_t>(std::max(len, 0));
    {
        // Packets pushed between two drains share a chunk, as received ones do.
        std::lock_guard lock(messages_mutex_);
        if (!messages_.empty() && messages_.back().copied.size() + size <= kReadSize) {
            PacketChunk& last = messages_.back();
            last.begins.push_back(static_cast<std::uint32_t>(last.copied.size()) | PacketChunk::kCopied);
            last.copied.insert(last.copied.end(), buff, buff + size);
            last.ends.push_back(static_cast<std::uint32_t>(last.copied.size()) | PacketChunk::kCopied);
            last.payload += size;
            queued_.fetch_add(1, std::memory_order_relaxed);
            queued_bytes_.fetch_add(ChunkCost(size, 1), std::memory_order_relaxed);
            return;
        }
    }
    PacketChunk chunk;
    chunk.copied.assign(buff, buff + size);
    chunk.begins.push_back(PacketChunk::kCopied);
    chunk.ends.push_back(static_cast<std::uint32_t>(size) | PacketChunk::kCopied);
    chunk.payload = size;
    QueueChunk(std::move(chunk));
}

void Network::Close() {
    if (!client_) return;
    client_->socket.Interrupt();
    if (client_->thread.joinable()) client_->thread.join();
    std::error_code error = client_->socket.Close();
    client_.reset();
    unsent_.clear();
    unsent_offset_ = 0;
    ++shared_->attempt;
    network_state_ = NetResult::idle_connect;
    splitter_->Reset();
    read_chunk_ = PacketChunk{};
    taken_.clear();
    handed_ = PacketChunk{};
    {
        std::lock_guard lock(messages_mutex_);
        messages_.clear();
        queued_.store(0, std::memory_order_relaxed);
        queued_bytes_.store(0, std::memory_order_relaxed);
    }
    if (error) {
        network_state_ = NetResult::error_connect;
        eng::Debug::LogError(fmt::format("Network::Close msg={0}", error.message()));
    }
}

void Network::OnConnectClose() {
    if (!client_) return;
    Close();
    // Runs after the teardown, so the script finds no connection and can start a new one.
    if (LuaManager::HasInstance()) LuaManager::Instance().RunLuaFunction("Main_OnConnectClose");
}

// ---- the reconnect watcher ----

void Network::StartCheckReconnect() {
    m_nReconnectStatus = ReconnectStatus::Check;
    m_fReconnectTime = 0;
    // One subscription is enough: the handler only sets a state. Subscribe again if the scripts
    // replaced the subscribers.
    DConnectResult& results = ConnectResult();
    // A token of 0 means that the watcher has not subscribed yet.
    if (!watcher_token_ || !results.Contains(watcher_token_))
        watcher_token_ = results.Add([this](NetResult result) { OnWatcherResult(result); });
}

void Network::OnWatcherResult(NetResult result) {
    // Failures are ignored here: the time limit in WaitConnect leads to the next attempt. A
    // success counts in any state, so a connect started elsewhere also moves the watcher.
    if (result == NetResult::Success_ConnectedServer) m_nReconnectStatus = ReconnectStatus::SendReconnect;
}

void Network::ReconnectUpdate() {
    switch (m_nReconnectStatus) {
        case ReconnectStatus::None:
            break;
        case ReconnectStatus::Check:
            if (!client_) {
                m_nReconnectStatus = ReconnectStatus::Reconnect;
            } else if (client_->connected && !client_->lost) {
                m_nReconnectStatus = ReconnectStatus::None;
            } else {
                Close();
                m_nReconnectStatus = ReconnectStatus::StartConnect;
                BeginReconnectWait();
            }
            break;
        case ReconnectStatus::StartConnect:
            m_fReconnectTime += static_cast<float>(eng::Time::deltaTime);
            if (m_fReconnectTime > reconnect_wait_) {
                m_nReconnectStatus = ReconnectStatus::Reconnect;
                m_fReconnectTime = 0;
            }
            break;
        case ReconnectStatus::Reconnect:
            eng::Debug::LogWarning("重新连接服务器");
            // Wait out the attempt even if it cannot start (a name that does not resolve), so
            // that retries keep their pace instead of failing every frame.
            m_nReconnectStatus = ReconnectStatus::WaitConnect;
            m_fReconnectTime = 0;
            BeginReconnectWait();
            try {
                Connect();
            } catch (const std::exception& e) {
                eng::Debug::LogError(fmt::format("NetWork::Connect not connect msg={0}", e.what()));
            }
            break;
        case ReconnectStatus::WaitConnect:
            m_fReconnectTime += static_cast<float>(eng::Time::deltaTime);
            if (m_fReconnectTime > reconnect_wait_) {
                m_nReconnectStatus = ReconnectStatus::Check;
                m_fReconnectTime = 0;
            }
            break;
        case ReconnectStatus::SendReconnect:
            m_nReconnectStatus = ReconnectStatus::Check;
            m_fReconnectTime = 0;
            eng::Debug::Log("连接成功，发送重连数据完成，进入CKECK状态");
            break;
    }
}

void Network::BeginReconnectWait() {
    double jitter = eng::Settings::Instance().GetDouble("reconnect_jitter", kDefaultReconnectJitter);
    jitter = std::clamp(jitter, 0.0, 0.9);
    std::uniform_real_distribution<double> share(-jitter, jitter);
    reconnect_wait_ = kReconnectWaitSeconds * (1.0 + (jitter > 0 ? share(jitter_random_) : 0.0));
}

// ---- gzip ----

std::vector<std::uint8_t> Network::compress(std::span<const std::uint8_t> buffer) {
    if (buffer.size() > 0x7FFFFFFF) throw std::length_error("compress: input longer than a 32-bit count");
    z_stream z{};
    // 16 + 15 window bits: a gzip wrapper around the deflate stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("compress: zlib init failed");
    // Room for the 4-byte count, zlib's worst case for this input and 32 spare bytes, so that a
    // single deflate call can finish.
    std::vector<std::uint8_t> out(4 + deflateBound(&z, static_cast<uLong>(buffer.size())) + 32);
    const auto count = static_cast<std::uint32_t>(buffer.size());
    // Lowest byte first: a count of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(count >> (8 * i));
    z.next_in = const_cast<Bytef*>(buffer.data());
    z.avail_in = static_cast<uInt>(buffer.size());
    z.next_out = out.data() + 4;
    z.avail_out = static_cast<uInt>(out.size() - 4);
    int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    // Z_FINISH with enough room ends the stream in one call; any other result means that the
    // output is incomplete. The zlib state is already released, so throwing does not leak it.
    if (rc != Z_STREAM_END) throw std::runtime_error("compress: zlib deflate failed");
    out.resize(4 + z.total_out);
    return out;
}
