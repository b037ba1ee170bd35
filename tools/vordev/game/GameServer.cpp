/*
 * Plays a scenario to each client and records what the client sends. FromJson turns the scenario
 * into encoded messages up front, so a bad one fails before a server is built from it. AcceptLoop
 * runs on one thread and gives each client a Connection with its own thread in Serve, which both
 * sends due events and receives; complete packets go through OnPacket into received_. The mutex
 * guards the connection and message lists, and Stop ends the accept thread before it touches the
 * clients.
 */
#include "tools/vordev/game/GameServer.hpp"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/JsonKeys.hpp"
#include "engine/core/JsonText.hpp"
#include "engine/core/Log.hpp"
#include "src/config/Schemas.hpp"
#include "src/network/Frame.hpp"
#include "src/network/FrameSplitter.hpp"
#include "src/network/NetTypes.hpp"
#include "src/network/Network.hpp"
#include "src/network/TcpSocket.hpp"

namespace vordev {
namespace {

using Clock = std::chrono::steady_clock;

// Null when the schema has no such message, which the callers use as an existence test.
const google::protobuf::Descriptor* AIType(const std::string& name) {
    return config::FindSchemaMessage("AIMessage." + name);
}

// "SC_AI_RUN" -> MSG_AI_RUN; -1 when the name has no action id.
int ActionOf(const std::string& message) {
    // Both prefixes have six characters: "SC_AI_RUN" leaves "RUN" and looks up
    // "AIMessage.MSG_AI_RUN". Protobuf scopes enum values beside their enum, so the enum's own
    // name is not part of the path. A shorter name fails the prefix test before substr(6) could
    // throw.
    const std::string prefix = message.substr(0, 6);
    if (prefix != "SC_AI_" && prefix != "CS_AI_") return -1;
    const auto* value = config::SchemaPool().FindEnumValueByName("AIMessage.MSG_AI_" + message.substr(6));
    return value ? value->number() : -1;
}

// The client message name of an action id ("CS_AI_RUN"), empty when there is none.
std::string ClientMessageOf(int action) {
    const auto* ids = config::SchemaPool().FindEnumTypeByName("AIMessage.MSG_AI_ACTIONID");
    const auto* value = ids ? ids->FindValueByNumber(action) : nullptr;
    // Action 0 counts as no message. Otherwise "MSG_AI_" (seven characters) is cut off, and the
    // result is kept only if the schema has that client message; an action used by the server
    // alone gives an empty string.
    if (!value || action == 0) return {};
    std::string name = "CS_AI_" + value->name().substr(7);
    return AIType(name) ? name : std::string();
}

// The message name must exist in the schema, since the type is dereferenced unchecked; FromJson
// tests it first. Protobuf's JSON parser refuses unknown fields by default, so a misspelled field
// name throws here instead of being dropped.
std::string Encode(const std::string& message, const nlohmann::json& body) {
    const auto* type = AIType(message);
    auto m = config::NewSchemaMessage(*type);
    auto status = google::protobuf::util::JsonStringToMessage(body.dump(), m.get());
    if (!status.ok())
        throw std::runtime_error(fmt::format("scenario: bad body for {0}: {1}", message, status.ToString()));
    return m->SerializeAsString();
}

}  // namespace

GameScenario GameScenario::FromJson(const nlohmann::json& json, std::string_view file) {
    if (!json.is_object()) throw std::runtime_error("scenario: not a JSON object");
    eng::RequireKnownKeys(json, {"drop_after_seconds", "events"}, file);
    GameScenario out;
    out.dropAfterSeconds = json.value("drop_after_seconds", 0.0);
    if (!json.contains("events")) return out;
    if (!json["events"].is_array()) throw std::runtime_error("scenario: \"events\" is not a list");
    int index = 0;
    for (const auto& e : json["events"]) {
        // Events are numbered from 0. The increment happens here, so the key check below uses
        // index - 1 to name the same event.
        const std::string where = fmt::format("scenario event {0}", index++);
        if (!e.is_object()) throw std::runtime_error(where + ": not an object");
        eng::RequireKnownKeys(e, {"at", "every", "count", "message", "body", "bodies"}, file,
                              fmt::format("event {0}", index - 1));
        Event event;
        event.at = e.value("at", 0.0);
        event.every = e.value("every", 0.0);
        event.count = e.value("count", 0);
        event.message = e.value("message", std::string());
        if (event.at < 0 || event.every < 0 || event.count < 0)
            throw std::runtime_error(where + ": negative time or count");
        // rfind with position 0 matches only at the start of the name, so a client message such as
        // "CS_AI_RUN" is refused even though the schema may have it.
        if (event.message.rfind("SC_AI_", 0) != 0 || !AIType(event.message))
            throw std::runtime_error(
                fmt::format("{0}: \"{1}\" is not a server AI message", where, event.message));
        int action = ActionOf(event.message);
        // A message can be in the schema and still have no action id, and a frame cannot be built
        // without one.
        if (action < 0)
            throw std::runtime_error(fmt::format("{0}: {1} has no action id", where, event.message));
        event.action = static_cast<std::int16_t>(action);
        // "bodies" wins when "body" is given too. An empty list is refused because Serve takes the
        // send counter modulo the list's size.
        if (e.contains("bodies")) {
            if (!e["bodies"].is_array() || e["bodies"].empty())
                throw std::runtime_error(where + ": \"bodies\" must be a non-empty list");
            for (const auto& body : e["bodies"]) event.bodies.push_back(Encode(event.message, body));
        } else {
            // With neither key the body is {}, which encodes a message with no field set.
            event.bodies.push_back(Encode(event.message, e.value("body", nlohmann::json::object())));
        }
        out.events.push_back(std::move(event));
    }
    return out;
}

GameScenario GameScenario::FromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("scenario: cannot read {0}", file.string()));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nlohmann::json json;
    std::string error;
    if (!eng::TryParseJsonText(text, json, error))
        throw std::runtime_error(fmt::format("scenario: {0} is not valid JSON: {1}", file.string(), error));
    return FromJson(json, file.string());
}

struct GameServer::Listener {
    network::TcpSocket socket{AF_INET};
};

// One client and the thread that serves it. It lives on the heap because the thread keeps a
// reference to it while connections_ may grow and move its elements. The splitter is per client,
// as TCP may cut a frame across several receives.
struct GameServer::Connection {
    int id = 0;
    network::TcpSocket socket;
    std::thread thread;
    network::FrameSplitter splitter;
};

// A negative scrambleKey takes the key from Network; otherwise only the low byte counts, so 256
// becomes 0. The key is fixed for the life of the server.
GameServer::GameServer(Options options) : options_(std::move(options)) {
    key_ = options_.scrambleKey >= 0 ? static_cast<std::uint8_t>(options_.scrambleKey & 0xFF)
                                     : Network::ScrambleKey();
}

GameServer::~GameServer() {
    Stop();
}

// Called from the accept thread and the client threads, so a log callback must cope with
// concurrent calls. It runs without mutex_ held, so the callback may call ReceivedMessages.
void GameServer::Log(const std::string& line) const {
    if (options_.log)
        options_.log(line);
    else
        eng::Debug::Log("[game] " + line);
}

// Does nothing while already running. listener_ is set only once Listen has succeeded, so after a
// failure the server still counts as stopped and Start can be tried again; it must also be set
// before the accept thread, which reads it, begins.
void GameServer::Start() {
    if (listener_) return;
    auto listener = std::make_unique<Listener>();
    if (auto error = listener->socket.Listen(network::SocketAddress::Loopback(options_.port)))
        throw std::system_error(error, fmt::format("game server: cannot listen on port {0}", options_.port));
    // Read back from the socket because a requested port of 0 lets the system choose.
    port_ = listener->socket.LocalPort();
    listener_ = std::move(listener);
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    Log(fmt::format("game server listening on 127.0.0.1:{0}", port_));
}

// The accept thread is joined first, so no client can be added afterwards. The list is then
// swapped out under the lock but joined without it: a client thread may need mutex_ to store a
// message, and joining while holding it would deadlock. All sockets are interrupted before the
// first join, so the threads wind down together. listener_ goes last, as the accept thread uses it
// and a null one marks the server as stopped.
void GameServer::Stop() {
    if (!listener_) return;
    stopping_ = true;
    listener_->socket.Interrupt();
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& c : connections) c->socket.Interrupt();
    for (auto& c : connections)
        if (c->thread.joinable()) c->thread.join();
    listener_.reset();
}

std::vector<GameServer::Received> GameServer::ReceivedMessages() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void GameServer::AcceptLoop() {
    while (true) {
        network::TcpSocket client;
        std::error_code error = listener_->socket.Accept(client);
        if (error == std::errc::operation_canceled) return;
        if (error) {
            Log(fmt::format("accept failed: {0}", error.message()));
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // Ids start at 1 and go on counting over a Stop and a new Start.
        connection->id = ++accepted_;
        connection->socket = std::move(client);
        Log(fmt::format("client {0} connected", connection->id));
        Connection* raw = connection.get();
        // Held until the thread is stored, so nobody who takes the lock sees a connection without
        // its thread. A client accepted while Stop is under way is discarded by the check below.
        // The others stay in connections_ until Stop, even after they leave.
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        connections_.push_back(std::move(connection));
        raw->thread = std::thread([this, raw] { Serve(*raw); });
    }
}

// One thread does both directions: it sends what is due, then waits in Receive no longer than
// until the next event or the drop. Times count from the moment this client's thread began, so
// each client gets the whole scenario from its start.
void GameServer::Serve(Connection& connection) {
    const auto start = Clock::now();
    auto secondsSinceStart = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    struct Pending {
        const GameScenario::Event* event;
        double due;
        int sent = 0;
    };
    std::vector<Pending> pending;
    // The pointers stay valid because options_ is not changed after construction.
    for (const auto& e : options_.scenario.events) pending.push_back({&e, e.at});
    const double dropAt = options_.scenario.dropAfterSeconds;
    // dropped_ is shared by all clients, so once one has been dropped, those who reconnect are
    // left alone.
    bool mayDrop = dropAt > 0 && !dropped_.load();

    network::FrameSplitter::Sink onPacket = [&](std::span<const std::uint8_t> packet) {
        // The scramble covers everything after the length field, so undo it on the whole frame.
        std::vector<std::uint8_t> frame(network::kPacketHeadLength + packet.size());
        network::WriteInt16(frame.data(), static_cast<std::int32_t>(packet.size()));
        std::copy(packet.begin(), packet.end(), frame.begin() + network::kPacketHeadLength);
        OnPacket(connection, frame);
    };

    std::vector<std::uint8_t> buffer(8192);
    while (true) {
        const double now = secondsSinceStart();
        double next = std::numeric_limits<double>::infinity();
        for (auto& p : pending) {
            if (p.due > now) {
                next = std::min(next, p.due);
                continue;
            }
            const auto& e = *p.event;
            // Bodies rotate: with two of them, sends 0, 1, 2 and 3 use bodies 0, 1, 0 and 1.
            const std::string& body = e.bodies[static_cast<std::size_t>(p.sent) % e.bodies.size()];
            auto frame = network::BuildServerFrame(
                MSG_MODULEID_AI, e.action, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
            if (connection.socket.SendAll(frame)) {
                Log(fmt::format("client {0} went away", connection.id));
                return;
            }
            ++p.sent;
            const bool again = e.every > 0 && (e.count == 0 || p.sent < e.count);
            // The next time is counted from the planned one, not from now, so delays do not add
            // up. With "at" 1, "every" 2 and "count" 3, sends fall due at 1, 3 and 5, then
            // infinity retires the event. If the thread falls behind, it catches up by one send
            // per pass.
            p.due = again ? p.due + e.every : std::numeric_limits<double>::infinity();
            next = std::min(next, p.due);
        }
        if (mayDrop) {
            if (now >= dropAt) {
                // Two clients can reach this point at once; exchange lets only the first one
                // through, and the other stops checking.
                if (!dropped_.exchange(true)) {
                    Log(fmt::format("dropping client {0} after {1} s, as the scenario asks", connection.id,
                                    dropAt));
                    // The socket object lives on until Stop, so leaving the thread would not end
                    // the link; the shutdown does.
                    connection.socket.ShutdownBoth();
                    return;
                }
                mayDrop = false;
            } else {
                next = std::min(next, dropAt);
            }
        }
        int waitMs = network::TcpSocket::kForever;
        // The extra millisecond makes up for the truncation to int, so the wait does not end just
        // before the event: 0.5 s ahead gives 501 ms. An overdue event gives 0, and the cap of one
        // hour keeps the value within int; the loop then simply waits again.
        if (next != std::numeric_limits<double>::infinity())
            waitMs = static_cast<int>(std::clamp((next - secondsSinceStart()) * 1000.0 + 1.0, 0.0, 3.6e6));
        std::size_t n = 0;
        std::error_code error = connection.socket.Receive(buffer, n, waitMs);
        // A timeout is the normal way back to the top, where due events are sent.
        if (error == std::errc::timed_out) continue;
        if (error == std::errc::operation_canceled) return;
        if (error || n == 0) {
            Log(fmt::format("client {0} disconnected", connection.id));
            return;
        }
        connection.splitter.Feed({buffer.data(), n}, onPacket);
    }
}

// Unscrambles the frame in place, then parses what follows the length field. A packet too short
// for its header is logged and not recorded, and the client stays connected. Other packets are all
// recorded, with the raw body, even when the module is not AI or the message does not decode.
void GameServer::OnPacket(Connection& connection, std::vector<std::uint8_t>& frame) {
    network::Unscramble(frame, key_);
    auto packet = network::ParseClientPacket(std::span(frame).subspan(network::kPacketHeadLength));
    if (!packet) {
        Log(fmt::format("client {0}: packet of {1} bytes is shorter than a header", connection.id,
                        frame.size() - network::kPacketHeadLength));
        return;
    }
    Received r;
    r.client = connection.id;
    r.serial = packet->serial;
    r.module = packet->module;
    r.action = packet->action;
    r.body.assign(packet->body.begin(), packet->body.end());
    if (packet->module == MSG_MODULEID_AI) {
        r.message = ClientMessageOf(packet->action);
        if (!r.message.empty()) {
            auto m = config::NewSchemaMessage(*AIType(r.message));
            if (m->ParseFromString(r.body))
                r.text = m->ShortDebugString();
            else
                r.text = "(does not decode)";
        }
        Log(fmt::format("client {0} AI #{1} {2} {{{3}}}", connection.id, r.serial,
                        r.message.empty() ? fmt::format("action {0}", r.action) : r.message, r.text));
    } else {
        Log(fmt::format("client {0} module {1} action {2}: {3} bytes", connection.id, r.module, r.action,
                        r.body.size()));
    }
    // Taken only for the append, after decoding and logging, so clients hardly hold each other up.
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(r));
}

}  // namespace vordev
