/*
 * Exposes animation events, their wrappers and the simulator to Lua, and converts whole event maps
 * between C++ containers and Lua tables. Reading a map builds new tables, but the wrappers inside
 * are shared with the C++ side. Assigning a map parses the table completely before anything is
 * replaced. The same map reader serves the simulator's own events and the pool held by Premier,
 * which nests those maps one level deeper.
 */
#include "src/actions/ActionsBindings.hpp"
#include "src/actions/AnimationEventSimulator.hpp"
#include "src/script/bind/Kit.hpp"

namespace actions_wraps {
namespace {

using S = AnimationEventSimulator;
namespace bind = script::bind;

/// What scripts hold of one wrapper: a share of it, so it lives while they keep it.
struct WrapperHandle {
    // Script calls go straight through this pointer with no null test, so it must be filled
    // whenever a handle is pushed.
    std::shared_ptr<AnimationEventWrapper> w;
};

void WrapperPlay(WrapperHandle& h) {
    h.w->Play();
}
bool WrapperUpdate(WrapperHandle& h) {
    return h.w->Update();
}
bool GetFired(WrapperHandle& h) {
    return h.w->fired_;
}
void SetFired(WrapperHandle& h, bool v) {
    h.w->fired_ = v;
}
float GetLife(WrapperHandle& h) {
    return h.w->life_;
}
void SetLife(WrapperHandle& h, float v) {
    h.w->life_ = v;
}
// Gives the address of the event inside the wrapper, which is valid only while some share of that
// wrapper remains.
eng::AnimationEvent* GetEvent(WrapperHandle& h) {
    return &h.w->event_;
}

void Play(S& s, std::string_view a) {
    s.Play(a);
}

AnimationEventMap ReadEventMap(lua_State* L, int t);

/// events_ as {animationName = {wrapper, ...}}, or nil when none is loaded.
bind::Pushed GetEvents(S& s, lua_State* L) {
    // Nil means that nothing is loaded, which differs from an empty table for a loaded map without
    // entries. SetEvents accepts nil for the same meaning.
    if (!s.events_) {
        lua_pushnil(L);
        return {1};
    }
    // The table is a snapshot: adding or removing entries in it changes nothing until it is
    // assigned back to events_. Changes to a wrapper's fired_ or life_ do take effect at once.
    lua_createtable(L, 0, static_cast<int>(s.events_->size()));
    for (const auto& [name, list] : *s.events_) {
        lua_createtable(L, static_cast<int>(list.size()), 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            bind::Stack<WrapperHandle>::Push(L, WrapperHandle{list[i]});
            // Lua lists start at 1, so element 0 goes to index 1. The list table sits at -2, below
            // the pushed handle.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, name.c_str());
    }
    return {1};
}

void SetEvents(S& s, std::optional<bind::LuaTable> table, lua_State* L) {
    if (!table) {
        s.SetEvents(std::nullopt);
        return;
    }
    bind::StackRestore restore(L);
    table->ref.Push(L);
    // Parsed into a local first, so a malformed table throws before the simulator's current events
    // are touched.
    AnimationEventMap events = ReadEventMap(L, lua_gettop(L));
    s.SetEvents(std::move(events));
}

// The game core's pool of event maps: {controllerName = {{animationName = {wrapper, ...}}, ...}}.
bind::Pushed GetEventCache(Premier& p, lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(p.aniEventObjCache.size()));
    for (const auto& [name, maps] : p.aniEventObjCache) {
        lua_createtable(L, static_cast<int>(maps.size()), 0);
        // For a controller "A" whose first map has an animation "run", the first wrapper ends up
        // at aniEventObjCache.A[1].run[1].
        for (std::size_t i = 0; i < maps.size(); ++i) {
            lua_createtable(L, 0, static_cast<int>(maps[i].size()));
            for (const auto& [animation, list] : maps[i]) {
                lua_createtable(L, static_cast<int>(list.size()), 0);
                for (std::size_t k = 0; k < list.size(); ++k) {
                    bind::Stack<WrapperHandle>::Push(L, WrapperHandle{list[k]});
                    lua_rawseti(L, -2, static_cast<int>(k + 1));
                }
                lua_setfield(L, -2, animation.c_str());
            }
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        lua_setfield(L, -2, name.c_str());
    }
    return {1};
}

// The index t must be absolute, since keys and values are pushed above the table during the walk
// and a relative index would then point elsewhere. Callers pass lua_gettop for this reason.
AnimationEventMap ReadEventMap(lua_State* L, int t) {
    AnimationEventMap events;
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        // The key type is tested before lua_tostring is used, because that call converts a number
        // key in place and would confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1))
            bind::ThrowMessage("an event map is {animationName = {AnimationEventWrapper, ...}}");
        // An animation with an empty list still gets an entry in the map.
        auto& list = events[lua_tostring(L, -2)];
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            list.push_back(bind::Stack<WrapperHandle>::Get(L, lua_gettop(L)).w);
            lua_pop(L, 1);
        }
        // Removes the value but keeps the key, which lua_next needs to find the following pair.
        lua_pop(L, 1);
    }
    return events;
}

// Replaces the whole pool; controllers absent from the table are gone afterwards. The new pool is
// built aside and moved in last, so an error halfway leaves the old one in place.
void SetEventCache(Premier& p, bind::LuaTable table, lua_State* L) {
    bind::StackRestore restore(L);
    std::map<std::string, std::vector<AnimationEventMap>> cache;
    table.ref.Push(L);
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t) != 0) {
        if (lua_type(L, -2) != LUA_TSTRING || !lua_istable(L, -1))
            bind::ThrowMessage("aniEventObjCache takes {controllerName = {eventMap, ...}}");
        auto& maps = cache[lua_tostring(L, -2)];
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_istable(L, -1))
                bind::ThrowMessage("aniEventObjCache takes {controllerName = {eventMap, ...}}");
            // The inner map was just pushed, so the stack top is its absolute index.
            maps.push_back(ReadEventMap(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    p.aniEventObjCache = std::move(cache);
}

}  // namespace

// The Premier property is added only if that class is already known by name, so its own binding
// has to run before this function for scripts to see aniEventObjCache.
void RegisterAnimationEventSimulator(lua_State* L) {
    bind::Class<eng::AnimationEvent, eng::Object>(L, "AnimationEvent")
        .Field<&eng::AnimationEvent::functionName>("functionName")
        .Field<&eng::AnimationEvent::floatParameter>("floatParameter")
        .Field<&eng::AnimationEvent::intParameter>("intParameter")
        .Field<&eng::AnimationEvent::stringParameter>("stringParameter")
        .Field<&eng::AnimationEvent::time>("time");
    bind::Class<WrapperHandle>(L, "AnimationEventWrapper")
        .Method<&WrapperPlay>("Play")
        .Method<&WrapperUpdate>("Update")
        .Property<&GetFired, &SetFired>("fired_")
        .Property<&GetLife, &SetLife>("life_")
        .ReadOnly<&GetEvent>("event_");
    // The events_ property goes through the converting accessors above, while current_animation_
    // is bound directly as a field.
    bind::Class<S, eng::Behaviour>(L, "AnimationEventSimulator")
        .Method<&S::SetModel>("SetModel")
        .Method<&Play>("Play")
        .Method<&S::Reset>("Reset")
        .Property<&GetEvents, &SetEvents>("events_")
        .Field<&S::current_animation_>("current_animation_");
    // The game core's pool belongs with the maps it holds, which this file binds.
    if (bind::FindClassByName("Premier"))
        bind::Class<Premier>(L, "Premier").Property<&GetEventCache, &SetEventCache>("aniEventObjCache");
}

}  // namespace actions_wraps
