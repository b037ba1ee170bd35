// What scripts see of the game core: Premier, GameGlobal, MSG_MODULEID and the server date.
#include "src/core/CoreBindings.hpp"
#include "src/core/GameGlobal.hpp"
#include "src/core/Premier.hpp"
#include "src/core/TimerBindings.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/PbRow.hpp"

namespace {

namespace bind = script::bind;

// Premier and what it holds live until the script state has closed.
bind::Service<Premier> Instance() {
    return {&Premier::Instance()};
}
bool GetIsCreated(Premier& p) {
    return p.IsCreated();
}
void SetIsCreated(Premier& p, bool v) {
    p.SetIsCreated(v);
}
eng::GameObject* GetMain(Premier& p) {
    return p.main_.Get();
}
void SetMain(Premier& p, eng::GameObject* go) {
    p.main_ = go;
}
bind::Service<Network> GetNetwork(Premier& p) {
    return {&p.GetNetwork()};
}
bind::Service<SchemeCenter> GetSchemeCenter(Premier& p) {
    return {&p.GetSchemeCenter()};
}
bind::Service<Zen::TimerManager> GetTimerManager(Premier& p) {
    return {&p.GetTimerManager()};
}
void RegisterLuaModule(Premier& p, std::int32_t id, std::string name) {
    p.RegisterLuaModule(id, std::move(name));
}
void DispatchNetMessage(Premier& p, std::int32_t module, std::int32_t action, std::string_view data) {
    // Both casts are unchecked. The action is narrowed to 16 bits, so 65537 arrives as 1.
    p.DispatchNetMessage(static_cast<MSG_MODULEID>(module), static_cast<std::int16_t>(action), data);
}

double GetServerTime(Premier& p) {
    return p.GetServerTime();
}
// The unused Premier parameter lets a static function be bound as a method, so that scripts call
// it on the instance like the rest. IsSameDay and CalcApartDay do the same.
ServerDateTime GetDateTime(Premier&, std::uint32_t time) {
    return Premier::GetDateTime(time);
}
bool IsSameDay(Premier&, std::uint32_t a, std::uint32_t b) {
    return Premier::IsSameDay(a, b);
}
std::int32_t CalcApartDay(Premier&, std::uint32_t a, std::uint32_t b) {
    return Premier::CalcApartDay(a, b);
}
bool GetChargeCooling(Premier& p) {
    return p.is_charge_cooling_;
}
void SetChargeCooling(Premier& p, bool v) {
    p.is_charge_cooling_ = v;
}
bool GetCheater(Premier& p) {
    return p.cheater_;
}
void SetCheaterField(Premier& p, bool v) {
    if (v) p.SetCheater();  // once set it stays set
}

// The charge timer may be absent, so this pushes its result by hand: a handle or nil. Either
// branch leaves exactly one value, matching the count returned.
bind::Pushed GetChargeTimer(Premier& p, lua_State* L) {
    if (p.charge_timer_)
        bind::Stack<TimerHandle>::Push(L, TimerHandle{p.charge_timer_});
    else
        lua_pushnil(L);
    return {1};
}
void SetChargeTimer(Premier& p, std::optional<TimerHandle> t) {
    // An empty optional clears the field. The manager is not told: a timer replaced or cleared
    // here stays in its list and goes on being stepped until TimerManager::Remove is called for
    // it.
    p.charge_timer_ = t ? t->timer : nullptr;
}

bind::PbRow GetAnimationEvents(Premier& p) {
    // Points at Premier's own message instead of a copy, which relies on Premier outliving the
    // script state.
    return {&p.animation_events_, nullptr};
}
/// Takes the table's bytes or a decoded table (a row proxy); the per-model index follows.
void SetAnimationEvents(Premier& p, bind::VarArgs value) {
    lua_State* L = value.L;
    // Filled on the side, so that a wrong type or unreadable bytes throw before animation_events_
    // or its index has changed. It also lets a script assign the current set back to itself, since
    // the copy is complete before the old one is replaced.
    Misc::AnimationEventSet events;
    if (const google::protobuf::Message* m = bind::ToPbRow(L, value.first)) {
        // Protobuf's CopyFrom requires both messages to be of the same type, so the descriptor has
        // to be compared first.
        if (m->GetDescriptor() != events.GetDescriptor())
            bind::ThrowArgType(L, value.first, "AnimationEventSet");
        events.CopyFrom(*m);
    } else {
        const std::string_view bytes = bind::Stack<std::string_view>::Get(L, value.first);
        if (!events.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
            bind::ThrowMessage("animation_events_: the bytes are no AnimationEventSet");
    }
    // Replacing the set invalidates the row pointers held in animation_events_ex, so the index
    // must be rebuilt right after, with no use of it in between.
    p.animation_events_ = std::move(events);
    p.IndexAnimationEvents();
}

/// {modelName = {row, ...}}, the rows as read-only proxies.
bind::Pushed GetAnimationEventsEx(Premier& p, lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(p.animation_events_ex.size()));
    for (const auto& [model, rows] : p.animation_events_ex) {
        lua_createtable(L, static_cast<int>(rows.size()), 0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // With the row on top, the list sits at -2. lua_rawseti pops the row again, and i + 1
            // turns rows[0] into element 1, where Lua lists start.
            bind::PushPbRow(L, {rows[i], nullptr});
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        // Pops the finished list, which leaves the outer table on top for the next model and,
        // after the last one, as the single result.
        lua_setfield(L, -2, model.c_str());
    }
    return {1};
}
/// Regroups rows of animation_events_ (only its own rows: the index points into it).
void SetAnimationEventsEx(Premier& p, bind::LuaTable table, lua_State* L) {
    bind::StackRestore restore(L);
    // Collected in a local map and moved in at the end, so a bad entry found halfway leaves the
    // current index as it was.
    std::map<std::string, std::vector<const Misc::AnimationEventSet::Item*>> index;
    table.ref.Push(L);
    // The table's absolute index is kept because keys, values and rows pushed above it shift the
    // relative ones. The nil pushed next is the key that starts lua_next.
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        // The key's type must be tested before lua_tostring, which would turn a number key into a
        // string in place and confuse the following lua_next.
        if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1))
            bind::ThrowMessage("animation_events_ex takes {modelName = {row, ...}}");
        // Creates the entry even when the list is empty: {hero = {}} gives hero an entry with no
        // rows.
        auto& list = index[lua_tostring(L, -2)];
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            const google::protobuf::Message* m = bind::ToPbRow(L, -1);
            const Misc::AnimationEventSet::Item* row = nullptr;
            // Rows are matched by address, not by content, so an equal copy from another message
            // is refused. A value that is no row at all gives a null m, matches nothing and is
            // refused as well. Each row costs a walk over the items.
            for (const auto& item : p.animation_events_.items())
                if (&item == m) row = &item;
            if (!row) bind::ThrowMessage("animation_events_ex takes rows of animation_events_ only");
            list.push_back(row);
            // Brings the list back to -1 for the next lua_rawgeti.
            lua_pop(L, 1);
        }
        // Drops the value but keeps the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    p.animation_events_ex = std::move(index);
}

int Year(ServerDateTime& d) {
    return d.year;
}
int Month(ServerDateTime& d) {
    return d.month;
}
int Day(ServerDateTime& d) {
    return d.day;
}
int Hour(ServerDateTime& d) {
    return d.hour;
}
int Minute(ServerDateTime& d) {
    return d.minute;
}
int Second(ServerDateTime& d) {
    return d.second;
}

bool GetIs2D() {
    return GameGlobal::tIs2D_;
}
void SetIs2D(bool v) {
    GameGlobal::tIs2D_ = v;
}
std::string VersionFileName() {
    return GameGlobal::versionFileName;
}
std::string PackName() {
    return GameGlobal::packName;
}

}  // namespace

void RegisterCoreBindings(lua_State* L) {
    using namespace script;
    // These two calls register SchemeCenter, TimerManager and the timer handle, the types that
    // Premier's GetSchemeCenter, GetTimerManager and charge_timer_ hand to scripts.
    RegisterSchemeBindings(L);
    RegisterTimerBindings(L);
    // The values are written out instead of being taken from the C++ enum, so a change there must
    // be repeated here: DispatchNetMessage casts the script's number straight back to that enum.
    // The numbering is not continuous; it jumps from 4 to 10.
    bind::Enum(L, "MSG_MODULEID",
               {{"MSG_MODULEID_NONE", 0},     {"MSG_MODULEID_CENTRE", 1},  {"MSG_MODULEID_AGENT", 2},
                {"MSG_MODULEID_DATABASE", 3}, {"MSG_MODULEID_LOGIN", 4},   {"MSG_MODULEID_GAMEBEGIN", 10},
                {"MSG_MODULEID_ENTITY", 11},  {"MSG_MODULEID_WORLD", 12},  {"MSG_MODULEID_SKEP", 13},
                {"MSG_MODULEID_LUA", 14},     {"MSG_MODULEID_SKILL", 15},  {"MSG_MODULEID_CHAT", 16},
                {"MSG_MODULEID_EMAIL", 17},   {"MSG_MODULEID_FRIEND", 18}, {"MSG_MODULEID_STORE", 19},
                {"MSG_MODULEID_GAME", 20},    {"MSG_MODULEID_RANK", 21},   {"MSG_MODULEID_SOCIETY", 22},
                {"MSG_MODULEID_COUNTRY", 23}, {"MSG_MODULEID_AI", 24},     {"MSG_MODULEID_MAXID", 25}});

    // A date is a value returned by GetDateTime, so its parts are read-only and no constructor is
    // offered.
    bind::Class<ServerDateTime>(L, "ServerDateTime")
        .ReadOnly<&Year>("Year")
        .ReadOnly<&Month>("Month")
        .ReadOnly<&Day>("Day")
        .ReadOnly<&Hour>("Hour")
        .ReadOnly<&Minute>("Minute")
        .ReadOnly<&Second>("Second");

    // The quoted names are what scripts look up, trailing underscores included, so renaming a C++
    // member must leave them alone. Methods that need no conversion are bound directly; the others
    // go through the functions above.
    bind::Class<Premier>(L, "Premier")
        .StaticReadOnly<&Instance>("Instance")
        .Property<&GetIsCreated, &SetIsCreated>("IsCreated")
        .Property<&GetMain, &SetMain>("main_")
        .Property<&GetChargeCooling, &SetChargeCooling>("is_charge_cooling_")
        .Property<&GetCheater, &SetCheaterField>("cheater_")
        .Property<&GetChargeTimer, &SetChargeTimer>("charge_timer_")
        .Property<&GetAnimationEvents, &SetAnimationEvents>("animation_events_")
        .Property<&GetAnimationEventsEx, &SetAnimationEventsEx>("animation_events_ex")
        .Method<&GetNetwork>("GetNetwork")
        .Method<&GetSchemeCenter>("GetSchemeCenter")
        .Method<&GetTimerManager>("GetTimerManager")
        .Method<&Premier::Create>("Create")
        .Method<&RegisterLuaModule>("RegisterLuaModule")
        .Method<&Premier::ProcessNetMessage>("ProcessNetMessage")
        .Method<&DispatchNetMessage>("DispatchNetMessage")
        .Method<&Premier::SetServerTime>("SetServerTime")
        .Method<&GetServerTime>("GetServerTime")
        .Method<&GetDateTime>("GetDateTime")
        .Method<&IsSameDay>("IsSameDay")
        .Method<&CalcApartDay>("CalcApartDay")
        .Method<&Premier::TriggerChargeTimer>("TriggerChargeTimer")
        .Method<&Premier::OnChargeTimer>("OnChargeTimer")
        .Method<&Premier::SetCheater>("SetCheater")
        .Method<&Premier::RequestReconnet>("RequestReconnet")
        .Method<&Premier::OnRequestReconnect>("OnRequestReconnect")
        .Method<&Premier::CloseWaitingTips>("CloseWaitingTips")
        .Method<&Premier::ExitGameConfirm>("ExitGameConfirm")
        .Method<&Premier::Destroy>("Destroy");

    // Only tIs2D_ can be written by scripts. Everything listed is static, so an object made
    // through the constructor gives access to no further state.
    bind::Class<GameGlobal>(L, "GameGlobal")
        .StaticProperty<&GetIs2D, &SetIs2D>("tIs2D_")
        .StaticReadOnly<&VersionFileName>("versionFileName")
        .StaticReadOnly<&PackName>("packName")
        .StaticReadOnly<&GameGlobal::url_zone_>("url_zone_")
        .StaticReadOnly<&GameGlobal::url_zone2_>("url_zone2_")
        .StaticReadOnly<&GameGlobal::url_zone3_>("url_zone3_")
        .StaticReadOnly<&GameGlobal::url_ver_>("url_ver_")
        .StaticReadOnly<&GameGlobal::url_ver2_>("url_ver2_")
        .StaticReadOnly<&GameGlobal::url_ver3_>("url_ver3_")
        .Constructor<>();
}
