/*
 * Joins the server connection to the code that answers it. Each frame ProcessNetMessage pops
 * packets, reads module and action from the header and passes the body to the handler registered
 * for that module, which may be a Lua function; then it flushes outgoing data and steps the
 * reconnect watcher. Handlers must be registered before their packets arrive, or those packets are
 * dropped and counted. Create sets up the charge timer and the skill tables once. The date helpers
 * turn server seconds into calendar days through one fixed zone offset.
 */
#include "src/core/Premier.hpp"

#include <lua.hpp>
#include <optional>
#include <span>
#include <stdexcept>

#include "engine/core/Calendar.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Text.hpp"
#include "engine/core/Time.hpp"
#include "engine/device/Application.hpp"
#include "src/config/TableSource.hpp"
#include "src/resources/ZIPWrapper.hpp"
#include "src/script/LuaManager.hpp"

namespace {
std::unique_ptr<Premier>& TheInstance() {
    static std::unique_ptr<Premier> instance;
    return instance;
}

constexpr std::int64_t kServerZoneSeconds = 8 * 3600;
}  // namespace

std::int64_t ServerDateTime::DayNumber() const {
    return eng::DaysFromCivil(year, month, day);
}

// The function is looked up once, here. Without a Lua state f stays empty, CanHandle is false and
// the module's packets are skipped until it is registered again.
Premier::LuaModuleWrapper::LuaModuleWrapper(std::string functionName) : name(std::move(functionName)) {
    eng::Debug::Log(name);
    if (LuaManager::HasInstance() && LuaManager::Instance().LuaState_)
        f = LuaManager::Instance().GetFunction(name);
}

void Premier::LuaModuleWrapper::Handle(std::int32_t action, std::string_view data) {
    if (!f) throw std::runtime_error(fmt::format("module handler '{0}' is not a script function", name));
    // Called for every server message: the arguments go onto the Lua stack directly.
    struct Args {
        std::int32_t action;
        std::string_view data;
    } args{action, data};
    f.CallRaw(
        2,
        [](lua_State* L, const void* context) {
            const auto* a = static_cast<const Args*>(context);
            lua_pushinteger(L, a->action);
            // The explicit length keeps zero bytes in the body, and Lua makes its own copy, so the
            // script may hold the string after the packet is gone.
            lua_pushlstring(L, a->data.data(), a->data.size());
        },
        &args);
}

Premier& Premier::Instance() {
    auto& p = TheInstance();
    if (!p) p.reset(new Premier());
    return *p;
}

void Premier::DestroyInstance() {
    TheInstance().reset();
}

Premier::Premier() : network_(std::make_unique<Network>()) {}

Zen::TimerManager& Premier::GetTimerManager() {
    return Zen::TimerManager::GetTimerManager();
}

void Premier::Create() {
    if (created_) return;
    created_ = true;
    // The timer first: a table that fails to load must not leave the charge cooling for good.
    charge_timer_ = GetTimerManager().Add();
    charge_timer_->eOnTimer.Add([this] { OnChargeTimer(); });
    scheme_center_.GetSkillScheme().Load();
    scheme_center_.GetSkillVocationScheme().Load();
}

void Premier::RegisterLuaModule(std::int32_t id, std::string name) {
    handlers_[static_cast<MSG_MODULEID>(id)] = std::make_unique<LuaModuleWrapper>(std::move(name));
}

void Premier::RegisterHandler(MSG_MODULEID module, std::unique_ptr<INetMessageHandler> handler) {
    handlers_[module] = std::move(handler);
}

void Premier::DispatchNetMessage(MSG_MODULEID module, std::int16_t action, std::string_view data) {
    auto it = handlers_.find(module);
    if (it == handlers_.end())
        throw std::runtime_error(fmt::format("no handler for module {0} (action {1})", int(module), action));
    // The rethrow also ends ProcessNetMessage: this packet is already popped, and the flush and
    // the reconnect step are passed over for this frame.
    try {
        it->second->Handle(action, data);
    } catch (script::ScriptError& e) {
        e.AddContext(fmt::format("network handler for module {0}, action {1}", int(module), action));
        throw;
    }
}

void Premier::ProcessNetMessage() {
    if (network_ && network_->GetNetWorkResult() == NetResult::Success_ConnectedServer) {
        // The clock starts with the first packet: a frame with nothing to drain reads no clock.
        std::optional<eng::WorkBudget> budget;
        std::span<const std::uint8_t> packet;
        while (network_->PopPacketView(packet)) {
            if (!budget) budget.emplace(std::chrono::milliseconds(10));
            if (packet.size() < 7) {
                NoteSkipped(true, MSG_MODULEID_NONE);
            } else {
                const std::uint8_t* p = packet.data();
                // Both fields are little-endian and signed: bytes 02 01 give 0x0102 = 258, and FF
                // FF gives -1. The first three bytes are not read here.
                auto module = static_cast<MSG_MODULEID>(static_cast<std::int16_t>(p[3] | (p[4] << 8)));
                auto action = static_cast<std::int16_t>(p[5] | (p[6] << 8));
                auto it = handlers_.find(module);
                // Tested before dispatching because DispatchNetMessage throws for a missing
                // handler, which would cut the drain short.
                if (it == handlers_.end() || !it->second->CanHandle()) {
                    NoteSkipped(false, module);
                } else {
                    std::string_view body(reinterpret_cast<const char*>(p) + 7, packet.size() - 7);
                    DispatchNetMessage(module, action, body);
                }
            }
            // Tested after the packet, so a slow handler still lets at least one queued packet
            // through per frame.
            if (budget->Spent()) break;
        }
    }
    if (network_) network_->FlushSend();
    if (!cheater_ && network_) network_->ReconnectUpdate();
}

void Premier::NoteSkipped(bool tooShort, MSG_MODULEID module) {
    ++(tooShort ? skipped_.tooShort : skipped_.unhandled);
    if (!tooShort) skipped_.lastModule = module;
    // One line a second at most: a flood of garbage must not become a flood of log lines.
    const std::int64_t now = eng::WallClock::UtcTicks();
    // The counts keep growing while the log is quiet and go out with the next line that is due.
    if (skipped_.lastTicks != 0 && now - skipped_.lastTicks < eng::WallClock::TicksPerSecond) return;
    skipped_.lastTicks = now;
    eng::Debug::LogWarning(fmt::format(
        "server packets skipped: {0} shorter than their 7-byte header, {1} for a module without a handler "
        "(last module {2})",
        skipped_.tooShort, skipped_.unhandled, int(skipped_.lastModule)));
    skipped_.tooShort = skipped_.unhandled = 0;
}

void Premier::SetServerTime(std::uint32_t time) {
    server_time_ = time;
    // GetServerTime must read this same local clock, so that the zone offset cancels out in the
    // difference.
    sync_local_time_ = eng::WallClock::LocalTicks();
}

std::uint32_t Premier::GetServerTime() const {
    // Whole seconds only: with a server time of 1000 set 2.9 seconds ago, the result is 1002.
    std::int64_t elapsed = (eng::WallClock::LocalTicks() - sync_local_time_) / eng::WallClock::TicksPerSecond;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(server_time_) + elapsed);
}

ServerDateTime Premier::GetDateTime(std::uint32_t time) {
    // Shifting first lets plain division split date and time, whatever the device's zone. Time
    // 57600 becomes 86400, so days is 1 and rest is 0: 1970-01-02 00:00:00.
    std::int64_t local = static_cast<std::int64_t>(time) + kServerZoneSeconds;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    ServerDateTime dt;
    const eng::CivilDate date = eng::CivilFromDays(days);
    dt.year = date.year;
    dt.month = date.month;
    dt.day = date.day;
    dt.hour = static_cast<int>(rest / 3600);
    dt.minute = static_cast<int>(rest / 60 % 60);
    dt.second = static_cast<int>(rest % 60);
    return dt;
}

bool Premier::IsSameDay(std::uint32_t time1, std::uint32_t time2) {
    ServerDateTime a = GetDateTime(time1), b = GetDateTime(time2);
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::int32_t Premier::CalcApartDay(std::uint32_t time1, std::uint32_t time2) {
    // Counts midnights crossed at UTC+8, not spans of 24 hours: 57599 and 57600 are one second
    // apart but give 1. The result is negative when time2 falls on an earlier day.
    return static_cast<std::int32_t>(GetDateTime(time2).DayNumber() - GetDateTime(time1).DayNumber());
}

void Premier::TriggerChargeTimer() {
    if (!charge_timer_) return;
    // Timer::Tick uses up a count at each firing and ignores a counted timer at zero, so the count
    // is restored for every use. The firing clears is_charge_cooling_; setting that flag is left
    // to the caller.
    charge_timer_->times_ = 1;
    charge_timer_->SetDuration(10);
}

void Premier::SetCheater() {
    // The flag makes ProcessNetMessage stop stepping the reconnect watcher, which would otherwise
    // go on running after the close below.
    cheater_ = true;
    if (network_) network_->Close();
}

bool Premier::RequestReconnet() {
    if (network_) network_->StartCheckReconnect();
    return true;
}

bool Premier::ExitGameConfirm() {
    eng::Application::Quit(0);
    return true;
}

void Premier::Destroy() {
    if (network_) network_->Close();
    ZIPWrapper::Close();
}

void Premier::IndexAnimationEvents() {
    animation_events_ex.clear();
    for (const auto& item : animation_events_.items()) {
        // The index points into animation_events_, so it must be rebuilt whenever those rows
        // change. Lookups need a lower-cased name too: "Hero" and "hero" share one entry.
        animation_events_ex[eng::ToLowerAscii(item.modelname())].push_back(&item);
    }
}
