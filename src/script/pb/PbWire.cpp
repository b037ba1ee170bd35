#include "src/script/pb/PbWire.hpp"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <lua.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Utf8.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/pb/LuaPb.hpp"

namespace gpb = google::protobuf;

namespace script {
namespace {

constexpr int kMaxDepth = 64;
constexpr std::uint32_t kDenseNumbers = 256;

enum class Kind : std::uint8_t {
    Int32,
    Int64,
    UInt32,
    UInt64,
    SInt32,
    SInt64,
    Bool,
    Enum,  // varints
    Fixed32,
    SFixed32,
    Float,  // 4 bytes
    Fixed64,
    SFixed64,
    Double,  // 8 bytes
    String,
    Bytes,
    Message,  // length-delimited
};

enum Wire : std::uint8_t {
    kVarint = 0,
    kFixed64 = 1,
    kLength = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5
};

struct MessagePlan;

struct FieldPlan {
    std::string name;
    int index = 0;          // declaration order, from 1
    std::uint32_t tag = 0;  // number and wire type of one value (of one element when repeated)
    Kind kind = Kind::Int32;
    Wire wire = kVarint;
    bool repeated = false;
    bool map = false;
    bool packable = false;
    bool checkUtf8 = false;
    int oneof = -1;  // index into MessagePlan::oneofs for members of a real oneof
    const gpb::FieldDescriptor* field = nullptr;
    const MessagePlan* sub = nullptr;  // message type, or the map's entry type
    // The value an absent scalar reads as, worked out once.
    enum class Default : std::uint8_t { Number, Boolean, Text } defaultKind = Default::Number;
    double defaultNumber = 0;
    std::string defaultText;
};

void SetDefault(FieldPlan& fp, const gpb::FieldDescriptor* f) {
    using CT = gpb::FieldDescriptor::CppType;
    using D = FieldPlan::Default;
    constexpr double kExact = 9007199254740992.0;  // 2^53: beyond it 64-bit numbers read as text
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            fp.defaultNumber = f->default_value_int32();
            break;
        case CT::CPPTYPE_UINT32:
            fp.defaultNumber = f->default_value_uint32();
            break;
        case CT::CPPTYPE_INT64: {
            const std::int64_t v = f->default_value_int64();
            if (static_cast<double>(v) >= -kExact && static_cast<double>(v) <= kExact) {
                fp.defaultNumber = static_cast<double>(v);
            } else {
                fp.defaultKind = D::Text;
                fp.defaultText = std::to_string(v);
            }
            break;
        }
        case CT::CPPTYPE_UINT64: {
            const std::uint64_t v = f->default_value_uint64();
            if (static_cast<double>(v) <= kExact) {
                fp.defaultNumber = static_cast<double>(v);
            } else {
                fp.defaultKind = D::Text;
                fp.defaultText = std::to_string(v);
            }
            break;
        }
        case CT::CPPTYPE_DOUBLE:
            fp.defaultNumber = f->default_value_double();
            break;
        case CT::CPPTYPE_FLOAT:
            fp.defaultNumber = f->default_value_float();
            break;
        case CT::CPPTYPE_BOOL:
            fp.defaultKind = D::Boolean;
            fp.defaultNumber = f->default_value_bool() ? 1 : 0;
            break;
        case CT::CPPTYPE_ENUM:
            fp.defaultNumber = f->default_value_enum()->number();
            break;
        case CT::CPPTYPE_STRING:
            fp.defaultKind = D::Text;
            fp.defaultText = f->default_value_string();
            break;
        case CT::CPPTYPE_MESSAGE:
            break;
    }
}

struct MessagePlan {
    const gpb::Descriptor* type = nullptr;
    int id = 0;                        // from 1; the slot of its key strings in a state's key cache
    std::vector<FieldPlan> fields;     // declaration order
    std::vector<std::uint16_t> dense;  // field number -> index + 1, for small numbers
    std::unordered_map<std::uint32_t, std::uint16_t> sparse;
    std::vector<std::vector<std::uint16_t>> oneofs;
    std::vector<std::uint16_t> absentInTemplate;  // fields a template row holds as false
    const FieldPlan* mapKey = nullptr;            // map entries only
    const FieldPlan* mapValue = nullptr;
    bool reflectOnly = false;  // a shape the wire path does not take: the caller reflects instead

    const FieldPlan* Find(std::uint32_t number) const {
        std::uint16_t i = 0;
        if (number < dense.size()) {
            i = dense[number];
        } else if (auto it = sparse.find(number); it != sparse.end()) {
            i = it->second;
        }
        return i ? &fields[i - 1] : nullptr;
    }
};

// Bumped whenever the plans are forgotten, so that key caches made for older plans are not used.
int g_generation = 0;
const char kKeyCache = 0;  // its address keys each state's cache of field names

std::unordered_map<const gpb::Descriptor*, std::unique_ptr<MessagePlan>>& Plans() {
    static std::unordered_map<const gpb::Descriptor*, std::unique_ptr<MessagePlan>> plans;
    return plans;
}

Kind KindOf(const gpb::FieldDescriptor* f) {
    using T = gpb::FieldDescriptor;
    switch (f->type()) {
        case T::TYPE_INT32:
            return Kind::Int32;
        case T::TYPE_INT64:
            return Kind::Int64;
        case T::TYPE_UINT32:
            return Kind::UInt32;
        case T::TYPE_UINT64:
            return Kind::UInt64;
        case T::TYPE_SINT32:
            return Kind::SInt32;
        case T::TYPE_SINT64:
            return Kind::SInt64;
        case T::TYPE_BOOL:
            return Kind::Bool;
        case T::TYPE_ENUM:
            return Kind::Enum;
        case T::TYPE_FIXED32:
            return Kind::Fixed32;
        case T::TYPE_SFIXED32:
            return Kind::SFixed32;
        case T::TYPE_FLOAT:
            return Kind::Float;
        case T::TYPE_FIXED64:
            return Kind::Fixed64;
        case T::TYPE_SFIXED64:
            return Kind::SFixed64;
        case T::TYPE_DOUBLE:
            return Kind::Double;
        case T::TYPE_STRING:
            return Kind::String;
        case T::TYPE_BYTES:
            return Kind::Bytes;
        case T::TYPE_MESSAGE:
            return Kind::Message;
        case T::TYPE_GROUP:
            break;
    }
    return Kind::Message;
}

Wire WireOf(Kind k) {
    if (k <= Kind::Enum) return kVarint;
    if (k <= Kind::Float) return kFixed32;
    if (k <= Kind::Double) return kFixed64;
    return kLength;
}

const MessagePlan& PlanFor(const gpb::Descriptor* d) {
    auto& plans = Plans();
    if (auto it = plans.find(d); it != plans.end()) return *it->second;
    auto owned = std::make_unique<MessagePlan>();
    MessagePlan& plan = *owned;
    plans.emplace(d, std::move(owned));  // before the fields: message types may refer to themselves
    plan.type = d;
    plan.id = static_cast<int>(plans.size());
    const bool proto3 = d->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3;
    // Closed enums, groups and extensions keep values the table cannot show; reflection handles them.
    plan.reflectOnly = !proto3 || d->extension_range_count() > 0;
    plan.oneofs.resize(static_cast<std::size_t>(d->oneof_decl_count()));
    plan.fields.reserve(static_cast<std::size_t>(d->field_count()));
    for (int i = 0; i < d->field_count(); ++i) {
        const gpb::FieldDescriptor* f = d->field(i);
        FieldPlan fp;
        fp.field = f;
        fp.name = f->name();
        fp.index = i + 1;
        fp.kind = KindOf(f);
        fp.wire = WireOf(fp.kind);
        fp.tag = static_cast<std::uint32_t>(f->number()) << 3 | fp.wire;
        fp.repeated = f->is_repeated();
        fp.map = f->is_map();
        fp.packable = f->is_packable();
        fp.checkUtf8 = proto3 && f->type() == gpb::FieldDescriptor::TYPE_STRING;
        SetDefault(fp, f);
        if (f->type() == gpb::FieldDescriptor::TYPE_GROUP) plan.reflectOnly = true;
        if (const gpb::OneofDescriptor* o = f->real_containing_oneof()) {
            fp.oneof = o->index();
            plan.oneofs[static_cast<std::size_t>(o->index())].push_back(static_cast<std::uint16_t>(i));
        }
        if (fp.kind == Kind::Message) {
            fp.sub = &PlanFor(f->message_type());
            if (fp.sub->reflectOnly) plan.reflectOnly = true;
        }
        const auto number = static_cast<std::uint32_t>(f->number());
        const auto slot = static_cast<std::uint16_t>(i + 1);
        if (number < kDenseNumbers) {
            if (plan.dense.size() <= number) plan.dense.resize(number + 1, 0);
            plan.dense[number] = slot;
        } else {
            plan.sparse.emplace(number, slot);
        }
        if (fp.repeated || fp.kind == Kind::Message || fp.oneof >= 0)
            plan.absentInTemplate.push_back(static_cast<std::uint16_t>(i));
        plan.fields.push_back(std::move(fp));
    }
    if (d->options().map_entry()) {
        plan.mapKey = plan.Find(1);
        plan.mapValue = plan.Find(2);
    }
    return plan;
}

// Strict UTF-8, as the parser checks text fields: no overlong forms, surrogates or values past U+10FFFF.
bool ValidUtf8(const unsigned char* s, std::size_t n) {
    return eng::IsValidUtf8(std::string_view(reinterpret_cast<const char*>(s), n));
}

// One scalar value as read from the wire.
struct Slot {
    std::uint64_t bits = 0;  // the varint, or the fixed-width bytes
    const std::uint8_t* text = nullptr;
    std::size_t size = 0;
};

// What a message being read knows of each of its fields; all zero at the start.
struct FieldState {
    bool present;
    int count;  // elements in a repeated field's array so far
};
static_assert(std::is_trivially_copyable_v<FieldState>);

class Decoder {
  public:
    explicit Decoder(lua_State* L) : L_(L) {}

    /// Decodes into the table on top of the stack (made first when `fresh`); leaves it there.
    /// Scalars are held in slots while the bytes are read and set once each at the end, so a
    /// field is never written twice (default, then value).
    bool Message(const MessagePlan& m, const std::uint8_t* p, const std::uint8_t* end, int depth,
                 bool fresh) {
        if (depth > kMaxDepth) throw std::runtime_error("message nested too deep");
        if (!lua_checkstack(L_, 16)) throw std::runtime_error("stack overflow");
        // Field names come from the state's key cache: pushing them as new strings would hash
        // every name of every row.
        PushKeys(m);
        if (fresh) {
            // A copy of the template row: every key is in place with its default, so the values
            // read below overwrite slots instead of growing the table one key at a time.
            lua_rawgeti(L_, -1, 0);
            lua_call(L_, 0, 1);
        } else {
            lua_insert(L_, -2);
        }
        const int table = lua_gettop(L_);
        const int keys = table - 1;
        // The states of nested messages follow their parent's; cleared in one go, not one by one.
        const std::size_t base = used_;
        used_ = base + m.fields.size();
        if (fields_.size() < used_) fields_.resize(std::max(used_, 2 * fields_.size()));
        std::memset(fields_.data() + base, 0, m.fields.size() * sizeof(FieldState));
        std::string unknown;  // the wire bytes of fields the schema does not know, kept for encoding
        while (p < end) {
            const std::uint8_t* fieldStart = p;
            std::uint32_t tag = 0;
            if (!Tag(p, end, tag)) return false;
            const std::uint32_t number = tag >> 3;
            const auto wire = static_cast<Wire>(tag & 7);
            if (number == 0) return false;
            const FieldPlan* f = m.Find(number);
            if (f && wire == kLength && f->repeated && f->packable) {
                if (!Packed(*f, keys, table, base, p, end)) return false;
            } else if (f && wire == f->wire) {
                if (!f->repeated && f->kind != Kind::Message) {
                    Slot value;
                    if (!Read(*f, p, end, value)) return false;
                    if (f->oneof >= 0) ClearOneof(m, *f, keys, table, base);
                    State(base, *f).present = true;
                    PushName(*f, keys);
                    Push(*f, value);
                    lua_rawset(L_, table);
                } else if (!Field(m, *f, keys, table, base, p, end, depth)) {
                    return false;
                }
            } else if (Skip(wire, number, p, end, depth)) {
                unknown.append(reinterpret_cast<const char*>(fieldStart),
                               static_cast<std::size_t>(p - fieldStart));
            } else {
                return false;
            }
        }
        // Fields that did not come: the template row holds the scalar defaults already; arrays
        // start empty, and absent messages and oneof members are nil, so scripts can test for them.
        if (fresh) {
            for (std::uint16_t i : m.absentInTemplate) {
                if (fields_[base + i].present) continue;
                const FieldPlan& f = m.fields[i];
                PushName(f, keys);
                if (f.repeated)
                    lua_createtable(L_, 0, 0);
                else
                    lua_pushnil(L_);
                lua_rawset(L_, table);
            }
        }
        used_ = base;
        lua_settop(L_, table);
        lua_remove(L_, keys);
        if (!unknown.empty()) {
            // A message read again (merged) adds to what its first part kept.
            if (!fresh) unknown.insert(0, PbUnknownFields(L_, -1));
            PbKeepUnknownFields(L_, -1, unknown);
        }
        return true;
    }

    /// Pushes the cache of key strings for every plan, made anew for a new state or new plans.
    void PushCache() {
        lua_pushlightuserdata(L_, const_cast<char*>(&kKeyCache));
        lua_rawget(L_, LUA_REGISTRYINDEX);
        if (lua_istable(L_, -1)) {
            lua_rawgeti(L_, -1, 0);
            const bool current = lua_tointeger(L_, -1) == g_generation;
            lua_pop(L_, 1);
            if (current) {
                cache_ = lua_gettop(L_);
                return;
            }
        }
        lua_pop(L_, 1);
        lua_newtable(L_);
        lua_pushinteger(L_, g_generation);
        lua_rawseti(L_, -2, 0);
        lua_pushlightuserdata(L_, const_cast<char*>(&kKeyCache));
        lua_pushvalue(L_, -2);
        lua_rawset(L_, LUA_REGISTRYINDEX);
        cache_ = lua_gettop(L_);
    }

  private:
    static bool Varint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& out) {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            if (shift < 64) v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) {
                out = v;
                return true;
            }
        }
        return false;  // more than ten bytes
    }

    /// Tags are read as the parser reads them: at most five bytes, the bits past 32 dropped.
    static bool Tag(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& out) {
        std::uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                out = v;
                return true;
            }
        }
        return false;
    }

    static bool Length(const std::uint8_t*& p, const std::uint8_t* end, const std::uint8_t*& start,
                       std::size_t& n) {
        std::uint64_t len = 0;
        if (!Varint(p, end, len) || len > static_cast<std::uint64_t>(end - p) || len > 0x7FFFFFFF)
            return false;
        start = p;
        n = static_cast<std::size_t>(len);
        p += n;
        return true;
    }

    template <class T>
    static bool Fixed(const std::uint8_t*& p, const std::uint8_t* end, T& out) {
        if (static_cast<std::size_t>(end - p) < sizeof(T)) return false;
        std::memcpy(&out, p, sizeof(T));  // the wire is little-endian, as are the phones we ship to
        p += sizeof(T);
        return true;
    }

    void PushName(const FieldPlan& f, int keys) { lua_rawgeti(L_, keys, f.index); }

    /// Pushes the message's key strings (from 1, in declaration order); at 0 they hold the
    /// function that makes a new row from the template.
    void PushKeys(const MessagePlan& m) {
        lua_rawgeti(L_, cache_, m.id);
        if (!lua_isnil(L_, -1)) return;
        lua_pop(L_, 1);
        lua_createtable(L_, static_cast<int>(m.fields.size()), 1);
        for (const FieldPlan& f : m.fields) {
            lua_pushlstring(L_, f.name.data(), f.name.size());
            lua_rawseti(L_, -2, f.index);
        }
        const std::string source = TemplateSource(m);
        if (luaL_loadbuffer(L_, source.data(), source.size(), "=pb row") != 0)
            throw std::runtime_error(lua_tostring(L_, -1));
        lua_call(L_, 0, 1);
        lua_rawseti(L_, -2, 0);
        lua_pushvalue(L_, -1);
        lua_rawseti(L_, cache_, m.id);
    }

    /// A chunk returning a function whose table constructor lists every field: the compiler keeps
    /// such a constructor as one constant table that each call copies whole. Fields that start
    /// absent hold false there, to be cleared or replaced once the row is read.
    static std::string TemplateSource(const MessagePlan& m) {
        std::string s = "return function() return {";
        for (const FieldPlan& f : m.fields) {
            s += '[';
            AppendQuoted(s, f.name);
            s += "]=";
            if (f.repeated || f.kind == Kind::Message || f.oneof >= 0) {
                s += "false";
            } else if (f.defaultKind == FieldPlan::Default::Text) {
                AppendQuoted(s, f.defaultText);
            } else if (f.defaultKind == FieldPlan::Default::Boolean) {
                s += f.defaultNumber != 0 ? "true" : "false";
            } else if (std::isfinite(f.defaultNumber)) {
                char number[32];
                std::snprintf(number, sizeof number, "%.17g", f.defaultNumber);
                s += number;
            } else {
                s += std::isnan(f.defaultNumber) ? "0/0" : f.defaultNumber > 0 ? "1/0" : "-1/0";
            }
            s += ',';
        }
        s += "} end";
        return s;
    }

    static void AppendQuoted(std::string& s, const std::string& text) {
        s += '"';
        for (unsigned char c : text) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                c == ' ') {
                s += static_cast<char>(c);
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\%03u", c);
                s += escaped;
            }
        }
        s += '"';
    }

    void PushDefault(const FieldPlan& f) {
        switch (f.defaultKind) {
            case FieldPlan::Default::Number:
                lua_pushnumber(L_, f.defaultNumber);
                break;
            case FieldPlan::Default::Boolean:
                lua_pushboolean(L_, f.defaultNumber != 0);
                break;
            case FieldPlan::Default::Text:
                lua_pushlstring(L_, f.defaultText.data(), f.defaultText.size());
                break;
        }
    }

    /// Reads one scalar value of `f`'s kind from the wire.
    static bool Read(const FieldPlan& f, const std::uint8_t*& p, const std::uint8_t* end, Slot& out) {
        switch (f.wire) {
            case kVarint:
                return Varint(p, end, out.bits);
            case kFixed32: {
                std::uint32_t v = 0;
                if (!Fixed(p, end, v)) return false;
                out.bits = v;
                return true;
            }
            case kFixed64:
                return Fixed(p, end, out.bits);
            case kLength:
                if (!Length(p, end, out.text, out.size)) return false;
                return !f.checkUtf8 || ValidUtf8(out.text, out.size);
            default:
                return false;
        }
    }

    void Push(const FieldPlan& f, const Slot& v) {
        switch (f.kind) {
            case Kind::Fixed32:
                lua_pushnumber(L_, static_cast<std::uint32_t>(v.bits));
                break;
            case Kind::SFixed32:
                lua_pushnumber(L_, static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits)));
                break;
            case Kind::Float: {
                float x = 0;
                const auto bits = static_cast<std::uint32_t>(v.bits);
                std::memcpy(&x, &bits, sizeof x);
                lua_pushnumber(L_, x);
                break;
            }
            case Kind::Fixed64:
                bind::PushUInt64(L_, v.bits);
                break;
            case Kind::SFixed64:
                bind::PushInt64(L_, static_cast<std::int64_t>(v.bits));
                break;
            case Kind::Double: {
                double x = 0;
                std::memcpy(&x, &v.bits, sizeof x);
                lua_pushnumber(L_, x);
                break;
            }
            case Kind::String:
            case Kind::Bytes:
                lua_pushlstring(L_, reinterpret_cast<const char*>(v.text), v.size);
                break;
            default:
                PushVarint(f.kind, v.bits);
                break;
        }
    }

    /// Pushes one scalar value read from the wire.
    bool Scalar(const FieldPlan& f, const std::uint8_t*& p, const std::uint8_t* end) {
        Slot v;
        if (!Read(f, p, end, v)) return false;
        Push(f, v);
        return true;
    }

    void PushVarint(Kind k, std::uint64_t v) {
        switch (k) {
            case Kind::Int32:
                lua_pushnumber(L_, static_cast<std::int32_t>(v));
                break;
            case Kind::Enum:
                lua_pushinteger(L_, static_cast<std::int32_t>(v));
                break;
            case Kind::UInt32:
                lua_pushnumber(L_, static_cast<std::uint32_t>(v));
                break;
            case Kind::Int64:
                bind::PushInt64(L_, static_cast<std::int64_t>(v));
                break;
            case Kind::UInt64:
                bind::PushUInt64(L_, v);
                break;
            case Kind::SInt32: {
                const auto n = static_cast<std::uint32_t>(v);
                lua_pushnumber(L_, static_cast<std::int32_t>((n >> 1) ^ (~(n & 1) + 1)));
                break;
            }
            case Kind::SInt64:
                bind::PushInt64(L_, static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1)));
                break;
            case Kind::Bool:
                lua_pushboolean(L_, v != 0);
                break;
            default:
                lua_pushnil(L_);
                break;
        }
    }

    FieldState& State(std::size_t base, const FieldPlan& f) {
        return fields_[base + static_cast<std::size_t>(f.index - 1)];
    }

    /// Pushes the array (or map) table of a repeated field, made on its first element at the size
    /// `expected()` says (a merged message already holds its arrays). Returns the field's state.
    template <class Expected>
    FieldState& PushArray(const FieldPlan& f, int keys, int table, std::size_t base, Expected expected) {
        FieldState& state = State(base, f);
        PushName(f, keys);
        lua_rawget(L_, table);
        if (lua_istable(L_, -1)) {
            if (!state.present) state.count = static_cast<int>(lua_objlen(L_, -1));
        } else {
            lua_pop(L_, 1);
            const int n = expected();
            if (f.map)
                lua_createtable(L_, 0, n);
            else
                lua_createtable(L_, n, 0);
            PushName(f, keys);
            lua_pushvalue(L_, -2);
            lua_rawset(L_, table);
            state.count = 0;
        }
        state.present = true;
        return state;
    }

    /// How many elements of the field with `tag` there are from its first one (at p, past the
    /// tag) to the end of the message. On damaged bytes, those before the damage.
    static int CountElements(std::uint32_t tag, const std::uint8_t* p, const std::uint8_t* end) {
        int n = 1;
        if (!Skip(static_cast<Wire>(tag & 7), tag >> 3, p, end, 0)) return n;
        while (p < end) {
            std::uint32_t t = 0;
            if (!Tag(p, end, t) || (t >> 3) == 0) break;
            if (t == tag) ++n;
            if (!Skip(static_cast<Wire>(t & 7), t >> 3, p, end, 0)) break;
        }
        return n;
    }

    /// How many values a packed run of `n` bytes holds.
    static int CountPacked(Wire wire, const std::uint8_t* s, std::size_t n) {
        if (wire == kFixed32) return static_cast<int>(n / 4);
        if (wire == kFixed64) return static_cast<int>(n / 8);
        int values = 0;
        for (std::size_t i = 0; i < n; ++i) values += s[i] < 0x80;
        return values;
    }

    bool Packed(const FieldPlan& f, int keys, int table, std::size_t base, const std::uint8_t*& p,
                const std::uint8_t* end) {
        const std::uint8_t* s = nullptr;
        std::size_t n = 0;
        if (!Length(p, end, s, n)) return false;
        FieldState& state = PushArray(f, keys, table, base, [&] { return CountPacked(f.wire, s, n); });
        const int array = lua_gettop(L_);
        int count = state.count;
        const std::uint8_t* q = s;
        const std::uint8_t* qend = s + n;
        while (q < qend) {
            if (!Scalar(f, q, qend)) return false;
            lua_rawseti(L_, array, ++count);
        }
        State(base, f).count = count;
        lua_settop(L_, array - 1);
        return true;
    }

    /// A repeated field's element, a map entry or a message field.
    bool Field(const MessagePlan& m, const FieldPlan& f, int keys, int table, std::size_t base,
               const std::uint8_t*& p, const std::uint8_t* end, int depth) {
        if (f.map) return MapEntry(f, keys, table, base, p, end, depth);
        if (f.repeated) {
            const int index =
                ++PushArray(f, keys, table, base, [&] { return CountElements(f.tag, p, end); }).count;
            const int array = lua_gettop(L_);
            if (!Value(f, p, end, depth)) return false;
            lua_rawseti(L_, array, index);
            lua_settop(L_, array - 1);
            return true;
        }
        if (f.oneof >= 0) ClearOneof(m, f, keys, table, base);
        // A message field that comes again merges into the one already read.
        PushName(f, keys);
        lua_rawget(L_, table);
        if (lua_istable(L_, -1)) {
            const bool ok = SubMessage(f, p, end, depth, false);
            lua_pop(L_, 1);
            return ok;
        }
        lua_pop(L_, 1);
        PushName(f, keys);
        if (!Value(f, p, end, depth)) return false;
        lua_rawset(L_, table);
        State(base, f).present = true;
        return true;
    }

    void ClearOneof(const MessagePlan& m, const FieldPlan& f, int keys, int table, std::size_t base) {
        for (std::uint16_t i : m.oneofs[static_cast<std::size_t>(f.oneof)]) {
            const FieldPlan& other = m.fields[i];
            if (&other == &f) continue;
            fields_[base + i].present = false;
            PushName(other, keys);
            lua_pushnil(L_);
            lua_rawset(L_, table);
        }
    }

    /// Pushes one value of `f` (a fresh table for a message).
    bool Value(const FieldPlan& f, const std::uint8_t*& p, const std::uint8_t* end, int depth) {
        if (f.kind != Kind::Message) return Scalar(f, p, end);
        return SubMessage(f, p, end, depth, true);
    }

    bool SubMessage(const FieldPlan& f, const std::uint8_t*& p, const std::uint8_t* end, int depth,
                    bool fresh) {
        const std::uint8_t* s = nullptr;
        std::size_t n = 0;
        if (!Length(p, end, s, n)) return false;
        return Message(*f.sub, s, s + n, depth + 1, fresh);
    }

    bool MapEntry(const FieldPlan& f, int keys, int table, std::size_t base, const std::uint8_t*& p,
                  const std::uint8_t* end, int depth) {
        const std::uint8_t* at = p;
        const std::uint8_t* s = nullptr;
        std::size_t n = 0;
        if (!Length(p, end, s, n)) return false;
        const MessagePlan& entry = *f.sub;
        if (depth + 1 > kMaxDepth) throw std::runtime_error("message nested too deep");
        PushArray(f, keys, table, base, [&] { return CountElements(f.tag, at, end); });
        const int map = lua_gettop(L_);
        // Key and value start at their defaults; a value message that is absent is an empty one.
        PushDefault(*entry.mapKey);
        const bool messageValue = entry.mapValue->kind == Kind::Message;
        if (messageValue) {
            if (!Message(*entry.mapValue->sub, nullptr, nullptr, depth + 2, true)) return false;
        } else {
            PushDefault(*entry.mapValue);
        }
        const int key = map + 1;
        const int value = map + 2;
        const std::uint8_t* q = s;
        const std::uint8_t* qend = s + n;
        while (q < qend) {
            std::uint32_t tag = 0;
            if (!Tag(q, qend, tag)) return false;
            const std::uint32_t number = tag >> 3;
            const auto wire = static_cast<Wire>(tag & 7);
            if (number == 0) return false;
            const FieldPlan* ef = number == 1 ? entry.mapKey : number == 2 ? entry.mapValue : nullptr;
            if (!ef || wire != ef->wire) {
                if (!Skip(wire, number, q, qend, depth + 1)) return false;
                continue;
            }
            if (ef == entry.mapValue && messageValue) {
                // Values merge into the default one, as a message field that comes again does.
                lua_pushvalue(L_, value);
                const std::uint8_t* vs = nullptr;
                std::size_t vn = 0;
                if (!Length(q, qend, vs, vn) || !Message(*ef->sub, vs, vs + vn, depth + 2, false))
                    return false;
                lua_pop(L_, 1);
                continue;
            }
            if (!Scalar(*ef, q, qend)) return false;
            lua_replace(L_, ef == entry.mapKey ? key : value);
        }
        lua_rawset(L_, map);
        lua_settop(L_, map - 1);
        return true;
    }

    static bool Skip(Wire wire, std::uint32_t number, const std::uint8_t*& p, const std::uint8_t* end,
                     int depth) {
        switch (wire) {
            case kVarint: {
                std::uint64_t v = 0;
                return Varint(p, end, v);
            }
            case kFixed64:
                if (end - p < 8) return false;
                p += 8;
                return true;
            case kFixed32:
                if (end - p < 4) return false;
                p += 4;
                return true;
            case kLength: {
                const std::uint8_t* s = nullptr;
                std::size_t n = 0;
                return Length(p, end, s, n);
            }
            case kStartGroup: {
                if (depth + 1 > kMaxDepth) return false;
                while (p < end) {
                    std::uint32_t tag = 0;
                    if (!Tag(p, end, tag)) return false;
                    const std::uint32_t inner = tag >> 3;
                    const auto innerWire = static_cast<Wire>(tag & 7);
                    if (inner == 0) return false;
                    if (innerWire == kEndGroup) return inner == number;
                    if (!Skip(innerWire, inner, p, end, depth + 1)) return false;
                }
                return false;
            }
            case kEndGroup:
            default:
                return false;
        }
    }

    lua_State* L_;
    int cache_ = 0;
    std::vector<FieldState> fields_;  // the fields of every message being read, innermost last
    std::size_t used_ = 0;
};

}  // namespace

bool PbWireDecode(lua_State* L, const gpb::Descriptor* type, std::string_view bytes) {
    const MessagePlan& plan = PlanFor(type);
    if (plan.reflectOnly) throw std::logic_error("wire decoding does not take this type");
    const int top = lua_gettop(L);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    Decoder decoder(L);
    decoder.PushCache();
    if (!decoder.Message(plan, p, p + bytes.size(), 0, true)) {
        lua_settop(L, top);
        return false;
    }
    lua_remove(L, top + 1);  // the key cache
    return true;
}

bool PbWireTakes(const gpb::Descriptor* type) {
    return !PlanFor(type).reflectOnly;
}

void PbWireForget() {
    Plans().clear();
    ++g_generation;
}

}  // namespace script
