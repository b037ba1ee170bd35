#pragma once
// The game core: the game server connection, the module-handler table, the scheme centre, the
// charge-cooling timer, the server clock and the animation-event caches, for the whole process.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/tables/AnimationEventSet.pb.h"
#include "engine/core/GameObject.hpp"
#include "src/config/SchemeCenter.hpp"
#include "src/core/TimerManager.hpp"
#include "src/network/NetTypes.hpp"
#include "src/network/Network.hpp"
#include "src/script/LuaFunction.hpp"

/// One animation event as the animation-event simulator runs it; that subsystem defines it.
struct AnimationEventWrapper;
using AnimationEventMap = std::map<std::string, std::vector<std::shared_ptr<AnimationEventWrapper>>>;

/// A handler of one server module's messages.
class INetMessageHandler {
  public:
    virtual ~INetMessageHandler() = default;
    virtual void Handle(std::int32_t action, std::string_view data) = 0;
    /// False when a message for it could only fail (a script handler whose function is missing).
    virtual bool CanHandle() const { return true; }
};

/// A calendar time at UTC+8 (the server's zone).
struct ServerDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    /// Days since 1970-01-01 of the calendar date.
    std::int64_t DayNumber() const;
    bool operator==(const ServerDateTime&) const = default;
};

class Premier {
  public:
    /// Calls the global script function it found when it was made.
    class LuaModuleWrapper : public INetMessageHandler {
      public:
        explicit LuaModuleWrapper(std::string functionName);
        void Handle(std::int32_t action, std::string_view data) override;
        bool CanHandle() const override { return static_cast<bool>(f); }
        std::string name;
        script::LuaFunction f;
    };

    static Premier& Instance();
    /// Ends the singleton (tests, shutdown); the next Instance() makes a fresh one.
    static void DestroyInstance();

    bool IsCreated() const { return created_; }
    void SetIsCreated(bool created) { created_ = created; }
    void Create();
    Network& GetNetwork() { return *network_; }
    SchemeCenter& GetSchemeCenter() { return scheme_center_; }
    Zen::TimerManager& GetTimerManager();

    void RegisterLuaModule(std::int32_t id, std::string name);
    /// A handler written in C++ (tools, tests); replaces any earlier one for that module.
    void RegisterHandler(MSG_MODULEID module, std::unique_ptr<INetMessageHandler> handler);
    /// The per-frame drain: dispatches queued packets for about 10 ms of wall-clock time, then
    /// steps the reconnect watcher unless the client was caught cheating. A packet too short for
    /// its header, or for a module nobody handles, is skipped and counted in a log line at most
    /// once a second of wall-clock time: a server sending garbage cannot stall the drain.
    void ProcessNetMessage();
    /// Throws std::runtime_error when no handler of that module can take it.
    void DispatchNetMessage(MSG_MODULEID module, std::int16_t action, std::string_view data);

    void SetServerTime(std::uint32_t time);
    std::uint32_t GetServerTime() const;
    static ServerDateTime GetDateTime(std::uint32_t time);
    static bool IsSameDay(std::uint32_t time1, std::uint32_t time2);
    static std::int32_t CalcApartDay(std::uint32_t time1, std::uint32_t time2);

    void TriggerChargeTimer();
    void OnChargeTimer() { is_charge_cooling_ = false; }
    void SetCheater();
    bool RequestReconnet();
    void OnRequestReconnect() {}
    void CloseWaitingTips() {}
    bool ExitGameConfirm();
    void Destroy();

    eng::Ref<eng::GameObject> main_;
    Zen::TimerManager::TimerPtr charge_timer_;
    bool is_charge_cooling_ = false;
    bool cheater_ = false;
    Misc::AnimationEventSet animation_events_;
    /// Rows of animation_events_ grouped by lower-cased model name, in table order.
    std::map<std::string, std::vector<const Misc::AnimationEventSet::Item*>> animation_events_ex;
    /// Per model, pools of event maps that the animation-event simulator builds and reuses.
    std::map<std::string, std::vector<AnimationEventMap>> aniEventObjCache;

    /// Rebuilds animation_events_ex from animation_events_.
    void IndexAnimationEvents();

  private:
    Premier();
    void NoteSkipped(bool tooShort, MSG_MODULEID module);

    struct SkipLog {
        std::int64_t lastTicks = 0;  // wall clock of the last line; 0 before the first
        std::uint64_t tooShort = 0, unhandled = 0;
        MSG_MODULEID lastModule = MSG_MODULEID_NONE;
    } skipped_;
    std::unique_ptr<Network> network_;
    std::map<MSG_MODULEID, std::unique_ptr<INetMessageHandler>> handlers_;
    SchemeCenter scheme_center_;
    bool created_ = false;
    std::uint32_t server_time_ = 0;
    std::int64_t sync_local_time_ = 0;
};
