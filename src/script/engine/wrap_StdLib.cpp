// The standard library's kinds that game scripts use and that are only script-side: enumerations,
// delegates, types and strings. Dates, time spans, files and arrays have their own files.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Time.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

// ---------------------------------------------------------------- Enum

/// The names of an enumeration table with their values, by value then name.
std::vector<std::pair<std::string, lua_Integer>> Members(lua_State* L, const bind::LuaTable& t) {
    // Walks the table with lua_next, so the order found is arbitrary and the sort below makes it
    // stable for the callers. The stack ends at the height it started from.
    std::vector<std::pair<std::string, lua_Integer>> out;
    t.ref.Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Tests the real types because Lua converts between strings and numbers: lua_tostring on a
        // numeric key would change the key in place and confuse lua_next. Other entries are
        // skipped.
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
            out.emplace_back(lua_tostring(L, -2), lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // The name breaks ties, so two names with one value have a fixed order: {B=1, A=1, C=0} gives
    // C, A, B.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return out;
}
std::vector<std::string> GetNames(lua_State* L, bind::LuaTable t) {
    std::vector<std::string> out;
    for (auto& [name, value] : Members(L, t)) out.push_back(name);
    return out;
}
// Runs parallel to GetNames, as both follow the order of Members. A value that has two names
// appears twice.
std::vector<double> GetValues(lua_State* L, bind::LuaTable t) {
    std::vector<double> out;
    for (auto& [name, value] : Members(L, t)) out.push_back(static_cast<double>(value));
    return out;
}
// When several names share the value, the alphabetically first one wins, since Members sorts that
// way. No match gives an empty LuaValue.
LuaValue GetName(lua_State* L, bind::LuaTable t, double value) {
    for (auto& [name, v] : Members(L, t))
        if (static_cast<double>(v) == value) return LuaValue(name);
    return LuaValue();
}
// Accepts either a name, matched with case, or a number, matched by value.
bool IsDefined(lua_State* L, bind::LuaTable t, LuaValue v) {
    for (auto& [name, value] : Members(L, t))
        if ((v.IsString() && v.ToString() == name) ||
            (v.IsNumber() && v.ToNumber() == static_cast<double>(value)))
            return true;
    return false;
}
// Matches names only, with case: a text such as "1" is compared as a name and not read as a
// number.
double Parse2(lua_State* L, bind::LuaTable t, std::string text) {
    for (auto& [name, value] : Members(L, t))
        if (name == text) return static_cast<double>(value);
    throw std::runtime_error("Enum.Parse: no value named " + text);
}
double Parse3(lua_State* L, bind::LuaTable t, std::string text, bool ignoreCase) {
    if (!ignoreCase) return Parse2(L, t, std::move(text));
    auto lower = [](std::string s) {
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values, which bytes above 127 can be.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Members is in value order, so with Red=1 and RED=2 the text "red" gives 1.
    for (auto& [name, value] : Members(L, t))
        if (lower(name) == lower(text)) return static_cast<double>(value);
    throw std::runtime_error("Enum.Parse: no value named " + text);
}
// Enumeration values already reach scripts as plain numbers, so there is nothing to convert.
double ToInt(double v) {
    return v;
}

// ---------------------------------------------------------------- Delegate

/// A list of script functions called in order; the result is the last one's.
struct Delegate {
    std::vector<LuaFunction> list;
};
void Append(Delegate& d, const LuaValue& v) {
    // A delegate is flattened into its functions, so lists never nest and Remove can compare them
    // one by one.
    if (auto* other = v.ToObject<Delegate>()) {
        for (auto& f : other->list) d.list.push_back(f);
        return;
    }
    // A value that yields no function adds nothing, which lets Combine and Remove take an empty
    // operand.
    if (LuaFunction f = v.ToFunction()) d.list.push_back(std::move(f));
}
// Builds a new delegate and leaves both operands as they were; the functions of `a` run before
// those of `b`.
Delegate Combine(LuaValue a, LuaValue b) {
    Delegate d;
    Append(d, a);
    Append(d, b);
    return d;
}
/// Takes out the last occurrence of `b` (a function, or a delegate's list in order).
Delegate Remove(LuaValue a, LuaValue b) {
    Delegate d;
    Append(d, a);
    Delegate r;
    Append(r, b);
    // Nothing to take out, or more than there is: the copy of `a` is returned whole. The size
    // check also keeps the unsigned subtraction below from wrapping.
    if (r.list.empty() || r.list.size() > d.list.size()) return d;
    // Tries start positions from the last possible one down to 0. For [A, B, A] without [A], i is
    // first 2, which matches, and [A, B] is left. The decrement inside the condition lets an
    // unsigned index stop after 0.
    for (std::size_t i = d.list.size() - r.list.size() + 1; i-- > 0;) {
        if (std::equal(r.list.begin(), r.list.end(), d.list.begin() + static_cast<std::ptrdiff_t>(i))) {
            d.list.erase(d.list.begin() + static_cast<std::ptrdiff_t>(i),
                         d.list.begin() + static_cast<std::ptrdiff_t>(i + r.list.size()));
            break;
        }
    }
    return d;
}
// Passes the same arguments to each function. An empty delegate gives an empty LuaValue.
LuaValue DynamicInvoke(const Delegate& d, bind::VarArgs args) {
    std::vector<LuaValue> values;
    for (int i = 0; i < args.size(); ++i) values.push_back(args[i]);
    LuaValue last;
    const auto list = d.list;  // a function may change the delegate
    for (const auto& f : list) last = f.Call(values);
    return last;
}
std::vector<LuaFunction> InvocationList(const Delegate& d) {
    return d.list;
}
int DelegateCount(const Delegate& d) {
    return static_cast<int>(d.list.size());
}

// ---------------------------------------------------------------- Type

struct Type {
    // The name alone identifies a type: TypeEquals and IsSubclassOf do not look at the kind.
    std::string name;
    std::string kind;  // "class", "enum", "function", "value"
};

/// The global name of a table (one of the registered classes or enumerations); "" when none.
std::string GlobalNameOf(lua_State* L, int idx) {
    // Turns a negative index into an absolute one, because the pushes below would shift what it
    // refers to. With 5 values on the stack, -1 becomes 5. A positive index must not be passed.
    idx = lua_gettop(L) + idx + 1;
    std::string found;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        // Raw equality compares table identity without running metamethods.
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, idx)) {
            found = lua_tostring(L, -2);
            // Leaving the loop early means the key has to be popped along with the value; the pop
            // after the loop then removes the globals table in both cases.
            lua_pop(L, 2);
            break;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}
// Whatever is not a registered class is taken for an enumeration, so callers first make sure that
// the name belongs to a global table.
Type TypeOfName(const std::string& name) {
    if (bind::FindClassByName(name)) return {name, "class"};
    return {name, "enum"};
}
LuaValue TypeOf(lua_State* L, LuaValue v) {
    Type t;
    // A string is taken as a class name, not as a value of type string, and an unknown one leaves
    // `t` empty.
    if (v.IsString()) {
        t = bind::FindClassByName(v.ToString()) ? Type{v.ToString(), "class"} : Type{};
    } else if (const LuaRef* r = v.AsRef(); r && r->Type() == LUA_TTABLE) {
        // The table is pushed only for the search, which finds the global that holds it; a table
        // that is no global's value leaves `t` empty.
        r->Push(L);
        std::string name = GlobalNameOf(L, -1);
        lua_pop(L, 1);
        if (!name.empty()) t = TypeOfName(name);
    } else if (eng::Object* o = v.ToEngineObject()) {
        t = {std::string(o->GetKindName()), "class"};
    } else if (v.IsNumber()) {
        t = {"Double", "value"};
    } else if (v.IsBool()) {
        t = {"Boolean", "value"};
    }
    // The branches signal failure by an empty name, which becomes nil for the script.
    if (t.name.empty()) return LuaValue();
    bind::Push(L, std::move(t));
    // Push leaves the new object on the stack; the reference takes hold of it before the pop so
    // that it can travel as a LuaValue.
    LuaRef ref = LuaRef::FromStack(L, -1);
    lua_pop(L, 1);
    return LuaValue(std::move(ref));
}
LuaValue GetType(lua_State* L, std::string name) {
    // A name that is no registered class may still be an enumeration, which exists only as a
    // global table. Anything else gives nil.
    if (!bind::FindClassByName(name)) {
        lua_getglobal(L, name.c_str());
        const bool table = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!table) return LuaValue();
    }
    bind::Push(L, TypeOfName(name));
    LuaRef ref = LuaRef::FromStack(L, -1);
    lua_pop(L, 1);
    return LuaValue(std::move(ref));
}
// Keeps the part after the last dot: "A.B.C" gives "C", and a name without a dot is returned
// whole.
std::string TypeName(const Type& t) {
    const auto dot = t.name.rfind('.');
    return dot == std::string::npos ? t.name : t.name.substr(dot + 1);
}
std::string FullName(const Type& t) {
    return t.name;
}
bool IsEnum(const Type& t) {
    return t.kind == "enum";
}
bool IsClass(const Type& t) {
    return t.kind == "class";
}
bool IsValueType(const Type& t) {
    return t.kind == "value" || t.kind == "enum";
}
// Starts at the parent, so a type is not a subclass of itself. Enumerations and plain values have
// no ClassInfo and give false.
bool IsSubclassOf(const Type& t, const Type& other) {
    bind::ClassInfo* c = bind::FindClassByName(t.name);
    for (bind::ClassInfo* p = c ? c->parent : nullptr; p; p = p->parent)
        if (p->name == other.name) return true;
    return false;
}
bool TypeEquals(const Type& a, const Type& b) {
    return a.name == b.name;
}

// ---------------------------------------------------------------- String

bool IsNullOrEmpty(std::optional<std::string> s) {
    // A missing string and one of zero length count alike; the test for a value must come first.
    return !s || s->empty();
}
std::string Empty() {
    return {};
}
/// Composite formatting: {0}, {1:F2} (fixed decimals), {0:D3} (zero padded), {0:N0} (grouped).
std::string StringFormat(std::string_view f, bind::VarArgs args) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Doubled braces are handled before placeholders, so "{{0}}" comes out as the text {0}. A
        // single closing brace outside a placeholder is copied as it is.
        if (f[i] == '{' && i + 1 < f.size() && f[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (f[i] == '}' && i + 1 < f.size() && f[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (f[i] != '{') {
            out += f[i];
            continue;
        }
        const std::size_t end = f.find('}', i);
        if (end == std::string_view::npos) throw std::runtime_error("String.Format: a '{' is not closed");
        std::string_view item = f.substr(i + 1, end - i - 1);
        std::string_view formatCode;
        if (auto colon = item.find(':'); colon != std::string_view::npos) {
            formatCode = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        // Text that stoi cannot read leaves n at -1, so it ends in the same error as an index out
        // of range.
        int n = -1;
        try {
            n = std::stoi(std::string(item));
        } catch (const std::exception&) {
        }
        if (n < 0 || n >= args.size())
            throw std::runtime_error(fmt::format("String.Format: no argument {{{0}}}", item));
        const LuaValue v = args[n];
        // The digits follow the code letter: "F2" gives 2, while "F" alone gives -1, and each code
        // then picks its own default.
        const int digits = formatCode.size() > 1 ? std::atoi(std::string(formatCode.substr(1)).c_str()) : -1;
        const char code = formatCode.empty()
                              ? 0
                              : static_cast<char>(std::toupper(static_cast<unsigned char>(formatCode[0])));
        if (code == 'F' && v.IsNumber()) {
            out += fmt::format("{:.{}f}", v.ToNumber(), digits < 0 ? 2 : digits);
        } else if (code == 'D' && v.IsNumber()) {
            const auto x = static_cast<long long>(v.ToNumber());
            // The sign is written apart so that the zeros pad the digits only: -5 with D3 gives
            // "-005".
            out += fmt::format("{}{:0{}}", x < 0 ? "-" : "", x < 0 ? -x : x, digits < 0 ? 1 : digits);
        } else if (code == 'N' && v.IsNumber()) {
            // Formats the absolute value, so a minus sign cannot be counted as a digit when the
            // commas go in.
            std::string s = fmt::format("{:.{}f}", std::abs(v.ToNumber()), digits < 0 ? 2 : digits);
            const std::size_t point = std::min(s.find('.'), s.size());
            // Goes from the decimal point to the left so that earlier inserts do not move later
            // positions. For "1234567.89" the point is at 7 and commas go in at 4 and 1, giving
            // "1,234,567.89". Stopping at 0 avoids a leading comma.
            for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(point) - 3; at > 0; at -= 3)
                s.insert(static_cast<std::size_t>(at), ",");
            out += (v.ToNumber() < 0 ? "-" : "") + s;
        } else if (v.IsNumber() && v.ToNumber() == std::floor(v.ToNumber()) &&
                   std::abs(v.ToNumber()) < 1e15) {
            // Whole numbers below 1e15 print without a decimal part, so 3.0 gives "3"; fractions
            // and larger numbers go through ToString.
            out += fmt::format("{}", static_cast<long long>(v.ToNumber()));
        } else if (v.IsBool()) {
            out += v.ToBool() ? "True" : "False";
        } else {
            out += v.ToString();
        }
        // Jumps to the closing brace; the loop's own increment then steps past it.
        i = end;
    }
    return out;
}
// The separator goes between items only, so one item comes back without it and an empty list gives
// "".
std::string Join(std::string_view sep, std::vector<LuaValue> items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i].ToString();
    }
    return out;
}
std::string Concat(bind::VarArgs args) {
    std::string out;
    for (int i = 0; i < args.size(); ++i) out += args[i].ToString();
    return out;
}
// Compares bytes without regard to language, so "B" sorts before "a". The result is exactly -1, 0
// or 1.
int StringCompare(std::string_view a, std::string_view b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
bool StringEquals(std::string_view a, std::string_view b) {
    return a == b;
}
// Each character of `separators` splits on its own, and empty pieces are kept: "a,,b" with ","
// gives "a", "" and "b".
std::vector<std::string> Split(std::string_view s, std::string_view separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        // The loop runs one step past the end to deliver the last piece, so an empty text gives
        // one empty string. The size test must come first, as s[i] is not readable there.
        if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
            out.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Text of whitespace alone ends here; past this point find_last_not_of is sure to find
    // something.
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}
bool StartsWith(std::string_view s, std::string_view p) {
    return s.starts_with(p);
}
bool EndsWith(std::string_view s, std::string_view p) {
    return s.ends_with(p);
}
bool Contains(std::string_view s, std::string_view p) {
    return s.find(p) != std::string_view::npos;
}
// The position is a byte offset counted from 0, unlike Lua's own string functions: "l" in "hello"
// gives 2.
int StringIndexOf(std::string_view s, std::string_view p) {
    const auto at = s.find(p);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
// A start equal to the length is allowed and gives an empty string.
std::string Substring2(std::string_view s, int start) {
    if (start < 0 || start > static_cast<int>(s.size()))
        throw std::out_of_range("String.Substring: start is outside the text");
    return std::string(s.substr(static_cast<std::size_t>(start)));
}
// Takes a length, not an end position: ("hello", 1, 3) gives "ell".
std::string Substring3(std::string_view s, int start, int length) {
    if (start < 0 || length < 0 || start + length > static_cast<int>(s.size()))
        throw std::out_of_range("String.Substring: the range is outside the text");
    return std::string(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}
std::string Replace(std::string_view s, std::string_view from, std::string_view to) {
    // An empty search text would match at the same place forever, so the loop below would not end.
    if (from.empty()) throw std::invalid_argument("String.Replace: the text to replace is empty");
    std::string out;
    std::size_t at = 0;
    // Continues after the match in the source, so inserted text is not searched again: "aaa" with
    // "aa" replaced by "b" gives "ba".
    for (std::size_t next; (next = s.find(from, at)) != std::string_view::npos; at = next + from.size())
        out.append(s.substr(at, next - at)).append(to);
    out.append(s.substr(at));
    return out;
}
// Works byte by byte on its own copy, so the length stays the same.
std::string ToUpper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string ToLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void RegisterStdLib(lua_State* L) {
    RegisterTimeSpan(L);
    RegisterDateTime(L);
    RegisterFile(L);
    RegisterArray(L);
    // A tag type for a table of static functions; StringClass below serves the same way.
    struct EnumClass {};
    bind::Class<EnumClass>(L, "Enum")
        .Static<&GetNames>("GetNames")
        .Static<&GetValues>("GetValues")
        .Static<&GetName>("GetName")
        .Static<&IsDefined>("IsDefined")
        .Static<&Parse2, &Parse3>("Parse")
        .Static<&ToInt>("ToInt");
    bind::Class<Delegate>(L, "Delegate")
        .Static<&Combine>("Combine")
        .Static<&Remove>("Remove")
        .Method<&DynamicInvoke>("DynamicInvoke")
        .Method<&DynamicInvoke>("Invoke")
        .Method<&InvocationList>("GetInvocationList")
        .ReadOnly<&DelegateCount>("Count");
    bind::Class<Type>(L, "Type")
        .Static<&GetType>("GetType")
        .ReadOnly<&TypeName>("Name")
        .ReadOnly<&FullName>("FullName")
        .ReadOnly<&IsEnum>("IsEnum")
        .ReadOnly<&IsClass>("IsClass")
        .ReadOnly<&IsValueType>("IsValueType")
        .Method<&IsSubclassOf>("IsSubclassOf")
        .Method<&TypeEquals>("Equals")
        .Method<&FullName>("ToString");
    // Takes a value, a table or a class name, while Type.GetType takes a name only.
    bind::Function<&TypeOf>(L, "typeof");
    struct StringClass {};
    bind::Class<StringClass>(L, "String")
        .StaticReadOnly<&Empty>("Empty")
        .Static<&IsNullOrEmpty>("IsNullOrEmpty")
        .Static<&StringFormat>("Format")
        .Static<&Join>("Join")
        .Static<&Concat>("Concat")
        .Static<&StringCompare>("Compare")
        .Static<&StringEquals>("Equals")
        .Static<&Split>("Split")
        .Static<&Trim>("Trim")
        .Static<&StartsWith>("StartsWith")
        .Static<&EndsWith>("EndsWith")
        .Static<&Contains>("Contains")
        .Static<&StringIndexOf>("IndexOf")
        .Static<&Substring2, &Substring3>("Substring")
        .Static<&Replace>("Replace")
        .Static<&ToUpper>("ToUpper")
        .Static<&ToLower>("ToLower");
}

}  // namespace script::engine_wraps
