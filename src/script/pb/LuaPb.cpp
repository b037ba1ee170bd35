/*
 * Gives scripts a Protocol Buffers codec driven by schemas loaded at run time instead of generated
 * classes. PbLoad builds the files of a descriptor set into the pool of one shared Codec, and the
 * other functions look their types up there, so a schema must be loaded before its types are used.
 * Encoding walks the schema's fields, fills a dynamic message from a Lua table and serializes it.
 * Decoding either hands the bytes to PbWireDecode or parses a dynamic message and pushes it as a
 * table. PbClear replaces the pool and the factory, so descriptors obtained earlier must not be
 * used after it.
 */
#include "src/script/pb/LuaPb.hpp"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "src/config/Schemas.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/pb/PbWire.hpp"

namespace gpb = google::protobuf;

namespace script {
namespace {

// The outermost message has depth 0 and the test is "greater than", so depth 64 still passes and
// depth 65 is refused. This also ends the recursion for a Lua table that contains itself.
constexpr int kMaxDepth = 64;

class ErrorCollector : public gpb::DescriptorPool::ErrorCollector {
  public:
    void AddError(const std::string& filename, const std::string& element, const gpb::Message*, ErrorLocation,
                  const std::string& message) override {
        // One build can report several errors; they are joined with "; " so the caller gets them
        // all in a single string.
        if (!text.empty()) text += "; ";
        text += fmt::format("{}: {}: {}", filename, element, message);
    }
    std::string text;
};

// The loaded schemas and what is needed to make messages of them. The factory uses the pool's
// descriptors, so the pool is declared first: members are built in this order and destroyed in
// reverse, which lets the factory go before its pool.
struct Codec {
    std::unique_ptr<gpb::DescriptorPool> pool = std::make_unique<gpb::DescriptorPool>();
    std::unique_ptr<gpb::DynamicMessageFactory> factory =
        std::make_unique<gpb::DynamicMessageFactory>(pool.get());
    // Filled only after a file was built, and compared by PbLoad to tell a harmless reload from a
    // conflicting one.
    std::map<std::string, std::string> files;  // name -> serialized FileDescriptorProto
    // Files in the order they were built, so imports come before the files that import them. The
    // pool owns the descriptors; these pointers die with it.
    std::vector<const gpb::FileDescriptor*> order;
};

Codec& TheCodec() {
    // Created on first use and shared by all Lua states of the process: a schema loaded from one
    // state is visible in the others.
    static Codec codec;
    return codec;
}

std::string_view Unqualified(std::string_view name) {
    // Descriptor names carry a leading dot in schemas and in this module's own results, but the
    // pool looks names up without it: ".game.Item" becomes "game.Item". Just one dot is removed.
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    return name;
}

const gpb::Descriptor* FindMessage(std::string_view name) {
    return TheCodec().pool->FindMessageTypeByName(std::string(Unqualified(name)));
}

// Turns the type name at idx into a descriptor for Encode and Decode. An unknown name throws, with
// the schema hint appended to the message, so callers need no null test.
const gpb::Descriptor* CheckMessage(lua_State* L, int idx) {
    std::string_view name = bind::Stack<std::string_view>::Get(L, idx);
    const gpb::Descriptor* d = FindMessage(name);
    if (!d)
        throw std::runtime_error(fmt::format("unknown type '{}'{}", name, config::NearestSchemaHint(name)));
    return d;
}

// Reports a Lua value of the wrong type under the field's full name. It leaves by a C++ exception,
// so the messages held by unique_ptr further up are freed on the way out.
[[noreturn]] void FieldError(const gpb::FieldDescriptor* f, const char* expected, lua_State* L, int idx) {
    throw std::runtime_error(fmt::format("bad field '{}' ({} expected, got {})", f->full_name(), expected,
                                         bind::TypeNameAt(L, idx)));
}

// ---------------------------------------------------------------- encode

void FillMessage(lua_State* L, int idx, gpb::Message& msg, int depth);

double CheckNumber(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    // The type is tested strictly because lua_tonumber would also accept a numeric string such as
    // "12".
    if (lua_type(L, idx) != LUA_TNUMBER) FieldError(f, "number", L, idx);
    return lua_tonumber(L, idx);
}

// Reads an integer field. Strings are accepted only for 64-bit types, since decoding gives large
// 64-bit values as decimal strings and those must encode again; for a 32-bit field a string ends
// in the "number expected" error. Fractions are cut toward zero, so 3.7 becomes 3.
template <class T>
T CheckInteger(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) == LUA_TSTRING && sizeof(T) == 8) {
        try {
            if constexpr (std::is_signed_v<T>)
                return static_cast<T>(bind::ToInt64(L, idx, true));
            else
                return static_cast<T>(bind::ToUInt64(L, idx, true));
        } catch (const bind::BindError&) {
            // The conversion error is replaced by one that names the field.
            FieldError(f, "number", L, idx);
        }
    }
    const double d = CheckNumber(L, idx, f);
    if constexpr (std::is_signed_v<T>) {
        if (!(d > -9.3e18 && d < 9.3e18)) FieldError(f, "integer in range", L, idx);
        return static_cast<T>(static_cast<std::int64_t>(d));
    } else {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused as well. Values between -1 and 0 pass and are stored as 0, so -0.5 gives 0 while
        // -1 is an error.
        if (!(d > -1 && d < 1.8e19)) FieldError(f, "integer in range", L, idx);
        return static_cast<T>(static_cast<std::uint64_t>(d < 0 ? 0 : d));
    }
}

// Accepts an enum value by name or by number. A name must exist in the field's enum, but a number
// is taken as it is, without a lookup.
int CheckEnum(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        const gpb::EnumValueDescriptor* v = f->enum_type()->FindValueByName(lua_tostring(L, idx));
        if (!v)
            throw std::runtime_error(fmt::format("bad field '{}' (no value '{}' in {})", f->full_name(),
                                                 lua_tostring(L, idx), f->enum_type()->full_name()));
        return v->number();
    }
    if (lua_type(L, idx) != LUA_TNUMBER) FieldError(f, "number or enum name", L, idx);
    return static_cast<int>(lua_tointeger(L, idx));
}

std::string CheckString(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER) FieldError(f, "string", L, idx);
    size_t n = 0;
    // For a number, lua_tolstring changes the stack slot itself into a string, which is why
    // FillMessage passes copies of map keys. The length is taken along so that zero bytes inside a
    // bytes field survive.
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

bool CheckBool(lua_State* L, int idx, const gpb::FieldDescriptor* f) {
    // Lua truthiness is not applied: 0, "true" or nil raise an error instead of being read as a
    // boolean.
    if (!lua_isboolean(L, idx)) FieldError(f, "boolean", L, idx);
    return lua_toboolean(L, idx) != 0;
}

// Stores the Lua value at idx in a singular field; FillMessage also uses it for the key and the
// value of a map entry. The index must be absolute, because a nested FillMessage pushes values
// while it still reads from idx.
void SetSingle(lua_State* L, int idx, gpb::Message& msg, const gpb::FieldDescriptor* f, int depth) {
    const gpb::Reflection* r = msg.GetReflection();
    using CT = gpb::FieldDescriptor::CppType;
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            r->SetInt32(&msg, f, CheckInteger<std::int32_t>(L, idx, f));
            break;
        case CT::CPPTYPE_INT64:
            r->SetInt64(&msg, f, CheckInteger<std::int64_t>(L, idx, f));
            break;
        case CT::CPPTYPE_UINT32:
            r->SetUInt32(&msg, f, CheckInteger<std::uint32_t>(L, idx, f));
            break;
        case CT::CPPTYPE_UINT64:
            r->SetUInt64(&msg, f, CheckInteger<std::uint64_t>(L, idx, f));
            break;
        case CT::CPPTYPE_DOUBLE:
            r->SetDouble(&msg, f, CheckNumber(L, idx, f));
            break;
        case CT::CPPTYPE_FLOAT:
            r->SetFloat(&msg, f, static_cast<float>(CheckNumber(L, idx, f)));
            break;
        case CT::CPPTYPE_BOOL:
            r->SetBool(&msg, f, CheckBool(L, idx, f));
            break;
        case CT::CPPTYPE_ENUM:
            r->SetEnumValue(&msg, f, CheckEnum(L, idx, f));
            break;
        case CT::CPPTYPE_STRING:
            r->SetString(&msg, f, CheckString(L, idx, f));
            break;
        case CT::CPPTYPE_MESSAGE:
            if (!lua_istable(L, idx)) FieldError(f, "table", L, idx);
            // MutableMessage creates the sub-message, so even an empty table marks the field as
            // present. Only this step raises the depth; scalars stay on the level of their
            // message.
            FillMessage(L, idx, *r->MutableMessage(&msg, f, TheCodec().factory.get()), depth + 1);
            break;
    }
}

// Counterpart of SetSingle for one array element: it appends, so the caller has to go through the
// Lua array in order. The same checks apply, and a nil element is an error rather than a skipped
// one.
void AddRepeated(lua_State* L, int idx, gpb::Message& msg, const gpb::FieldDescriptor* f, int depth) {
    const gpb::Reflection* r = msg.GetReflection();
    using CT = gpb::FieldDescriptor::CppType;
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            r->AddInt32(&msg, f, CheckInteger<std::int32_t>(L, idx, f));
            break;
        case CT::CPPTYPE_INT64:
            r->AddInt64(&msg, f, CheckInteger<std::int64_t>(L, idx, f));
            break;
        case CT::CPPTYPE_UINT32:
            r->AddUInt32(&msg, f, CheckInteger<std::uint32_t>(L, idx, f));
            break;
        case CT::CPPTYPE_UINT64:
            r->AddUInt64(&msg, f, CheckInteger<std::uint64_t>(L, idx, f));
            break;
        case CT::CPPTYPE_DOUBLE:
            r->AddDouble(&msg, f, CheckNumber(L, idx, f));
            break;
        case CT::CPPTYPE_FLOAT:
            r->AddFloat(&msg, f, static_cast<float>(CheckNumber(L, idx, f)));
            break;
        case CT::CPPTYPE_BOOL:
            r->AddBool(&msg, f, CheckBool(L, idx, f));
            break;
        case CT::CPPTYPE_ENUM:
            r->AddEnumValue(&msg, f, CheckEnum(L, idx, f));
            break;
        case CT::CPPTYPE_STRING:
            r->AddString(&msg, f, CheckString(L, idx, f));
            break;
        case CT::CPPTYPE_MESSAGE:
            if (!lua_istable(L, idx)) FieldError(f, "table", L, idx);
            FillMessage(L, idx, *r->AddMessage(&msg, f, TheCodec().factory.get()), depth + 1);
            break;
    }
}

}  // namespace

void PbKeepUnknownFields(lua_State* L, int table, std::string_view bytes);

namespace {

// Fields of tags the schema does not know, kept from decode to encode: the decoded table maps to
// their wire bytes in a weak-keyed registry table, so a script's round trip writes them again.
char kUnknownFieldsKey = 0;

// Leaves the registry table on top of the stack, creating it on first use in a Lua state. The
// address of kUnknownFieldsKey is the registry key, so it cannot clash with string keys of other
// modules.
void PushUnknownFieldsTable(lua_State* L) {
    lua_pushlightuserdata(L, &kUnknownFieldsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // With weak keys an entry does not keep its decoded table alive; once the script drops the
    // table, the collector may remove the entry with its bytes.
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &kUnknownFieldsKey);
    // The table is copied before the store, because lua_rawset pops key and value and the caller
    // still expects the table on top.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

/// Remembers the message's unknown fields for the table on top of the stack.
void KeepUnknownFields(lua_State* L, const gpb::Message& msg) {
    const gpb::UnknownFieldSet& unknown = msg.GetReflection()->GetUnknownFields(msg);
    // Messages without unknown fields get no entry, and RestoreUnknownFields then finds nil.
    if (unknown.empty()) return;
    std::string bytes;
    if (!unknown.SerializeToString(&bytes)) return;
    PbKeepUnknownFields(L, lua_gettop(L), bytes);
}

/// Writes back the unknown fields a decode kept for the table at idx.
void RestoreUnknownFields(lua_State* L, int idx, gpb::Message& msg) {
    PushUnknownFieldsTable(L);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    size_t n = 0;
    const char* bytes = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
    // The pointer belongs to the Lua string, so parsing happens while that string is still on the
    // stack; the pop comes afterwards.
    if (bytes) msg.GetReflection()->MutableUnknownFields(&msg)->ParseFromArray(bytes, static_cast<int>(n));
    lua_pop(L, 2);
}

// Fills msg from the table at the absolute index idx. The loop follows the schema, not the table,
// so keys the schema does not name are ignored without an error, and a nil field simply stays
// unset.
void FillMessage(lua_State* L, int idx, gpb::Message& msg, int depth) {
    if (depth > kMaxDepth) throw std::runtime_error("table nested too deep (a cycle?)");
    // Room is reserved again on each level, since the outer levels keep their field values, keys
    // and tables on the stack during the recursion.
    if (!lua_checkstack(L, 8)) throw std::runtime_error("stack overflow");
    const gpb::Descriptor* d = msg.GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const gpb::FieldDescriptor* f = d->field(i);
        lua_getfield(L, idx, f->name().c_str());
        const int v = lua_gettop(L);
        if (lua_isnil(L, v)) {
            lua_pop(L, 1);
            continue;
        }
        // Map fields also count as repeated in the descriptor, so this test has to come before
        // is_repeated.
        if (f->is_map()) {
            if (!lua_istable(L, v)) FieldError(f, "table", L, v);
            const gpb::Descriptor* entry = f->message_type();
            const gpb::FieldDescriptor* keyField = entry->map_key();
            const gpb::FieldDescriptor* valueField = entry->map_value();
            // A nil key starts the traversal. After each lua_next the key lies below its value;
            // popping only the value leaves the key there for the next step.
            lua_pushnil(L);
            while (lua_next(L, v)) {
                // On the wire a map is a repeated list of key and value entries, so one entry
                // message is added per Lua pair. The traversal order of lua_next is unspecified,
                // and so is the order of the entries.
                gpb::Message* e = msg.GetReflection()->AddMessage(&msg, f, TheCodec().factory.get());
                // Keys are copied: converting a number key in place would break lua_next.
                lua_pushvalue(L, -2);
                SetSingle(L, lua_gettop(L), *e, keyField, depth);
                lua_pop(L, 1);
                SetSingle(L, lua_gettop(L), *e, valueField, depth);
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (!lua_istable(L, v)) FieldError(f, "table", L, v);
            // Only the slots from 1 to the table's length are encoded; string keys and other
            // entries outside that range are left out.
            const int n = static_cast<int>(lua_objlen(L, v));
            for (int k = 1; k <= n; ++k) {
                lua_rawgeti(L, v, k);
                AddRepeated(L, lua_gettop(L), msg, f, depth);
                lua_pop(L, 1);
            }
        } else {
            SetSingle(L, v, msg, f, depth);
        }
        lua_pop(L, 1);
    }
    // Runs for nested tables too, as each goes through FillMessage, so unknown fields return to
    // the level they were read from.
    RestoreUnknownFields(L, idx, msg);
}

// ---------------------------------------------------------------- decode

void PushMessage(lua_State* L, const gpb::Message& msg, int depth);

// Pushes exactly one Lua value for a singular field or for one half of a map entry; the callers
// store it at once and depend on that count.
void PushSingle(lua_State* L, const gpb::Message& msg, const gpb::FieldDescriptor* f, int depth) {
    const gpb::Reflection* r = msg.GetReflection();
    using CT = gpb::FieldDescriptor::CppType;
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            lua_pushnumber(L, r->GetInt32(msg, f));
            break;
        case CT::CPPTYPE_INT64:
            // Lua numbers hold integers exactly only up to 2^53, so 64-bit values go through the
            // bind helper, while 32-bit ones always fit and are pushed directly.
            bind::PushInt64(L, r->GetInt64(msg, f));
            break;
        case CT::CPPTYPE_UINT32:
            lua_pushnumber(L, r->GetUInt32(msg, f));
            break;
        case CT::CPPTYPE_UINT64:
            bind::PushUInt64(L, r->GetUInt64(msg, f));
            break;
        case CT::CPPTYPE_DOUBLE:
            lua_pushnumber(L, r->GetDouble(msg, f));
            break;
        case CT::CPPTYPE_FLOAT:
            lua_pushnumber(L, r->GetFloat(msg, f));
            break;
        case CT::CPPTYPE_BOOL:
            lua_pushboolean(L, r->GetBool(msg, f));
            break;
        case CT::CPPTYPE_ENUM:
            // The plain number is pushed, without a name lookup, so a value the schema does not
            // list still reaches the script.
            lua_pushinteger(L, r->GetEnumValue(msg, f));
            break;
        case CT::CPPTYPE_STRING: {
            // GetStringReference may return the message's own string or fill scratch, so scratch
            // must live until Lua has copied the bytes.
            std::string scratch;
            const std::string& s = r->GetStringReference(msg, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case CT::CPPTYPE_MESSAGE:
            PushMessage(L, r->GetMessage(msg, f), depth + 1);
            break;
    }
}

// Pushes element k, counted from 0 as reflection does; the caller shifts it to Lua's count from 1.
void PushRepeated(lua_State* L, const gpb::Message& msg, const gpb::FieldDescriptor* f, int k, int depth) {
    const gpb::Reflection* r = msg.GetReflection();
    using CT = gpb::FieldDescriptor::CppType;
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            lua_pushnumber(L, r->GetRepeatedInt32(msg, f, k));
            break;
        case CT::CPPTYPE_INT64:
            bind::PushInt64(L, r->GetRepeatedInt64(msg, f, k));
            break;
        case CT::CPPTYPE_UINT32:
            lua_pushnumber(L, r->GetRepeatedUInt32(msg, f, k));
            break;
        case CT::CPPTYPE_UINT64:
            bind::PushUInt64(L, r->GetRepeatedUInt64(msg, f, k));
            break;
        case CT::CPPTYPE_DOUBLE:
            lua_pushnumber(L, r->GetRepeatedDouble(msg, f, k));
            break;
        case CT::CPPTYPE_FLOAT:
            lua_pushnumber(L, r->GetRepeatedFloat(msg, f, k));
            break;
        case CT::CPPTYPE_BOOL:
            lua_pushboolean(L, r->GetRepeatedBool(msg, f, k));
            break;
        case CT::CPPTYPE_ENUM:
            lua_pushinteger(L, r->GetRepeatedEnumValue(msg, f, k));
            break;
        case CT::CPPTYPE_STRING: {
            std::string scratch;
            const std::string& s = r->GetRepeatedStringReference(msg, f, k, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case CT::CPPTYPE_MESSAGE:
            PushMessage(L, r->GetRepeatedMessage(msg, f, k), depth + 1);
            break;
    }
}

// Builds a new table for msg and leaves it on top of the stack. The depth limit matches the one
// for encoding.
void PushMessage(lua_State* L, const gpb::Message& msg, int depth) {
    if (depth > kMaxDepth) throw std::runtime_error("message nested too deep");
    if (!lua_checkstack(L, 8)) throw std::runtime_error("stack overflow");
    const gpb::Descriptor* d = msg.GetDescriptor();
    const gpb::Reflection* r = msg.GetReflection();
    lua_createtable(L, 0, d->field_count());
    for (int i = 0; i < d->field_count(); ++i) {
        const gpb::FieldDescriptor* f = d->field(i);
        if (f->is_map()) {
            const int n = r->FieldSize(msg, f);
            // An empty map or array still yields an empty table, so scripts can loop over it
            // without a nil test.
            lua_createtable(L, 0, n);
            for (int k = 0; k < n; ++k) {
                const gpb::Message& e = r->GetRepeatedMessage(msg, f, k);
                PushSingle(L, e, f->message_type()->map_key(), depth);
                PushSingle(L, e, f->message_type()->map_value(), depth);
                // Stores the pair and pops both. When a key occurs twice, the later entry replaces
                // the earlier one.
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            const int n = r->FieldSize(msg, f);
            lua_createtable(L, n, 0);
            for (int k = 0; k < n; ++k) {
                PushRepeated(L, msg, f, k, depth);
                // Element 0 goes to slot 1, element 1 to slot 2, and so on.
                lua_rawseti(L, -2, k + 1);
            }
        } else if (f->cpp_type() == gpb::FieldDescriptor::CPPTYPE_MESSAGE || f->real_containing_oneof()) {
            // Sub-messages and oneof members only when present, so scripts can test for them.
            if (!r->HasField(msg, f)) continue;
            PushSingle(L, msg, f, depth);
        } else {
            // Plain scalars are pushed even when unset, which gives their default. That includes
            // proto3 "optional" scalars: their oneof is synthetic, and real_containing_oneof does
            // not report it.
            PushSingle(L, msg, f, depth);
        }
        lua_setfield(L, -2, f->name().c_str());
    }
    // The finished table must be on top here, since KeepUnknownFields takes the top slot as the
    // key.
    KeepUnknownFields(L, msg);
}

// ---------------------------------------------------------------- loading

bool BuildFile(const std::string& name, const std::map<std::string, gpb::FileDescriptorProto>& set,
               std::set<std::string>& building, std::string& error) {
    // Builds one file after its imports, depth first. If a.proto imports b.proto, the call for a
    // first builds b, then a, and a later call for b returns at the pool test below.
    Codec& c = TheCodec();
    if (c.pool->FindFileByName(name)) return true;
    auto it = set.find(name);
    if (it == set.end()) {
        // An import must be in the pool already or in the same set. The pool has no other source,
        // so even the standard google/protobuf files have to be supplied.
        error = fmt::format("missing dependency '{}'", name);
        return false;
    }
    // Names are not removed from the set again. That works because a finished file is caught by
    // the pool test above, so a second insert can only meet a file whose imports are still being
    // built.
    if (!building.insert(name).second) {
        error = fmt::format("import cycle at '{}'", name);
        return false;
    }
    for (const std::string& dep : it->second.dependency())
        if (!BuildFile(dep, set, building, error)) return false;
    ErrorCollector errors;
    const gpb::FileDescriptor* file = c.pool->BuildFileCollectingErrors(it->second, &errors);
    if (!file) {
        error = errors.text.empty() ? fmt::format("cannot build '{}'", name) : errors.text;
        return false;
    }
    // Recorded only after success, so files and order list just what the pool really holds.
    c.files[name] = it->second.SerializeAsString();
    c.order.push_back(file);
    return true;
}

// ---------------------------------------------------------------- Lua functions

int Load(lua_State* L) {
    std::string_view bytes = bind::Stack<std::string_view>::Get(L, 1);
    std::string error;
    // A bad set is returned as false and a message, not raised, so scripts can handle it without
    // pcall.
    if (PbLoad(bytes, &error)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
}

int Encode(lua_State* L) {
    const gpb::Descriptor* d = CheckMessage(L, 1);
    if (!lua_istable(L, 2)) bind::ThrowArgType(L, 2, "table");
    // The factory owns the prototype, and New makes a separate message that this function owns.
    std::unique_ptr<gpb::Message> msg(TheCodec().factory->GetPrototype(d)->New());
    FillMessage(L, 2, *msg, 0);
    std::string out;
    // The partial form does not insist on required fields, so a table that lacks some still
    // encodes.
    if (!msg->SerializePartialToString(&out))
        throw std::runtime_error(fmt::format("cannot encode '{}'", d->full_name()));
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int Decode(lua_State* L) {
    const gpb::Descriptor* d = CheckMessage(L, 1);
    std::string_view bytes = bind::Stack<std::string_view>::Get(L, 2);
    // Types that PbWire takes are decoded straight from the bytes and skip the dynamic message;
    // the rest follow the path below. Both report bad bytes with the same text.
    if (PbWireTakes(d)) {
        if (!PbWireDecode(L, d, bytes))
            throw std::runtime_error(fmt::format("bad bytes for '{}'", d->full_name()));
        return 1;
    }
    std::unique_ptr<gpb::Message> msg(TheCodec().factory->GetPrototype(d)->New());
    if (!msg->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw std::runtime_error(fmt::format("bad bytes for '{}'", d->full_name()));
    PushMessage(L, *msg, 0);
    return 1;
}

// Looks for a message first, then for an enum. For a message game.Item the results are
// ".game.Item", "Item" and "message". An unknown name gives nil here, whereas Fields throws.
int Type(lua_State* L) {
    std::string name(Unqualified(bind::Stack<std::string_view>::Get(L, 1)));
    const gpb::DescriptorPool& pool = *TheCodec().pool;
    if (const gpb::Descriptor* d = pool.FindMessageTypeByName(name)) {
        lua_pushstring(L, ("." + d->full_name()).c_str());
        lua_pushstring(L, d->name().c_str());
        lua_pushliteral(L, "message");
        return 3;
    }
    if (const gpb::EnumDescriptor* e = pool.FindEnumTypeByName(name)) {
        lua_pushstring(L, ("." + e->full_name()).c_str());
        lua_pushstring(L, e->name().c_str());
        lua_pushliteral(L, "enum");
        return 3;
    }
    lua_pushnil(L);
    return 1;
}

// Iterators walk a table built up front: the pool may change while a script iterates.
int NextRow(lua_State* L) {
    // Upvalue 1 holds the rows and upvalue 2 the index of the last row returned. It starts at 0,
    // so the first call returns row 1; the position is written back before the row is read.
    const int i = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2))) + 1;
    lua_pushinteger(L, i);
    lua_replace(L, lua_upvalueindex(2));
    lua_rawgeti(L, lua_upvalueindex(1), i);
    // Past the last row the nil itself is returned, which ends a generic for loop.
    if (lua_isnil(L, -1)) return 1;
    const int row = lua_gettop(L);
    const int n = static_cast<int>(lua_objlen(L, row));
    for (int k = 1; k <= n; ++k) lua_rawgeti(L, row, k);
    // The row table lies below its unpacked columns and is taken out, so that the top n values are
    // exactly the results.
    lua_remove(L, row);
    return n;
}

// Expects the table of rows on top of the stack. The closure takes it and the starting index 0 as
// upvalues, so the iterator alone is left, with a position of its own.
void PushRowIterator(lua_State* L) {
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, &NextRow, 2);
}

// Appends a row for the message, then its enums, then its nested messages recursively. The table
// of rows must be on top on entry and is on top again on return. The counter n is shared by
// reference, so the rows stay numbered without gaps.
void AddTypes(lua_State* L, const gpb::Descriptor* d, int& n) {
    lua_createtable(L, 3, 0);
    lua_pushstring(L, ("." + d->full_name()).c_str());
    lua_rawseti(L, -2, 1);
    lua_pushstring(L, d->name().c_str());
    lua_rawseti(L, -2, 2);
    lua_pushliteral(L, "message");
    lua_rawseti(L, -2, 3);
    lua_rawseti(L, -2, ++n);
    for (int k = 0; k < d->enum_type_count(); ++k) {
        const gpb::EnumDescriptor* e = d->enum_type(k);
        lua_createtable(L, 3, 0);
        lua_pushstring(L, ("." + e->full_name()).c_str());
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, e->name().c_str());
        lua_rawseti(L, -2, 2);
        lua_pushliteral(L, "enum");
        lua_rawseti(L, -2, 3);
        lua_rawseti(L, -2, ++n);
    }
    // A map field makes the schema compiler generate a nested entry type; those are left out,
    // since no script author declared them.
    for (int k = 0; k < d->nested_type_count(); ++k)
        if (!d->nested_type(k)->options().map_entry()) AddTypes(L, d->nested_type(k), n);
}

int Types(lua_State* L) {
    lua_newtable(L);
    int n = 0;
    // Goes by build order, so types of imported files are listed before those of the files
    // importing them.
    for (const gpb::FileDescriptor* file : TheCodec().order) {
        for (int k = 0; k < file->message_type_count(); ++k) AddTypes(L, file->message_type(k), n);
        for (int k = 0; k < file->enum_type_count(); ++k) {
            const gpb::EnumDescriptor* e = file->enum_type(k);
            lua_createtable(L, 3, 0);
            lua_pushstring(L, ("." + e->full_name()).c_str());
            lua_rawseti(L, -2, 1);
            lua_pushstring(L, e->name().c_str());
            lua_rawseti(L, -2, 2);
            lua_pushliteral(L, "enum");
            lua_rawseti(L, -2, 3);
            lua_rawseti(L, -2, ++n);
        }
    }
    PushRowIterator(L);
    return 1;
}

const char* LabelName(const gpb::FieldDescriptor* f) {
    // Map fields come out as "repeated" too, and a plain proto3 field, which has no label, as
    // "optional".
    if (f->is_repeated()) return "repeated";
    if (f->is_required()) return "required";
    return "optional";
}

void PushDefault(lua_State* L, const gpb::FieldDescriptor* f) {
    using CT = gpb::FieldDescriptor::CppType;
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            lua_pushnumber(L, f->default_value_int32());
            break;
        case CT::CPPTYPE_INT64:
            bind::PushInt64(L, f->default_value_int64());
            break;
        case CT::CPPTYPE_UINT32:
            lua_pushnumber(L, f->default_value_uint32());
            break;
        case CT::CPPTYPE_UINT64:
            bind::PushUInt64(L, f->default_value_uint64());
            break;
        case CT::CPPTYPE_DOUBLE:
            lua_pushnumber(L, f->default_value_double());
            break;
        case CT::CPPTYPE_FLOAT:
            lua_pushnumber(L, f->default_value_float());
            break;
        case CT::CPPTYPE_BOOL:
            lua_pushboolean(L, f->default_value_bool());
            break;
        case CT::CPPTYPE_ENUM:
            lua_pushinteger(L, f->default_value_enum()->number());
            break;
        case CT::CPPTYPE_STRING:
            lua_pushstring(L, f->default_value_string().c_str());
            break;
        case CT::CPPTYPE_MESSAGE:
            // Messages have no default value, but a nil is still pushed because the caller stores
            // one value whatever the type.
            lua_pushnil(L);
            break;
    }
}

int Fields(lua_State* L) {
    std::string name(Unqualified(bind::Stack<std::string_view>::Get(L, 1)));
    const gpb::DescriptorPool& pool = *TheCodec().pool;
    lua_newtable(L);
    if (const gpb::Descriptor* d = pool.FindMessageTypeByName(name)) {
        for (int i = 0; i < d->field_count(); ++i) {
            const gpb::FieldDescriptor* f = d->field(i);
            // Columns are name, number, type, default and label. Message and enum types are given
            // by full name with a leading dot, scalars by their schema keyword: an int32 field id
            // = 1 gives "id", 1, "int32", 0, "optional".
            lua_createtable(L, 5, 0);
            lua_pushstring(L, f->name().c_str());
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, f->number());
            lua_rawseti(L, -2, 2);
            if (f->message_type())
                lua_pushstring(L, ("." + f->message_type()->full_name()).c_str());
            else if (f->enum_type())
                lua_pushstring(L, ("." + f->enum_type()->full_name()).c_str());
            else
                lua_pushstring(L, f->type_name());
            lua_rawseti(L, -2, 3);
            PushDefault(L, f);
            lua_rawseti(L, -2, 4);
            lua_pushstring(L, LabelName(f));
            lua_rawseti(L, -2, 5);
            lua_rawseti(L, -2, i + 1);
        }
    } else if (const gpb::EnumDescriptor* e = pool.FindEnumTypeByName(name)) {
        // Enum rows have two columns and follow the order of declaration; values sharing a number
        // get a row each.
        for (int i = 0; i < e->value_count(); ++i) {
            lua_createtable(L, 2, 0);
            lua_pushstring(L, e->value(i)->name().c_str());
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, e->value(i)->number());
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, i + 1);
        }
    } else {
        throw std::runtime_error(fmt::format("unknown type '{}'", name));
    }
    PushRowIterator(L);
    return 1;
}

int EnumValue(lua_State* L) {
    std::string name(Unqualified(bind::Stack<std::string_view>::Get(L, 1)));
    const gpb::EnumDescriptor* e = TheCodec().pool->FindEnumTypeByName(name);
    if (!e) throw std::runtime_error(fmt::format("unknown enum '{}'", name));
    // The type of the second argument sets the direction: a number is turned into a name, a string
    // into a number. The string "1" counts as a name. A value the enum lacks gives nil, but an
    // unknown enum throws.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const gpb::EnumValueDescriptor* v = e->FindValueByNumber(static_cast<int>(lua_tointeger(L, 2)));
        if (v)
            lua_pushstring(L, v->name().c_str());
        else
            lua_pushnil(L);
        return 1;
    }
    const gpb::EnumValueDescriptor* v =
        e->FindValueByName(std::string(bind::Stack<std::string_view>::Get(L, 2)));
    if (v)
        lua_pushinteger(L, v->number());
    else
        lua_pushnil(L);
    return 1;
}

int Clear(lua_State* L) {
    // An argument is refused rather than ignored, as the call would otherwise wipe all schemas
    // when the script meant a single type.
    if (!lua_isnoneornil(L, 1))
        throw std::runtime_error("clearing one type is not supported; call pb.clear()");
    PbClear();
    return 0;
}

struct Entry {
    const char* name;
    lua_CFunction fn;
    bind::MemberInfo info;
};

// luaopen_pb hands out the addresses of the info members, so this array must keep static lifetime
// and must not be moved into a function's locals.
Entry kEntries[] = {
    {"load", &bind::Thunk<&Load>, {"pb.load"}},       {"encode", &bind::Thunk<&Encode>, {"pb.encode"}},
    {"decode", &bind::Thunk<&Decode>, {"pb.decode"}}, {"type", &bind::Thunk<&Type>, {"pb.type"}},
    {"types", &bind::Thunk<&Types>, {"pb.types"}},    {"fields", &bind::Thunk<&Fields>, {"pb.fields"}},
    {"enum", &bind::Thunk<&EnumValue>, {"pb.enum"}},  {"clear", &bind::Thunk<&Clear>, {"pb.clear"}},
};

}  // namespace

bool PbLoad(std::string_view descriptorSet, std::string* error) {
    gpb::FileDescriptorSet set;
    std::string why;
    if (!set.ParseFromArray(descriptorSet.data(), static_cast<int>(descriptorSet.size()))) {
        why = "bad descriptor set bytes";
    } else {
        Codec& c = TheCodec();
        std::map<std::string, gpb::FileDescriptorProto> files;
        for (const auto& f : set.file()) {
            auto known = c.files.find(f.name());
            // The content is compared in serialized form. An equal file passes on and BuildFile
            // finds it in the pool; a different one stops the load before anything of this set has
            // been built.
            if (known != c.files.end() && known->second != f.SerializeAsString()) {
                why = fmt::format("'{}' is already loaded with other content", f.name());
                break;
            }
            // If the set names a file twice, the later copy wins.
            files[f.name()] = f;
        }
        std::set<std::string> building;
        // Files are tried in name order, and BuildFile pulls imports forward. The first failure
        // ends the loop; files built before it remain loaded.
        if (why.empty())
            for (const auto& [name, proto] : files)
                if (!BuildFile(name, files, building, why)) break;
    }
    if (why.empty()) return true;
    if (error) *error = why;
    return false;
}

void PbPushMessage(lua_State* L, const gpb::Message& msg) {
    PushMessage(L, msg, 0);
}

namespace {
int AbsIndex(lua_State* L, int idx) {
    // Turns a relative index into an absolute one: with five values on the stack, -1 becomes 5.
    // The registry and upvalue pseudo-indices are at or below LUA_REGISTRYINDEX and stay
    // unchanged.
    return idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
}
}  // namespace

void PbKeepUnknownFields(lua_State* L, int table, std::string_view bytes) {
    // Must come before the push below, which would make a relative index point at another value.
    table = AbsIndex(L, table);
    PushUnknownFieldsTable(L);
    lua_pushvalue(L, table);
    lua_pushlstring(L, bytes.data(), bytes.size());
    // Replaces bytes kept earlier for the same table; the final pop leaves the stack as it was
    // found.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

std::string PbUnknownFields(lua_State* L, int table) {
    table = AbsIndex(L, table);
    PushUnknownFieldsTable(L);
    lua_pushvalue(L, table);
    lua_rawget(L, -2);
    std::string bytes;
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // The bytes are copied before the pop, because Lua may free its string once nothing refers
        // to it.
        bytes.assign(s, n);
    }
    lua_pop(L, 2);
    return bytes;
}

const gpb::Descriptor* PbFindMessage(std::string_view name) {
    // The descriptor belongs to the pool, so callers must not hold it across PbClear.
    return FindMessage(name);
}

gpb::MessageFactory& PbMessageFactory() {
    // PbClear destroys this factory and makes another, so the reference should be fetched anew
    // instead of stored.
    return *TheCodec().factory;
}

void PbClear() {
    // Comes first, while the old descriptors still exist.
    PbWireForget();
    Codec& c = TheCodec();
    // The factory refers to descriptors in the pool, so it has to be gone before the assignment
    // below destroys the old pool.
    c.factory.reset();
    c.pool = std::make_unique<gpb::DescriptorPool>();
    c.factory = std::make_unique<gpb::DynamicMessageFactory>(c.pool.get());
    c.files.clear();
    // These pointers led into the old pool, and Types would otherwise follow them.
    c.order.clear();
}

}  // namespace script

extern "C" int luaopen_pb(lua_State* L) {
    lua_createtable(L, 0, static_cast<int>(std::size(script::kEntries)));
    for (auto& e : script::kEntries) {
        // The entry's info becomes upvalue 1 of its thunk. The module table is only returned, not
        // stored as a global here.
        lua_pushlightuserdata(L, &e.info);
        lua_pushcclosure(L, e.fn, 1);
        lua_setfield(L, -2, e.name);
    }
    return 1;
}
