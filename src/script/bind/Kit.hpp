#pragma once
// The binding kit: a small template layer over the Lua C API. Include it only from binding files
// (wrap_*.cpp) and the script host itself; it pulls in lua.h and the templates.
//
//   bind::Class<Mover, eng::Behaviour>(L, "Mover")
//       .Method<&Mover::Stop>("Stop")
//       .Method<&Mover::MoveTo, &Mover::MoveToObject>("MoveTo")   // overloads: count, then types
//       .Field<&Mover::speed>("speed")
//       .ReadOnly<&Mover::IsMoving>("moving")
//       .Static<&Mover::Count>("Count")
//       .Enum("Mode", {{"Walk", 0}, {"Run", 1}});
//
// Every function registered here runs through Thunk: C++ exceptions become Lua errors after the
// catch block is left, argument errors name the class and the member, and in debug builds
// (VOR_SCRIPT_STACK_CHECK) the stack is checked to hold exactly the results on return.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <lua.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Object.hpp"
#include "engine/math/Math.hpp"
#include "src/script/LuaFunction.hpp"
#include "src/script/LuaValue.hpp"

namespace script::bind {

// ---------------------------------------------------------------- runtime (Kit.cpp)

/// A type's name as scripts see it ("integer", "Vector3", a bound class name), asked when the
/// reference is written, so classes registered later resolve too.
using TypeNameFn = std::string (*)();

/// One way to call a bound function.
struct SignatureDoc {
    std::vector<TypeNameFn> params;  // after the object, for instance methods
    TypeNameFn result = nullptr;     // null: returns nothing
    bool takesSelf = false;          // an instance method: obj:M(...)
    bool varargs = false;            // takes any further arguments
};

/// What the registrations say of one member, for the API reference.
struct MemberDoc {
    enum class Kind { Function, Property, Enum, Value };
    std::string name;
    Kind kind = Kind::Function;
    bool isStatic = false;  // properties: on the class table
    bool readable = true;
    bool writable = true;
    TypeNameFn type = nullptr;                                // properties
    std::vector<SignatureDoc> overloads;                      // functions; empty when unknown (hand-written)
    std::vector<std::pair<std::string, lua_Integer>> values;  // enumerations
};

struct ClassInfo {
    std::string name;
    TypeKey key = nullptr;
    ClassInfo* parent = nullptr;
    void* (*toParent)(void*) = nullptr;           // this class's pointer -> parent's pointer
    void* (*fromObject)(eng::Object*) = nullptr;  // scene objects only
    eng::Object* (*toObject)(void*) = nullptr;    // scene objects only
    void (*destroy)(void*) = nullptr;             // boxes that Lua owns
    const std::type_info* type = nullptr;
    int metatable = LUA_NOREF;  // registry references
    int table = LUA_NOREF;
    int getters = LUA_NOREF;
    int setters = LUA_NOREF;
    int staticGetters = LUA_NOREF;
    int staticSetters = LUA_NOREF;
    std::vector<MemberDoc> docs;  // in registration order
};

/// What the registrations say of the globals: functions and enumerations outside classes.
struct GlobalDocs {
    std::vector<MemberDoc> functions;
    std::vector<MemberDoc> enums;
};

/// Names a bound function for error messages; owned by the state.
struct MemberInfo {
    std::string fullName;  // "Class.Member"
};

/// The userdata payload of every bound object.
struct Box {
    std::uint32_t magic;
    bool owned;
    ClassInfo* cls;
    void* ptr;                 // pointer of cls's type
    eng::ObjectHandle handle;  // scene objects: liveness
};

/// Errors raised by the conversions; turned into Lua errors by Thunk.
class BindError : public std::runtime_error {
  public:
    // Selects the wording in PushError: Argument uses the index, Count speaks of the number of
    // arguments, and Message passes the text on with only a position in front.
    enum class Kind { Argument, Count, Message };
    BindError(Kind kind, int index, std::string detail)
        : std::runtime_error(detail), kind_(kind), index_(index) {}
    Kind GetKind() const { return kind_; }
    // Lua stack index of the bad argument, counting the object of a method as 1. It has no meaning
    // for the other kinds.
    int Index() const { return index_; }

  private:
    Kind kind_;
    int index_;
};

[[noreturn]] void ThrowArgType(lua_State* L, int idx, const char* expected);
/// The number at idx lies outside [lowest, highest] of the integer type asked for.
[[noreturn]] void ThrowArgRange(lua_State* L, int idx, double lowest, double highest);
[[noreturn]] void ThrowArgCount(lua_State* L, int expected, bool orMore);
[[noreturn]] void ThrowNoOverload(lua_State* L);
[[noreturn]] void ThrowMessage(std::string message);

/// Pushes the error message for e (naming the running bound member) and returns -1.
int PushError(lua_State* L, const std::exception& e);
/// Debug-build check (VOR_SCRIPT_STACK_CHECK) that a binding left exactly n results above its arguments.
void CheckStack(lua_State* L, int base, int results);
/// Lua's type name of the value, or the bound class name for objects.
const char* TypeNameAt(lua_State* L, int idx);

// Null when the type is not registered or no state is attached.
ClassInfo* FindClass(TypeKey key);
ClassInfo* FindClassByName(std::string_view name);
/// The object's pointer as type `key`, or null when the value is no object of that class.
/// Throws for destroyed scene objects.
void* CheckObject(lua_State* L, int idx, TypeKey key, const char* expected);
// Tests the class only, so a destroyed object still counts.
bool IsObject(lua_State* L, int idx, TypeKey key);
Box* ToBox(lua_State* L, int idx);
void PushEngineObject(lua_State* L, eng::Object* object, ClassInfo* staticClass);
void PushPlainObject(lua_State* L, void* ptr, ClassInfo* cls, bool owned);
const std::type_info* DynamicType(const void* dummy);

void PushVector2(lua_State* L, eng::Vector2 v);
void PushVector3(lua_State* L, eng::Vector3 v);
void PushQuaternion(lua_State* L, eng::Quaternion q);
void PushColor(lua_State* L, eng::Color c);
bool ReadVector2(lua_State* L, int idx, eng::Vector2& out);
bool ReadVector3(lua_State* L, int idx, eng::Vector3& out);
bool ReadQuaternion(lua_State* L, int idx, eng::Quaternion& out);
bool ReadColor(lua_State* L, int idx, eng::Color& out);
/// True when the table at idx carries the value type's shared metatable.
bool HasValueMetatable(lua_State* L, int idx, int which);
// The numbers index the stored metatables and the name lists in Kit.cpp, so a change of order has
// to be made in all of them.
enum ValueKind { kVector2 = 0, kVector3 = 1, kQuaternion = 2, kColor = 3 };

// ---------------------------------------------------------------- special parameter types

/// The remaining arguments of a call (last parameter only).
struct VarArgs {
    lua_State* L = nullptr;
    int first = 1;
    int count = 0;
    // Counts from 0: with first at 3, args[0] is stack slot 3. The index is not compared with
    // count.
    LuaValue operator[](int i) const { return LuaValue::FromStack(L, first + i); }
    int size() const { return count; }
};

/// Return type of functions that pushed their results themselves.
struct Pushed {
    // Must equal the number of values left above the arguments, as it is returned to Lua
    // unchanged.
    int count = 0;
};

/// A Lua table argument, kept as a reference.
struct LuaTable {
    // Being a reference and not a stack index, it can outlast the call that received the table.
    LuaRef ref;
};

// ---------------------------------------------------------------- conversions

template <class T, class = void>
struct Stack;

template <class T>
struct IsRefType : std::false_type {};
template <class T>
struct IsRefType<eng::Ref<T>> : std::true_type {};

/// Bound classes by reference: the object must be there.
template <class T, class>
struct Stack {
    // A type without a specialization of its own ends up here, so an unsupported enum-like or
    // scalar type fails to compile with this text.
    static_assert(std::is_class_v<T>, "this type has no Lua conversion");
    // Refers to the object itself, not to a copy, so changes made by the bound function are seen
    // by everyone else. Nil and foreign types are errors.
    static T& Get(lua_State* L, int i) {
        void* p = CheckObject(L, i, KeyOf<T>(), nullptr);
        if (!p) ThrowArgType(L, i, ClassName());
        return *static_cast<T*>(p);
    }
    static bool Is(lua_State* L, int i) { return IsObject(L, i, KeyOf<T>()); }
    // Looked up at the time of the error; an unregistered type is called "object".
    static const char* ClassName() {
        ClassInfo* c = FindClass(KeyOf<T>());
        return c ? c->name.c_str() : "object";
    }
    // Pushes an unowned box, or nil for null. For a plain object, C++ must keep it alive for as
    // long as scripts may use the box, since nothing tracks its end.
    static void PushPointer(lua_State* L, T* p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        ClassInfo* cls = FindClass(KeyOf<T>());
        if constexpr (std::is_base_of_v<eng::Object, T>) {
            PushEngineObject(L, static_cast<eng::Object*>(p), cls);
        } else {
            // Only polymorphic types can be asked for their real type. If that exact type is
            // unregistered, the object is shown as T.
            if constexpr (std::is_polymorphic_v<T>) {
                // The most derived bound class, when the object's own type is registered.
                if (ClassInfo* dyn = FindClassForType(typeid(*p)); dyn && dyn != cls) {
                    // Gives the address of the complete object, because a box must hold a pointer
                    // of its own class and T may be a base at an offset.
                    PushPlainObject(L, dynamic_cast<void*>(p), dyn, false);
                    return;
                }
            }
            if (!cls) ThrowMessage(std::string("class not registered: ") + typeid(T).name());
            PushPlainObject(L, p, cls, false);
        }
    }
    static void Push(lua_State* L, T& v) { PushPointer(L, &v); }
    // Lua has no const, so the box gives the same access as one made from a mutable object.
    static void Push(lua_State* L, const T& v) { PushPointer(L, const_cast<T*>(&v)); }
    // A temporary would be gone after the call, so it is moved to the heap and the box owns the
    // copy.
    static void Push(lua_State* L, T&& v) {
        static_assert(!std::is_base_of_v<eng::Object, T>, "scene objects cross by pointer");
        ClassInfo* cls = FindClass(KeyOf<T>());
        // Checked before the object is allocated, so the throw leaves nothing behind.
        if (!cls) ThrowMessage(std::string("class not registered: ") + typeid(T).name());
        PushPlainObject(L, new T(std::move(v)), cls, true);
    }
    static ClassInfo* FindClassForType(const std::type_info& type);
};

ClassInfo* FindClassByType(const std::type_info& type);
template <class T, class E>
ClassInfo* Stack<T, E>::FindClassForType(const std::type_info& type) {
    return FindClassByType(type);
}

/// Bound classes by pointer: nil is null.
template <class T>
struct Stack<T*> {
    static T* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        return &Stack<std::remove_cv_t<T>>::Get(L, i);
    }
    static bool Is(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || Stack<std::remove_cv_t<T>>::Is(L, i);
    }
    static void Push(lua_State* L, T* p) {
        Stack<std::remove_cv_t<T>>::PushPointer(L, const_cast<std::remove_cv_t<T>*>(p));
    }
};

template <class T>
struct Stack<eng::Ref<T>> {
    // Goes through the pointer conversion, so nil makes a Ref from null.
    static eng::Ref<T> Get(lua_State* L, int i) { return eng::Ref<T>(Stack<T*>::Get(L, i)); }
    static bool Is(lua_State* L, int i) { return Stack<T*>::Is(L, i); }
    static void Push(lua_State* L, const eng::Ref<T>& r) { Stack<T*>::Push(L, r.Get()); }
};

template <>
struct Stack<bool> {
    static bool Get(lua_State* L, int i) {
        // Strict on purpose of clear errors: Lua's truth rules are not applied, so nil, 0 and
        // "true" are rejected.
        if (!lua_isboolean(L, i)) ThrowArgType(L, i, "boolean");
        return lua_toboolean(L, i) != 0;
    }
    static bool Is(lua_State* L, int i) { return lua_isboolean(L, i); }
    static void Push(lua_State* L, bool b) { lua_pushboolean(L, b); }
};

std::int64_t ToInt64(lua_State* L, int i, bool allowText);
std::uint64_t ToUInt64(lua_State* L, int i, bool allowText);
void PushInt64(lua_State* L, std::int64_t v);
void PushUInt64(lua_State* L, std::uint64_t v);

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T Get(lua_State* L, int i) {
        if constexpr (sizeof(T) == 8) {
            if constexpr (std::is_signed_v<T>)
                return static_cast<T>(ToInt64(L, i, true));
            else
                return static_cast<T>(ToUInt64(L, i, true));
        } else {
            if (lua_type(L, i) != LUA_TNUMBER) ThrowArgType(L, i, "number");
            // Fractions are cut toward zero, as scripts expect; a value outside the type is an error.
            const double d = lua_tonumber(L, i);
            constexpr double lo = double(std::numeric_limits<T>::min()) - 1;
            constexpr double hi = double(std::numeric_limits<T>::max()) + 1;
            if (!(d > lo && d < hi)) ThrowArgRange(L, i, lo + 1, hi - 1);
            return static_cast<T>(d);
        }
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static void Push(lua_State* L, T v) {
        if constexpr (sizeof(T) == 8) {
            if constexpr (std::is_signed_v<T>)
                PushInt64(L, v);
            else
                PushUInt64(L, v);
        } else {
            lua_pushnumber(L, static_cast<lua_Number>(v));
        }
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T Get(lua_State* L, int i) {
        // lua_tonumber gives 0 for non-numbers; only then is the type worth asking.
        const lua_Number v = lua_tonumber(L, i);
        if (v == 0 && lua_type(L, i) != LUA_TNUMBER) ThrowArgType(L, i, "number");
        return static_cast<T>(v);
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

/// Enumerations cross as plain integers.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T Get(lua_State* L, int i) { return static_cast<T>(Stack<std::underlying_type_t<T>>::Get(L, i)); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
};

// The view points into Lua's own string and is good only while that string is reachable, which
// holds for an argument during the call. Keep a std::string for longer use.
template <>
struct Stack<std::string_view> {
    static std::string_view Get(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) ThrowArgType(L, i, "string");
        size_t n = 0;
        // A number is converted to a string in its stack slot, so the slot holds text afterwards.
        const char* s = lua_tolstring(L, i, &n);
        return {s, n};
    }
    // Stricter than Get: a number does not pick a string overload, though a function without
    // overloads accepts it.
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
};

template <>
struct Stack<std::string> {
    static std::string Get(lua_State* L, int i) { return std::string(Stack<std::string_view>::Get(L, i)); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
};

template <>
struct Stack<const char*> {
    // Lua ends its strings with a zero byte, so the pointer works as a C string; text with zero
    // bytes inside appears cut off there.
    static const char* Get(lua_State* L, int i) { return Stack<std::string_view>::Get(L, i).data(); }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static void Push(lua_State* L, const char* s) {
        if (s)
            lua_pushstring(L, s);
        else
            lua_pushnil(L);
    }
};

/// Byte arrays are Lua strings (the script byte buffer).
template <>
struct Stack<std::vector<std::uint8_t>> {
    static std::vector<std::uint8_t> Get(lua_State* L, int i) {
        auto s = Stack<std::string_view>::Get(L, i);
        return {reinterpret_cast<const std::uint8_t*>(s.data()),
                reinterpret_cast<const std::uint8_t*>(s.data()) + s.size()};
    }
    static bool Is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static void Push(lua_State* L, const std::vector<std::uint8_t>& b) {
        lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
    }
};

template <>
struct Stack<std::span<const std::uint8_t>> {
    // Push is the sole conversion here, so a span can be returned to Lua but not taken as a
    // parameter.
    static void Push(lua_State* L, std::span<const std::uint8_t> b) {
        lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
    }
};

#define VOR_VALUE_STACK(Type, Kind, Name, PushFn, ReadFn)                             \
    template <>                                                                       \
    struct Stack<Type> {                                                              \
        static Type Get(lua_State* L, int i) {                                        \
            Type v{};                                                                 \
            if (!ReadFn(L, i, v)) ThrowArgType(L, i, Name);                           \
            return v;                                                                 \
        }                                                                             \
        static bool Is(lua_State* L, int i) { return HasValueMetatable(L, i, Kind); } \
        static void Push(lua_State* L, const Type& v) { PushFn(L, v); }               \
    };
VOR_VALUE_STACK(eng::Vector2, kVector2, "Vector2", PushVector2, ReadVector2)
VOR_VALUE_STACK(eng::Vector3, kVector3, "Vector3", PushVector3, ReadVector3)
VOR_VALUE_STACK(eng::Quaternion, kQuaternion, "Quaternion", PushQuaternion, ReadQuaternion)
VOR_VALUE_STACK(eng::Color, kColor, "Color", PushColor, ReadColor)
#undef VOR_VALUE_STACK

template <>
struct Stack<LuaValue> {
    static LuaValue Get(lua_State* L, int i) { return LuaValue::FromStack(L, i); }
    // Matches whatever is passed, so an overload taking this type belongs after the more specific
    // ones, as the first match wins.
    static bool Is(lua_State*, int) { return true; }
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
};

template <>
struct Stack<LuaRef> {
    static LuaRef Get(lua_State* L, int i) { return LuaRef::FromStack(L, i); }
    // Accepts any value as well, with the same effect on the order of overloads.
    static bool Is(lua_State*, int) { return true; }
    static void Push(lua_State* L, const LuaRef& r) { r.Push(L); }
};

template <>
struct Stack<LuaTable> {
    static LuaTable Get(lua_State* L, int i) {
        if (!lua_istable(L, i)) ThrowArgType(L, i, "table");
        return {LuaRef::FromStack(L, i)};
    }
    static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
    static void Push(lua_State* L, const LuaTable& t) { t.ref.Push(L); }
};

/// Script functions: a function or nil (no function).
template <>
struct Stack<LuaFunction> {
    static LuaFunction Get(lua_State* L, int i) {
        // Nil is let through and stands for no function, so a script can clear a callback by
        // passing nil.
        if (!lua_isnoneornil(L, i) && !lua_isfunction(L, i)) ThrowArgType(L, i, "function");
        return LuaFunction::FromStack(L, i);
    }
    static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_isfunction(L, i); }
    static void Push(lua_State* L, const LuaFunction& f) { f.Ref().Push(L); }
};

/// Notifications (callback types) made from script functions.
template <class... A>
struct LuaNotification {
    // A named type rather than a lambda, so that pushing the std::function back can find the
    // script function inside it.
    LuaFunction function;
    // Whatever the script function returns is dropped.
    void operator()(A... args) const { function.Call({LuaValue(args)...}); }
};

template <class R, class... A>
struct LuaCallback {
    LuaFunction function;
    R operator()(A... args) const {
        // The result is converted by the wanted type: bool, number or string have their own
        // branch, and any other R must be convertible from LuaValue.
        LuaValue v = function.Call({LuaValue(args)...});
        if constexpr (std::is_same_v<R, bool>)
            return v.ToBool();
        else if constexpr (std::is_arithmetic_v<R>)
            return static_cast<R>(v.ToNumber());
        else if constexpr (std::is_same_v<R, std::string>)
            return v.ToString();
        else
            return v;
    }
};

int PushStdFunction(lua_State* L, std::function<int(lua_State*)> body);

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    using Fn = std::function<R(A...)>;
    static Fn Get(lua_State* L, int i) {
        LuaFunction f = Stack<LuaFunction>::Get(L, i);
        if (!f) return {};
        if constexpr (std::is_void_v<R>)
            return LuaNotification<A...>{std::move(f)};
        else
            return LuaCallback<R, A...>{std::move(f)};
    }
    static bool Is(lua_State* L, int i) { return Stack<LuaFunction>::Is(L, i); }
    static void Push(lua_State* L, const Fn& fn) {
        if (!fn) {
            lua_pushnil(L);
            return;
        }
        if constexpr (std::is_void_v<R>) {
            if (auto* n = fn.template target<LuaNotification<A...>>())
                return Stack<LuaFunction>::Push(L, n->function);
        } else {
            if (auto* c = fn.template target<LuaCallback<R, A...>>())
                return Stack<LuaFunction>::Push(L, c->function);
        }
        // A C++ callback seen from Lua: callable, with the arguments converted.
        PushStdFunction(
            L, [fn](lua_State* S) -> int { return CallWithStack(S, fn, std::index_sequence_for<A...>{}); });
    }
    template <size_t... I>
    static int CallWithStack(lua_State* L, const Fn& fn, std::index_sequence<I...>) {
        std::tuple<std::decay_t<A>...> args{Stack<std::decay_t<A>>::Get(L, int(I) + 1)...};
        if constexpr (std::is_void_v<R>) {
            fn(std::get<I>(args)...);
            return 0;
        } else {
            Stack<std::decay_t<R>>::Push(L, fn(std::get<I>(args)...));
            return 1;
        }
    }
};

/// Lists cross as arrays from 1.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static std::vector<T> Get(lua_State* L, int i) {
        if (!lua_istable(L, i)) ThrowArgType(L, i, "table");
        std::vector<T> out;
        const int n = static_cast<int>(lua_objlen(L, i));
        out.reserve(n);
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, k);
            out.push_back(Stack<T>::Get(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int i) { return lua_istable(L, i); }
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            Stack<T>::Push(L, v[k]);
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
    // A list returned by value goes away after the call: its elements move into Lua's own objects
    // rather than being referred to.
    static void Push(lua_State* L, std::vector<T>&& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            Stack<T>::Push(L, std::move(v[k]));
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
};

template <class T>
struct Stack<std::optional<T>> {
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Stack<T>::Get(L, i);
    }
    static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::Is(L, i); }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    // A returned value class is moved into Lua; pushed as a reference it would outlive the call.
    static void Push(lua_State* L, std::optional<T>&& v) {
        if (v)
            Stack<T>::Push(L, std::move(*v));
        else
            lua_pushnil(L);
    }
};

// ---------------------------------------------------------------- names of types, for the reference

/// The registered name of a class, or "any" when it has none.
std::string ClassNameOfKey(TypeKey key);

namespace detail {
template <class T>
struct IsVectorT : std::false_type {};
template <class T, class A>
struct IsVectorT<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptionalT : std::false_type {};
template <class T>
struct IsOptionalT<std::optional<T>> : std::true_type {};
template <class T>
struct IsFunctionT : std::false_type {};
template <class R, class... A>
struct IsFunctionT<std::function<R(A...)>> : std::true_type {};
template <class T>
struct RefTarget {};
template <class T>
struct RefTarget<eng::Ref<T>> {
    using type = T;
};
}  // namespace detail

template <class T>
std::string TypeName() {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<D>) {
        return "nil";
    } else if constexpr (std::is_same_v<D, bool>) {
        return "boolean";
    } else if constexpr (std::is_enum_v<D> || std::is_integral_v<D>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<D>) {
        return "number";
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view> ||
                         std::is_same_v<D, const char*> || std::is_same_v<D, char*> ||
                         std::is_same_v<D, std::vector<std::uint8_t>> ||
                         std::is_same_v<D, std::span<const std::uint8_t>>) {
        return "string";
    } else if constexpr (std::is_same_v<D, eng::Vector2>) {
        return "Vector2";
    } else if constexpr (std::is_same_v<D, eng::Vector3>) {
        return "Vector3";
    } else if constexpr (std::is_same_v<D, eng::Quaternion>) {
        return "Quaternion";
    } else if constexpr (std::is_same_v<D, eng::Color>) {
        return "Color";
    } else if constexpr (std::is_same_v<D, LuaValue> || std::is_same_v<D, LuaRef> ||
                         std::is_same_v<D, Pushed> || std::is_same_v<D, VarArgs>) {
        return "any";
    } else if constexpr (std::is_same_v<D, LuaTable>) {
        return "table";
    } else if constexpr (std::is_same_v<D, LuaFunction> || detail::IsFunctionT<D>::value) {
        return "function";
    } else if constexpr (detail::IsVectorT<D>::value) {
        // "(GameObject|nil)[]": without the brackets an editor reads "GameObject or nil[]".
        const std::string element = TypeName<typename D::value_type>();
        return (element.find('|') == std::string::npos ? element : "(" + element + ")") + "[]";
    } else if constexpr (detail::IsOptionalT<D>::value) {
        return TypeName<typename D::value_type>() + "|nil";
    } else if constexpr (IsRefType<D>::value) {
        return TypeName<typename detail::RefTarget<D>::type>() + "|nil";
    } else if constexpr (std::is_pointer_v<D>) {
        return TypeName<std::remove_cv_t<std::remove_pointer_t<D>>>() + "|nil";
    } else if constexpr (std::is_class_v<D>) {
        return ClassNameOfKey(KeyOf<D>());
    } else {
        return "any";
    }
}

// ---------------------------------------------------------------- calling C++ from Lua

namespace detail {

// Breaks a function type into its result and a tuple of parameters, on which the rest of the call
// code works.
template <class F>
struct Sig;
template <class R, class... A>
struct Sig<R (*)(A...)> {
    using Ret = R;
    using Params = std::tuple<A...>;
};
// noexcept is part of a function's type, so these forms need an entry of their own and take over
// the plain one.
template <class R, class... A>
struct Sig<R (*)(A...) noexcept> : Sig<R (*)(A...)> {};
// The object becomes the first parameter, so obj:Method(x) finds the object in slot 1 and x in
// slot 2, just like a free function taking the object.
template <class R, class C, class... A>
struct Sig<R (C::*)(A...)> {
    using Ret = R;
    using Params = std::tuple<C&, A...>;
};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const> {
    using Ret = R;
    using Params = std::tuple<const C&, A...>;
};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) noexcept> : Sig<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const noexcept> : Sig<R (C::*)(A...) const> {};

template <class P>
using Plain = std::remove_cvref_t<P>;

// Parameters of type lua_State* and VarArgs are supplied by the kit and do not count as script
// arguments.
template <class P>
constexpr bool kUsesSlot = !std::is_same_v<Plain<P>, lua_State*> && !std::is_same_v<Plain<P>, VarArgs>;

// Works out the stack index of each parameter. For (lua_State*, int, VarArgs) the result is {0, 1,
// 2}: the state has no slot, the int is at 1 and the rest starts at 2.
template <class... P>
constexpr std::array<int, sizeof...(P)> StackSlots() {
    std::array<int, sizeof...(P)> slots{};
    int next = 1;
    int k = 0;
    ((slots[k++] = kUsesSlot<P> ? next++ : (std::is_same_v<Plain<P>, VarArgs> ? next : 0)), ...);
    return slots;
}

// The number of arguments a script has to pass; for the same example it is 1.
template <class... P>
constexpr int CountSlots() {
    return (0 + ... + (kUsesSlot<P> ? 1 : 0));
}

template <class... P>
constexpr bool HasVarArgs() {
    return (false || ... || std::is_same_v<Plain<P>, VarArgs>);
}

// decltype(auto) keeps the reference for bound classes, so the object is not copied, while
// converted values come back by value.
template <class P>
decltype(auto) GetArg(lua_State* L, int slot) {
    using D = Plain<P>;
    if constexpr (std::is_same_v<D, lua_State*>) {
        return L;
    } else if constexpr (std::is_same_v<D, VarArgs>) {
        const int top = lua_gettop(L);
        // With 5 values on the stack and slot 3 there are 3 extra arguments; with only 2 values
        // there are none.
        return VarArgs{L, slot, top >= slot ? top - slot + 1 : 0};
    } else {
        return Stack<D>::Get(L, slot);
    }
}

template <class P>
bool IsArg(lua_State* L, int slot) {
    using D = Plain<P>;
    if constexpr (!kUsesSlot<P>)
        return true;
    else
        return Stack<D>::Is(L, slot);
}

// Returns how many values were pushed. Pushed means that the function has done so itself.
template <class R>
int PushResult(lua_State* L, R&& r) {
    using D = Plain<R>;
    if constexpr (std::is_same_v<D, Pushed>) {
        return r.count;
    } else {
        // A returned class reference stays an lvalue, and for a bound class that gives an unowned
        // box to the original. A value is forwarded as a temporary and moved into a box that Lua
        // owns.
        if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<D>)
            Stack<D>::Push(L, r);
        else
            Stack<D>::Push(L, std::forward<R>(r));
        return 1;
    }
}

template <auto F, class R, class Tuple, size_t... I>
int CallWith([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    using Params = Tuple;
    [[maybe_unused]] constexpr auto slots = []<class... P>(std::tuple<P...>*) {
        return StackSlots<P...>();
    }(static_cast<Params*>(nullptr));
    // Braced initialisation converts the arguments left to right.
    std::tuple<decltype(GetArg<std::tuple_element_t<I, Params>>(L, 0))...> args{
        GetArg<std::tuple_element_t<I, Params>>(L, slots[I])...};
    if constexpr (std::is_void_v<R>) {
        std::invoke(F, std::forward<std::tuple_element_t<I, decltype(args)>>(std::get<I>(args))...);
        return 0;
    } else {
        return PushResult<R>(
            L, std::invoke(F, std::forward<std::tuple_element_t<I, decltype(args)>>(std::get<I>(args))...));
    }
}

template <class Tuple>
struct Arity;
template <class... P>
struct Arity<std::tuple<P...>> {
    // With VarArgs this is the least number of arguments, otherwise the exact one.
    static constexpr int slots = CountSlots<P...>();
    static constexpr bool varargs = HasVarArgs<P...>();
    template <size_t... I>
    static bool Matches(lua_State* L, int n, std::index_sequence<I...>) {
        // The count is compared first, which also keeps the type tests from looking at slots that
        // were not passed.
        if (varargs ? n < slots : n != slots) return false;
        [[maybe_unused]] constexpr auto s = StackSlots<P...>();
        (void)L;
        return (true && ... && IsArg<P>(L, s[I]));
    }
};

// The path for a function without overloads: a wrong count and a wrong argument each get their own
// error.
template <auto F>
int Invoke(lua_State* L) {
    using S = Sig<decltype(F)>;
    using Params = typename S::Params;
    using A = Arity<Params>;
    const int n = lua_gettop(L);
    // Too many arguments are refused too. A method called with a dot instead of a colon lacks its
    // object and shows up here as one argument too few.
    if (A::varargs ? n < A::slots : n != A::slots) ThrowArgCount(L, A::slots, A::varargs);
    return CallWith<F, typename S::Ret, Params>(L, std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <auto F>
bool Matches(lua_State* L, int n) {
    using Params = typename Sig<decltype(F)>::Params;
    return Arity<Params>::Matches(L, n, std::make_index_sequence<std::tuple_size_v<Params>>{});
}

template <auto... Fs>
int InvokeOverloads(lua_State* L) {
    if constexpr (sizeof...(Fs) == 1) {
        return Invoke<Fs...>(L);
    } else {
        const int n = lua_gettop(L);
        int result = -1;
        bool done = false;
        ((!done && Matches<Fs>(L, n)
              ? (result = CallWith<Fs, typename Sig<decltype(Fs)>::Ret, typename Sig<decltype(Fs)>::Params>(
                     L, std::make_index_sequence<std::tuple_size_v<typename Sig<decltype(Fs)>::Params>>{}),
                 done = true)
              : false),
         ...);
        if (!done) ThrowNoOverload(L);
        return result;
    }
}

// Property getters and setters: data members, member functions, free functions taking the object.
template <class M>
struct MemberOf;
template <class V, class C>
struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};

// One getter body for three kinds of G: a data member, a pointer to static data, or a function
// called like any method.
template <auto G>
int Get(lua_State* L) {
    using GT = decltype(G);
    if constexpr (std::is_member_object_pointer_v<GT>) {
        using C = typename MemberOf<GT>::Class;
        using V = typename MemberOf<GT>::Value;
        C& self = Stack<C>::Get(L, 1);
        // A member of a bound class is pushed as a box into its owner, so writes reach it. Value
        // types such as Vector3 are copied, so changing the copy's x leaves the member as it was.
        Stack<V>::Push(L, self.*G);
        return 1;
    } else if constexpr (std::is_pointer_v<GT> && !std::is_function_v<std::remove_pointer_t<GT>>) {
        using V = std::remove_pointer_t<GT>;  // static data
        // Reads the variable anew at each access, so scripts see its current value.
        Stack<std::remove_cv_t<V>>::Push(L, *G);
        return 1;
    } else {
        return Invoke<G>(L);
    }
}

template <auto S>
int Set(lua_State* L) {
    using ST = decltype(S);
    if constexpr (std::is_member_object_pointer_v<ST>) {
        using C = typename MemberOf<ST>::Class;
        using V = typename MemberOf<ST>::Value;
        C& self = Stack<C>::Get(L, 1);
        // Slot 1 is the object and slot 2 the new value. A failed conversion throws before the
        // assignment, so the member keeps its old value.
        self.*S = Stack<V>::Get(L, 2);
        return 0;
    } else if constexpr (std::is_pointer_v<ST> && !std::is_function_v<std::remove_pointer_t<ST>>) {
        using V = std::remove_pointer_t<ST>;
        *S = Stack<V>::Get(L, 1);
        // Static data has no object in front, so the value was read from slot 1.
        return 0;
    } else {
        return Invoke<S>(L);
    }
}

template <class T, class... A>
int Construct(lua_State* L) {
    constexpr int n = sizeof...(A);
    if (lua_gettop(L) != n) ThrowArgCount(L, n, false);
    return [&]<size_t... I>(std::index_sequence<I...>) {
        std::tuple<std::decay_t<A>...> args{Stack<std::decay_t<A>>::Get(L, int(I) + 1)...};
        ClassInfo* cls = FindClass(KeyOf<T>());
        PushPlainObject(L, new T(std::move(std::get<I>(args))...), cls, true);
        return 1;
    }
    (std::index_sequence_for<A...>{});
}

template <class A>
struct Tag {};

// What the reference says of a function: its parameters (the object taken apart for instance
// methods of T) and its result.
template <class T, auto F>
SignatureDoc SignatureOf() {
    using S = Sig<decltype(F)>;
    SignatureDoc doc;
    if constexpr (!std::is_void_v<typename S::Ret>) doc.result = &TypeName<typename S::Ret>;
    [&]<class... P>(std::tuple<P...>*) {
        bool first = true;
        [[maybe_unused]] auto add = [&]<class A>(Tag<A>) {
            using D = Plain<A>;
            const bool wasFirst = first;
            first = false;
            if constexpr (std::is_same_v<D, lua_State*>) {
                return;
            } else if constexpr (std::is_same_v<D, VarArgs>) {
                doc.varargs = true;
            } else {
                if constexpr (std::is_class_v<D> && !std::is_void_v<T>) {
                    if constexpr (std::is_base_of_v<D, T>) {
                        if (wasFirst && std::is_reference_v<A>) {
                            doc.takesSelf = true;
                            return;
                        }
                    }
                }
                doc.params.push_back(&TypeName<A>);
            }
        };
        (add(Tag<P>{}), ...);
    }(static_cast<typename S::Params*>(nullptr));
    return doc;
}

// The value type of a getter: the data member, the static, or the function's result.
template <auto G>
TypeNameFn GetterType() {
    using GT = decltype(G);
    if constexpr (std::is_member_object_pointer_v<GT>) {
        return &TypeName<typename MemberOf<GT>::Value>;
    } else if constexpr (std::is_pointer_v<GT> && !std::is_function_v<std::remove_pointer_t<GT>>) {
        return &TypeName<std::remove_cv_t<std::remove_pointer_t<GT>>>;
    } else {
        using R = typename Sig<GT>::Ret;
        if constexpr (std::is_same_v<Plain<R>, Pushed>)
            return nullptr;
        else
            return &TypeName<R>;
    }
}

// The value type of a setter: the data member, the static, or the last argument it takes.
template <auto S>
TypeNameFn SetterType() {
    using ST = decltype(S);
    if constexpr (std::is_member_object_pointer_v<ST>) {
        return &TypeName<typename MemberOf<ST>::Value>;
    } else if constexpr (std::is_pointer_v<ST> && !std::is_function_v<std::remove_pointer_t<ST>>) {
        return &TypeName<std::remove_cv_t<std::remove_pointer_t<ST>>>;
    } else {
        TypeNameFn last = nullptr;
        [&]<class... P>(std::tuple<P...>*) {
            [[maybe_unused]] auto pick = [&]<class A>(Tag<A>) {
                if constexpr (kUsesSlot<A>) last = &TypeName<A>;
            };
            (pick(Tag<P>{}), ...);
        }(static_cast<typename Sig<ST>::Params*>(nullptr));
        return last;
    }
}

}  // namespace detail

/// Every bound lua_CFunction runs inside this wrapper.
template <int (*Body)(lua_State*)>
int Thunk(lua_State* L) {
#ifdef VOR_SCRIPT_STACK_CHECK
    const int base = lua_gettop(L);
#else
    const int base = 0;
#endif
    // Declared outside the try block because the decision to raise is made after it.
    int n;
    try {
        n = Body(L);
    } catch (const std::exception& e) {
        // PushError has copied the text into Lua by the time the exception object is gone.
        // Exceptions not derived from std::exception are not handled here and pass on.
        n = PushError(L, e);
    }
    // Raised here, after the catch block: unwinding from inside it would skip its clean-up.
    if (n < 0) return lua_error(L);
#ifdef VOR_SCRIPT_STACK_CHECK
    // Only the normal return is checked; on an error Lua discards this frame's stack anyway.
    CheckStack(L, base, n);
#else
    (void)base;
#endif
    return n;
}

/// RAII check for hand-written bindings: the stack is back to its entry height (plus results).
class StackGuard {
  public:
    // Takes the height at construction, so it has to be created before the code it watches pushes
    // anything.
    explicit StackGuard(lua_State* L) : L_(L), base_(lua_gettop(L)) {}
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;
    // Meant for the return statement: it checks the height and hands the same count on, as in
    // "return guard.Return(1)".
    int Return(int results) {
#ifdef VOR_SCRIPT_STACK_CHECK
        CheckStack(L_, base_, results);
#endif
        checked_ = true;
        return results;
    }
    ~StackGuard() {
#ifdef VOR_SCRIPT_STACK_CHECK
        // Without a call to Return the scope must end with no extra values. While an exception is
        // in flight the height is allowed to differ.
        if (!checked_ && std::uncaught_exceptions() == 0) CheckStack(L_, base_, 0);
#endif
    }

  private:
    [[maybe_unused]] lua_State* L_;  // read only by the debug-build check
    [[maybe_unused]] int base_;
    bool checked_ = false;
};

/// Restores the stack height when leaving a scope (C++ calling into Lua, errors or not).
class StackRestore {
  public:
    explicit StackRestore(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;
    // Drops everything pushed since construction, results included, so read them into C++ values
    // before the scope ends. It must not be used where a value should stay on the stack.
    ~StackRestore() { lua_settop(L_, top_); }
    int Top() const { return top_; }

  private:
    lua_State* L_;
    int top_;
};

// ---------------------------------------------------------------- registration

/// The untyped part of class registration (Kit.cpp).
class ClassBuilder {
  public:
    ClassBuilder(lua_State* L, const char* name, TypeKey key, TypeKey parentKey, const std::type_info& type);
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;
    void AddFunction(const char* name, lua_CFunction f);
    void AddGetter(const char* name, lua_CFunction f, bool isStatic);
    void AddSetter(const char* name, lua_CFunction f, bool isStatic);
    void AddReadOnlySetter(const char* name, bool isStatic);
    void AddWriteOnlyGetter(const char* name, bool isStatic);
    void AddEnum(const char* name, std::initializer_list<std::pair<const char*, lua_Integer>> values);
    void AddValue(const char* name);  // the value on top of the stack, popped
    /// The reference entry of a member (made on first use).
    MemberDoc& Doc(const char* name, MemberDoc::Kind kind);
    ClassInfo* Info() const { return info_; }
    lua_State* State() const { return L_; }

  protected:
    lua_State* L_;
    // Points into the attached state's data, which owns it; the builder itself holds no Lua
    // resources.
    ClassInfo* info_;
};

template <class T, class Base = void>
class Class : public ClassBuilder {
  public:
    Class(lua_State* L, const char* name) : ClassBuilder(L, name, KeyOf<T>(), ParentKey(), typeid(T)) {
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>);
            info_->toParent = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        if constexpr (std::is_base_of_v<eng::Object, T>) {
            info_->fromObject = [](eng::Object* o) -> void* { return dynamic_cast<T*>(o); };
            info_->toObject = [](void* p) -> eng::Object* { return static_cast<T*>(p); };
        } else if constexpr (std::is_destructible_v<T>) {
            info_->destroy = [](void* p) { delete static_cast<T*>(p); };
        }
    }

    /// An instance method (member function, or free function taking the object first) or,
    /// with several functions, overloads chosen by argument count and then by types.
    template <auto... Fs>
    Class& Method(const char* name) {
        AddFunction(name, &Thunk<&detail::InvokeOverloads<Fs...>>);
        Doc(name, MemberDoc::Kind::Function).overloads = {detail::SignatureOf<T, Fs>()...};
        return *this;
    }
    /// A function on the class table that takes no object.
    template <auto... Fs>
    Class& Static(const char* name) {
        return Method<Fs...>(name);
    }
    /// A hand-written function; it should use StackGuard.
    Class& Raw(const char* name, lua_CFunction f) {
        AddFunction(name, f);
        return *this;
    }
    template <auto M>
    Class& Field(const char* name) {
        AddGetter(name, &Thunk<&detail::Get<M>>, false);
        AddSetter(name, &Thunk<&detail::Set<M>>, false);
        Doc(name, MemberDoc::Kind::Property).type = detail::GetterType<M>();
        return *this;
    }
    template <auto G, auto S>
    Class& Property(const char* name) {
        AddGetter(name, &Thunk<&detail::Get<G>>, false);
        AddSetter(name, &Thunk<&detail::Set<S>>, false);
        TypeNameFn type = detail::GetterType<G>();
        Doc(name, MemberDoc::Kind::Property).type = type ? type : detail::SetterType<S>();
        return *this;
    }
    template <auto G>
    Class& ReadOnly(const char* name) {
        AddGetter(name, &Thunk<&detail::Get<G>>, false);
        AddReadOnlySetter(name, false);
        Doc(name, MemberDoc::Kind::Property).type = detail::GetterType<G>();
        return *this;
    }
    template <auto S>
    Class& WriteOnly(const char* name) {
        AddWriteOnlyGetter(name, false);
        AddSetter(name, &Thunk<&detail::Set<S>>, false);
        Doc(name, MemberDoc::Kind::Property).type = detail::SetterType<S>();
        return *this;
    }
    template <auto P>
    Class& StaticField(const char* name) {
        AddGetter(name, &Thunk<&detail::Get<P>>, true);
        AddSetter(name, &Thunk<&detail::Set<P>>, true);
        Doc(name, MemberDoc::Kind::Property).type = detail::GetterType<P>();
        return *this;
    }
    template <auto G, auto S>
    Class& StaticProperty(const char* name) {
        AddGetter(name, &Thunk<&detail::Get<G>>, true);
        AddSetter(name, &Thunk<&detail::Set<S>>, true);
        TypeNameFn type = detail::GetterType<G>();
        Doc(name, MemberDoc::Kind::Property).type = type ? type : detail::SetterType<S>();
        return *this;
    }
    template <auto G>
    Class& StaticReadOnly(const char* name) {
        AddGetter(name, &Thunk<&detail::Get<G>>, true);
        AddReadOnlySetter(name, true);
        Doc(name, MemberDoc::Kind::Property).type = detail::GetterType<G>();
        return *this;
    }
    /// Class.New(...) makes an object that Lua owns (deleted when collected).
    template <class... A>
    Class& Constructor() {
        static_assert(!std::is_base_of_v<eng::Object, T>, "the world makes scene objects");
        AddFunction("New", &Thunk<&detail::Construct<T, A...>>);
        SignatureDoc doc;
        doc.params = {&TypeName<A>...};
        doc.result = &TypeName<T>;
        Doc("New", MemberDoc::Kind::Function).overloads = {doc};
        return *this;
    }
    /// A nested enumeration: Class.Name.Value, plain integers.
    Class& Enum(const char* name, std::initializer_list<std::pair<const char*, lua_Integer>> values) {
        AddEnum(name, values);
        return *this;
    }

  private:
    // Static because it is called while the base class is being initialised, before there is a
    // Class object to use.
    static TypeKey ParentKey() {
        if constexpr (std::is_void_v<Base>)
            return nullptr;
        else
            return KeyOf<Base>();
    }
};

/// A global enumeration table (dotted names nest under existing tables).
void Enum(lua_State* L, const char* name, std::initializer_list<std::pair<const char*, lua_Integer>> values);
/// A global function (dotted names nest).
void Function(lua_State* L, const char* name, lua_CFunction f);
/// The reference entry of a global function registered with Function (made on first use).
MemberDoc& GlobalFunctionDoc(const char* name);
template <auto... Fs>
void Function(lua_State* L, const char* name) {
    Function(L, name, &Thunk<&detail::InvokeOverloads<Fs...>>);
    GlobalFunctionDoc(name).overloads = {detail::SignatureOf<void, Fs>()...};
}

/// Pushes a bound object (scene objects as weak handles).
template <class T>
void Push(lua_State* L, T&& v) {
    using D = std::remove_cvref_t<T>;
    // A pointer may be null and then gives nil. Other values keep their category: an lvalue of a
    // bound class is boxed in place, and a temporary is moved into a box that Lua owns.
    if constexpr (std::is_pointer_v<D>)
        Stack<D>::Push(L, v);
    else
        Stack<D>::Push(L, std::forward<T>(v));
}

}  // namespace script::bind
