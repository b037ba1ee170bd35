#pragma once
// The development game server: accepts clients on a loopback port, reads their frames
// (descrambled), logs their AI messages, and plays a small scenario to each client in the
// server's framing: AI messages for a few monsters at given times, and optionally one dropped
// connection to show the client's reconnect.
//
// Scenario (JSON):
//   {
//     "drop_after_seconds": 8,          // optional: close the first connection once, this long after it came
//     "events": [
//       { "at": 0.5, "message": "SC_AI_POSITION",
//         "body": { "EntityUID": 1001, "DestX": 3, "DestZ": 4, "IsStand": 1 } },
//       { "at": 1, "every": 2, "count": 10, "message": "SC_AI_RUN",
//         "bodies": [ { "EntityUID": 1001, "DestX": 6 }, { "EntityUID": 1001, "DestX": 3 } ] }
//     ]
//   }
// "at" is seconds after the client connected; "every" repeats the event ("count" times, or until
// the client leaves when 0 or absent); "bodies" are taken in turn, one per repetition. Bodies are
// the messages' JSON form, with the field names of the schema.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vordev {

struct GameScenario {
    struct Event {
        double at = 0;        ///< seconds after the client connected
        double every = 0;     ///< repeat period in seconds; 0 sends once
        int count = 0;        ///< sends in all when repeating; 0 means no limit
        std::string message;  ///< "SC_AI_RUN"
        std::int16_t action = 0;
        std::vector<std::string> bodies;  ///< encoded, used in turn
    };
    std::vector<Event> events;
    double dropAfterSeconds = 0;  ///< 0: never drop

    /// Checks and encodes every event; throws std::runtime_error naming what is wrong.
    /// Throws std::runtime_error naming `file` on a bad scenario (an unknown key, a bad message).
    static GameScenario FromJson(const nlohmann::json& json, std::string_view file = "scenario");
    static GameScenario FromFile(const std::filesystem::path& file);
};

class GameServer {
  public:
    struct Options {
        std::uint16_t port = 0;  ///< 0: any free port (see Port())
        int scrambleKey = -1;    ///< -1: the client's key setting ("scramble_key") or its default
        GameScenario scenario;
        /// Where log lines go (any thread); the engine log when empty.
        std::function<void(const std::string&)> log;
    };

    /// One frame a client sent.
    struct Received {
        int client = 0;  ///< 1 for the first connection, 2 for the next...
        std::uint8_t serial = 0;
        std::int16_t module = 0;
        std::int16_t action = 0;
        std::string message;  ///< "CS_AI_RUN" for AI messages, else empty
        std::string text;     ///< the decoded AI message, one line
        std::string body;
    };

    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    /// Binds 127.0.0.1 and starts accepting; throws std::system_error when it cannot bind.
    void Start();
    /// Closes every connection and stops. Also done by the destructor.
    void Stop();
    std::uint16_t Port() const { return port_; }

    /// Thread-safe snapshots.
    std::vector<Received> ReceivedMessages() const;
    int ConnectionsAccepted() const { return accepted_.load(); }

  private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection& connection);
    void OnPacket(Connection& connection, std::vector<std::uint8_t>& frame);
    void Log(const std::string& line) const;

    Options options_;
    std::uint8_t key_ = 0;
    std::uint16_t port_ = 0;
    struct Listener;
    std::unique_ptr<Listener> listener_;
    std::thread acceptThread_;
    mutable std::mutex mutex_;  // connections_ and received_
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Received> received_;
    std::atomic<int> accepted_{0};
    std::atomic<bool> dropped_{false};
    std::atomic<bool> stopping_{false};
};

}  // namespace vordev
