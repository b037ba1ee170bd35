#include "src/script/pb/PbWire.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <lua.hpp>

#include "src/script/bind/Kit.hpp"
#include "src/script/pb/LuaPb.hpp"

namespace gpb = google::protobuf;

namespace script {
namespace {

constexpr int kMaxDepth = 64;
constexpr std::uint32_t kDenseNumbers = 256;

enum class Kind : std::uint8_t {
    Int32, Int64, UInt32, UInt64, SInt32, SInt64, Bool, Enum,  // varints
    Fixed32, SFixed32, Float,                                  // 4 bytes
    Fixed64, SFixed64, Double,                                 // 8 bytes
    String, Bytes, Message,                                    // length-delimited
};

enum Wire : std::uint8_t { kVarint = 0, kFixed64 = 1, kLength = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

struct MessagePlan;

struct FieldPlan {
    std::string name;
    int index = 0;  // declaration order, from 1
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
        case CT::CPPTYPE_INT32: fp.defaultNumber = f->default_value_int32(); break;
        case CT::CPPTYPE_UINT32: fp.defaultNumber = f->default_value_uint32(); break;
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
        case CT::CPPTYPE_DOUBLE: fp.defaultNumber = f->default_value_double(); break;
        case CT::CPPTYPE_FLOAT: fp.defaultNumber = f->default_value_float(); break;
        case CT::CPPTYPE_BOOL:
            fp.defaultKind = D::Boolean;
            fp.defaultNumber = f->default_value_bool() ? 1 : 0;
            break;
        case CT::CPPTYPE_ENUM: fp.defaultNumber = f->default_value_enum()->number(); break;
        case CT::CPPTYPE_STRING:
            fp.defaultKind = D::Text;
            fp.defaultText = f->default_value_string();
            break;
        case CT::CPPTYPE_MESSAGE: break;
    }
}

struct MessagePlan {
    const gpb::Descriptor* type = nullptr;
    int id = 0;  // from 1; the slot of its key strings in a state's key cache
    std::vector<FieldPlan> fields;           // declaration order
    std::vector<std::uint16_t> dense;        // field number -> index + 1, for small numbers
    std::unordered_map<std::uint32_t, std::uint16_t> sparse;
    std::vector<std::vector<std::uint16_t>> oneofs;
    const FieldPlan* mapKey = nullptr;       // map entries only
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
        case T::TYPE_INT32: return Kind::Int32;
        case T::TYPE_INT64: return Kind::Int64;
        case T::TYPE_UINT32: return Kind::UInt32;
        case T::TYPE_UINT64: return Kind::UInt64;
        case T::TYPE_SINT32: return Kind::SInt32;
        case T::TYPE_SINT64: return Kind::SInt64;
        case T::TYPE_BOOL: return Kind::Bool;
        case T::TYPE_ENUM: return Kind::Enum;
        case T::TYPE_FIXED32: return Kind::Fixed32;
        case T::TYPE_SFIXED32: return Kind::SFixed32;
        case T::TYPE_FLOAT: return Kind::Float;
        case T::TYPE_FIXED64: return Kind::Fixed64;
        case T::TYPE_SFIXED64: return Kind::SFixed64;
        case T::TYPE_DOUBLE: return Kind::Double;
        case T::TYPE_STRING: return Kind::String;
        case T::TYPE_BYTES: return Kind::Bytes;
        case T::TYPE_MESSAGE: return Kind::Message;
        case T::TYPE_GROUP: break;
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
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

// One scalar field's value as read from the wire, held until the message's table is filled.
struct Slot {
    bool present = false;
    std::uint64_t bits = 0;  // the varint, or the fixed-width bytes
    const std::uint8_t* text = nullptr;
    std::size_t size = 0;
};

class Decoder {
public:
    explicit Decoder(lua_State* L) : L_(L) {}

    /// Decodes into the table on top of the stack (made first when `fresh`); leaves it there.
    /// Scalars are held in slots while the bytes are read and set once each at the end, so a
    /// field is never written twice (default, then value).
    bool Message(const MessagePlan& m, const std::uint8_t* p, const std::uint8_t* end, int depth, bool fresh) {
        if (depth > kMaxDepth) throw std::runtime_error("message nested too deep");
        if (!lua_checkstack(L_, 16)) throw std::runtime_error("stack overflow");
        // Field names come from the state's key cache: pushing them as new strings would hash
        // every name of every row.
        PushKeys(m);
        if (fresh)
            lua_createtable(L_, 0, static_cast<int>(m.fields.size()));
        else
            lua_insert(L_, -2);
        const int table = lua_gettop(L_);
        const int keys = table - 1;
        const std::size_t base = slots_.size();
        slots_.resize(base + m.fields.size());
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
                    value.present = true;
                    slots_[base + static_cast<std::size_t>(f->index - 1)] = value;
                } else if (!Field(m, *f, keys, table, base, p, end, depth)) {
                    return false;
                }
            } else if (Skip(wire, number, p, end, depth)) {
                unknown.append(reinterpret_cast<const char*>(fieldStart), static_cast<std::size_t>(p - fieldStart));
            } else {
                return false;
            }
        }
        for (const FieldPlan& f : m.fields) {
            const Slot& slot = slots_[base + static_cast<std::size_t>(f.index - 1)];
            if (f.repeated) {
                if (!fresh || slot.present) continue;
                PushName(f, keys);
                lua_createtable(L_, 0, 0);
            } else if (f.kind == Kind::Message) {
                continue;  // set as read; absent ones stay nil, so scripts can test for them
            } else if (slot.present) {
                PushName(f, keys);
                Push(f, slot);
            } else if (fresh && f.oneof < 0) {
                PushName(f, keys);
                PushDefault(f);
            } else {
                continue;
            }
            lua_rawset(L_, table);
        }
        slots_.resize(base);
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

    static bool Length(const std::uint8_t*& p, const std::uint8_t* end, const std::uint8_t*& start, std::size_t& n) {
        std::uint64_t len = 0;
        if (!Varint(p, end, len) || len > static_cast<std::uint64_t>(end - p) || len > 0x7FFFFFFF) return false;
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

    void PushKeys(const MessagePlan& m) {
        lua_rawgeti(L_, cache_, m.id);
        if (!lua_isnil(L_, -1)) return;
        lua_pop(L_, 1);
        lua_createtable(L_, static_cast<int>(m.fields.size()), 0);
        for (const FieldPlan& f : m.fields) {
            lua_pushlstring(L_, f.name.data(), f.name.size());
            lua_rawseti(L_, -2, f.index);
        }
        lua_pushvalue(L_, -1);
        lua_rawseti(L_, cache_, m.id);
    }

    void PushDefault(const FieldPlan& f) {
        switch (f.defaultKind) {
            case FieldPlan::Default::Number: lua_pushnumber(L_, f.defaultNumber); break;
            case FieldPlan::Default::Boolean: lua_pushboolean(L_, f.defaultNumber != 0); break;
            case FieldPlan::Default::Text: lua_pushlstring(L_, f.defaultText.data(), f.defaultText.size()); break;
        }
    }

    /// Reads one scalar value of `f`'s kind from the wire.
    static bool Read(const FieldPlan& f, const std::uint8_t*& p, const std::uint8_t* end, Slot& out) {
        switch (f.wire) {
            case kVarint: return Varint(p, end, out.bits);
            case kFixed32: {
                std::uint32_t v = 0;
                if (!Fixed(p, end, v)) return false;
                out.bits = v;
                return true;
            }
            case kFixed64: return Fixed(p, end, out.bits);
            case kLength:
                if (!Length(p, end, out.text, out.size)) return false;
                return !f.checkUtf8 || ValidUtf8(out.text, out.size);
            default: return false;
        }
    }

    void Push(const FieldPlan& f, const Slot& v) {
        switch (f.kind) {
            case Kind::Fixed32: lua_pushnumber(L_, static_cast<std::uint32_t>(v.bits)); break;
            case Kind::SFixed32: lua_pushnumber(L_, static_cast<std::int32_t>(static_cast<std::uint32_t>(v.bits))); break;
            case Kind::Float: {
                float x = 0;
                const auto bits = static_cast<std::uint32_t>(v.bits);
                std::memcpy(&x, &bits, sizeof x);
                lua_pushnumber(L_, x);
                break;
            }
            case Kind::Fixed64: bind::PushUInt64(L_, v.bits); break;
            case Kind::SFixed64: bind::PushInt64(L_, static_cast<std::int64_t>(v.bits)); break;
            case Kind::Double: {
                double x = 0;
                std::memcpy(&x, &v.bits, sizeof x);
                lua_pushnumber(L_, x);
                break;
            }
            case Kind::String:
            case Kind::Bytes: lua_pushlstring(L_, reinterpret_cast<const char*>(v.text), v.size); break;
            default: PushVarint(f.kind, v.bits); break;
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
            case Kind::Int32: lua_pushnumber(L_, static_cast<std::int32_t>(v)); break;
            case Kind::Enum: lua_pushinteger(L_, static_cast<std::int32_t>(v)); break;
            case Kind::UInt32: lua_pushnumber(L_, static_cast<std::uint32_t>(v)); break;
            case Kind::Int64: bind::PushInt64(L_, static_cast<std::int64_t>(v)); break;
            case Kind::UInt64: bind::PushUInt64(L_, v); break;
            case Kind::SInt32: {
                const auto n = static_cast<std::uint32_t>(v);
                lua_pushnumber(L_, static_cast<std::int32_t>((n >> 1) ^ (~(n & 1) + 1)));
                break;
            }
            case Kind::SInt64: bind::PushInt64(L_, static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1))); break;
            case Kind::Bool: lua_pushboolean(L_, v != 0); break;
            default: lua_pushnil(L_); break;
        }
    }

    /// Pushes the array (or map) table of a repeated field, made on its first element (a merged
    /// message already holds its arrays).
    void PushArray(const FieldPlan& f, int keys, int table, std::size_t base) {
        slots_[base + static_cast<std::size_t>(f.index - 1)].present = true;
        PushName(f, keys);
        lua_rawget(L_, table);
        if (lua_istable(L_, -1)) return;
        lua_pop(L_, 1);
        lua_createtable(L_, 0, 0);
        PushName(f, keys);
        lua_pushvalue(L_, -2);
        lua_rawset(L_, table);
    }

    bool Packed(const FieldPlan& f, int keys, int table, std::size_t base, const std::uint8_t*& p,
                const std::uint8_t* end) {
        const std::uint8_t* s = nullptr;
        std::size_t n = 0;
        if (!Length(p, end, s, n)) return false;
        PushArray(f, keys, table, base);
        const int array = lua_gettop(L_);
        int count = static_cast<int>(lua_objlen(L_, array));
        const std::uint8_t* q = s;
        const std::uint8_t* qend = s + n;
        while (q < qend) {
            if (!Scalar(f, q, qend)) return false;
            lua_rawseti(L_, array, ++count);
        }
        lua_settop(L_, array - 1);
        return true;
    }

    /// A repeated field's element, a map entry or a message field.
    bool Field(const MessagePlan& m, const FieldPlan& f, int keys, int table, std::size_t base,
               const std::uint8_t*& p, const std::uint8_t* end, int depth) {
        if (f.map) return MapEntry(f, keys, table, base, p, end, depth);
        if (f.repeated) {
            PushArray(f, keys, table, base);
            const int array = lua_gettop(L_);
            if (!Value(f, p, end, depth)) return false;
            lua_rawseti(L_, array, static_cast<int>(lua_objlen(L_, array)) + 1);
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
        return true;
    }

    void ClearOneof(const MessagePlan& m, const FieldPlan& f, int keys, int table, std::size_t base) {
        for (std::uint16_t i : m.oneofs[static_cast<std::size_t>(f.oneof)]) {
            const FieldPlan& other = m.fields[i];
            if (&other == &f) continue;
            slots_[base + i].present = false;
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

    bool SubMessage(const FieldPlan& f, const std::uint8_t*& p, const std::uint8_t* end, int depth, bool fresh) {
        const std::uint8_t* s = nullptr;
        std::size_t n = 0;
        if (!Length(p, end, s, n)) return false;
        return Message(*f.sub, s, s + n, depth + 1, fresh);
    }

    bool MapEntry(const FieldPlan& f, int keys, int table, std::size_t base, const std::uint8_t*& p,
                  const std::uint8_t* end, int depth) {
        const std::uint8_t* s = nullptr;
        std::size_t n = 0;
        if (!Length(p, end, s, n)) return false;
        const MessagePlan& entry = *f.sub;
        if (depth + 1 > kMaxDepth) throw std::runtime_error("message nested too deep");
        PushArray(f, keys, table, base);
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
                if (!Length(q, qend, vs, vn) || !Message(*ef->sub, vs, vs + vn, depth + 2, false)) return false;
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

    bool Skip(Wire wire, std::uint32_t number, const std::uint8_t*& p, const std::uint8_t* end, int depth) {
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
            default: return false;
        }
    }

    lua_State* L_;
    int cache_ = 0;
    std::vector<Slot> slots_;  // the scalar slots of every message being read, innermost last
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

bool PbWireTakes(const gpb::Descriptor* type) { return !PlanFor(type).reflectOnly; }

void PbWireForget() {
    Plans().clear();
    ++g_generation;
}

}  // namespace script
