/*
 * Carries values between Lua and C++ in both directions. FromStack turns a stack slot into one
 * alternative of a variant, Push turns it back, and the To functions read it from C++. Numbers,
 * text and math types are copied, while functions, plain tables and other values stay in the Lua
 * registry behind a shared LuaRef. References compare their epoch with the current state, and
 * objects resolve their handle at each use, so a value may outlive the state or the object and
 * then reads as nil.
 */
#include "src/script/LuaValue.hpp"

#include <cstdio>
#include <cstdlib>

#include "src/script/LuaFunction.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/bind/State.hpp"

namespace script {

// One registry slot, shared by the copies of a LuaRef and released when the last of them goes. The
// epoch recorded at creation ties the slot to one state, since a later state could use the same
// slot number for another value.
struct LuaRef::Holder {
    lua_State* L = nullptr;
    int ref = LUA_NOREF;
    unsigned epoch = 0;
    bool Alive() const {
        bind::StateData* s = bind::Current();
        return s && s->epoch == epoch;
    }
    ~Holder() {
        // With the state closed or replaced there is nothing to release: L may dangle, and unref
        // on a newer state would free a slot that belongs to somebody else.
        if (ref == LUA_NOREF || !Alive()) return;
        bind::CheckStateThread("a script value released");
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
};

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
    LuaRef r;
    bind::StateData* s = bind::Current();
    if (!s || lua_isnoneornil(L, idx)) return r;
    // luaL_ref pops what it stores, so a copy is pushed first and the caller's stack ends as it
    // began.
    lua_pushvalue(L, idx);
    auto h = std::make_shared<Holder>();
    // Keeps the state's own thread instead of the L passed in, which may be a coroutine that is
    // collected before the reference.
    h->L = s->L;
    h->epoch = s->epoch;
    h->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    r.holder_ = std::move(h);
    return r;
}

bool LuaRef::IsValid() const {
    return holder_ && holder_->Alive();
}

void LuaRef::Push(lua_State* L) const {
    if (IsValid())
        lua_rawgeti(L, LUA_REGISTRYINDEX, holder_->ref);
    else
        lua_pushnil(L);
}

lua_State* LuaRef::State() const {
    return IsValid() ? holder_->L : nullptr;
}

int LuaRef::Type() const {
    if (!IsValid()) return -1;
    lua_State* L = holder_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, holder_->ref);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

bool LuaRef::operator==(const LuaRef& other) const {
    // Two empty or dead references are equal, and a live one never equals a dead one.
    if (!IsValid() || !other.IsValid()) return IsValid() == other.IsValid();
    lua_State* L = holder_->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, holder_->ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, other.holder_->ref);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
    LuaValue v;
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            v.v_ = lua_toboolean(L, idx) != 0;
            break;
        case LUA_TNUMBER:
            v.v_ = static_cast<double>(lua_tonumber(L, idx));
            break;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            // The explicit length keeps zero bytes inside the string, which byte buffers need.
            v.v_ = std::string(s, n);
            break;
        }
        case LUA_TTABLE: {
            // Math values are tables with a known metatable. When the read fails, control falls
            // through to the plain reference below.
            if (bind::HasValueMetatable(L, idx, bind::kVector3)) {
                eng::Vector3 x;
                if (bind::ReadVector3(L, idx, x)) return LuaValue(x);
            } else if (bind::HasValueMetatable(L, idx, bind::kVector2)) {
                eng::Vector2 x;
                if (bind::ReadVector2(L, idx, x)) return LuaValue(x);
            } else if (bind::HasValueMetatable(L, idx, bind::kQuaternion)) {
                eng::Quaternion x;
                if (bind::ReadQuaternion(L, idx, x)) return LuaValue(x);
            } else if (bind::HasValueMetatable(L, idx, bind::kColor)) {
                eng::Color x;
                if (bind::ReadColor(L, idx, x)) return LuaValue(x);
            }
            v.v_ = LuaRef::FromStack(L, idx);
            break;
        }
        case LUA_TUSERDATA:
            if (bind::Box* b = bind::ToBox(L, idx)) {
                if (b->cls->toObject) {
                    // A destroyed object stores nothing, so the script's value arrives as nil. The
                    // handle is kept beside the pointer for later checks.
                    if (eng::Object* o = eng::ObjectTable::Resolve(b->handle)) v.v_ = ObjectArg{o, b->handle};
                } else if (b->ptr && (b->handle.generation == 0 || eng::ObjectTable::Resolve(b->handle))) {
                    v.v_ = BoxedArg{b->ptr, b->cls->key, b->keep, b->handle};
                }
                break;
            }
            // Userdata that is not one of the kit's boxes crosses as an opaque reference.
            v.v_ = LuaRef::FromStack(L, idx);
            break;
        default:
            v.v_ = LuaRef::FromStack(L, idx);
            break;
    }
    return v;
}

void LuaValue::Push(lua_State* L) const {
    struct Pusher {
        lua_State* L;
        void operator()(std::monostate) const { lua_pushnil(L); }
        void operator()(bool b) const { lua_pushboolean(L, b); }
        void operator()(double d) const { lua_pushnumber(L, d); }
        void operator()(const std::string& s) const { lua_pushlstring(L, s.data(), s.size()); }
        void operator()(const eng::Vector2& x) const { bind::PushVector2(L, x); }
        void operator()(const eng::Vector3& x) const { bind::PushVector3(L, x); }
        void operator()(const eng::Quaternion& x) const { bind::PushQuaternion(L, x); }
        void operator()(const eng::Color& x) const { bind::PushColor(L, x); }
        void operator()(const ObjectArg& o) const {
            // The handle is resolved again because the object may have been destroyed since the
            // value was made; the raw pointer is not followed to find out.
            bind::PushEngineObject(L, eng::ObjectTable::Resolve(o.handle) ? o.object : nullptr, nullptr);
        }
        void operator()(const BoxedArg& b) const {
            if (b.owner.generation != 0 && !eng::ObjectTable::Resolve(b.owner))
                lua_pushnil(L);
            else
                bind::PushPlainObject(L, b.pointer, bind::FindClass(b.type), {b.keep, b.owner});
        }
        void operator()(const LuaRef& r) const { r.Push(L); }
    };
    std::visit(Pusher{L}, v_);
}

bool LuaValue::IsNil() const {
    if (std::holds_alternative<std::monostate>(v_)) return true;
    if (auto* o = std::get_if<ObjectArg>(&v_)) return !eng::ObjectTable::Resolve(o->handle);
    if (auto* b = std::get_if<BoxedArg>(&v_))
        return b->pointer == nullptr || (b->owner.generation != 0 && !eng::ObjectTable::Resolve(b->owner));
    if (auto* r = std::get_if<LuaRef>(&v_)) return !r->IsValid();
    return false;
}

bool LuaValue::ToBool() const {
    // Goes through IsNil so that destroyed objects and dead references count as false. As in Lua,
    // 0 and the empty string are true.
    if (IsNil()) return false;
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return true;
}

double LuaValue::TextToNumber(double fallback) const {
    if (auto* s = std::get_if<std::string>(&v_)) {
        // Lua's own rule: numeric strings convert.
        char* end = nullptr;
        const double d = std::strtod(s->c_str(), &end);
        // The whole text must be consumed: "12" gives 12, while "12abc" stops at the a and gives
        // the fallback, as does text with no digits.
        if (end != s->c_str() && *end == '\0') return d;
    }
    return fallback;
}

std::int32_t LuaValue::ToInt() const {
    const double d = ToNumber(0);
    // The cast is undefined outside the int range, so the value is tested first. The lower bound
    // is one further out because -2147483648.5 still truncates to a valid int. Written as a
    // negation, the test also sends NaN to 0.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(d);
}

std::string LuaValue::ToString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (auto* d = std::get_if<double>(&v_)) {
        char buf[32];
        // Fourteen significant digits, so 3.0 reads "3" and 0.1 reads "0.1".
        std::snprintf(buf, sizeof buf, "%.14g", *d);
        return buf;
    }
    if (auto* b = std::get_if<bool>(&v_)) return *b ? "true" : "false";
    return {};
}

LuaFunction LuaValue::ToFunction() const {
    if (auto* r = std::get_if<LuaRef>(&v_)) return LuaFunction(*r);
    return {};
}

eng::Object* LuaValue::ToEngineObject() const {
    if (auto* o = std::get_if<ObjectArg>(&v_))
        return eng::ObjectTable::Resolve(o->handle) ? o->object : nullptr;
    return nullptr;
}

// Returns the object as the asked type, or null when its class is neither that type nor derived
// from it. The result is a raw pointer and shares no ownership, so it must not outlive what keeps
// the object alive.
void* LuaValue::ToBoxed(TypeKey type) const {
    auto* b = std::get_if<BoxedArg>(&v_);
    if (!b || !b->pointer) return nullptr;
    if (b->owner.generation != 0 && !eng::ObjectTable::Resolve(b->owner)) return nullptr;
    bind::ClassInfo* c = bind::FindClass(b->type);
    void* p = b->pointer;
    // Climbs from the boxed class towards its bases. Each step converts the pointer as well, since
    // a base part may sit at another address, and it does so before c moves on because the
    // conversion belongs to the derived class.
    while (c && c->key != type) {
        if (!c->toParent) return nullptr;
        p = c->toParent(p);
        c = c->parent;
    }
    return c ? p : nullptr;
}

}  // namespace script
