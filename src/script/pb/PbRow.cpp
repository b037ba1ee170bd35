/*
 * Presents protobuf messages to Lua as read-only userdata that read fields through reflection at
 * the moment a script asks for them. PushPbRow boxes a message pointer with its owner, and
 * indexing the box looks the field up by name and converts its value. A nested message becomes
 * another box sharing the same owner, so no message is copied on the way. Every metamethod first
 * checks its argument with TestRow.
 */
#include "src/script/bind/PbRow.hpp"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

namespace gpb = google::protobuf;

namespace script::bind {
namespace {

constexpr const char* kMeta = "vor.PbRow";

// The message pointer owns nothing; `keep` holds the owner alive for as long as Lua holds the box.
struct RowBox {
    const gpb::Message* message;
    std::shared_ptr<const void> keep;
};

// Returns null unless the value's metatable is the one registered under kMeta, so userdata of
// other kinds is never cast. The stack is left as it was found.
RowBox* TestRow(lua_State* L, int idx) {
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return nullptr;
    luaL_getmetatable(L, kMeta);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? static_cast<RowBox*>(p) : nullptr;
}

// Pushes exactly one value: element `index` (from 0) of a repeated field, or the singular field
// when `index` is negative.
void PushField(lua_State* L, const RowBox& row, const gpb::FieldDescriptor* f, int index) {
    const gpb::Message& m = *row.message;
    const gpb::Reflection* r = m.GetReflection();
    const bool rep = index >= 0;
    using CT = gpb::FieldDescriptor::CppType;
    switch (f->cpp_type()) {
        case CT::CPPTYPE_INT32:
            lua_pushnumber(L, rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
            break;
        case CT::CPPTYPE_INT64:
            PushInt64(L, rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
            break;
        case CT::CPPTYPE_UINT32:
            lua_pushnumber(L, rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
            break;
        case CT::CPPTYPE_UINT64:
            PushUInt64(L, rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
            break;
        case CT::CPPTYPE_DOUBLE:
            lua_pushnumber(L, rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
            break;
        case CT::CPPTYPE_FLOAT:
            lua_pushnumber(L, rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
            break;
        case CT::CPPTYPE_BOOL:
            lua_pushboolean(L, rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f));
            break;
        case CT::CPPTYPE_ENUM:
            lua_pushinteger(L, rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f));
            break;
        case CT::CPPTYPE_STRING: {
            // Reflection may return a reference into the message or into `scratch`, so `scratch`
            // must outlive the push, which copies the bytes.
            std::string scratch;
            const std::string& s = rep ? r->GetRepeatedStringReference(m, f, index, &scratch)
                                       : r->GetStringReference(m, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case CT::CPPTYPE_MESSAGE:
            // An unset message field yields its default instance, so scripts get an empty row
            // here, not nil.
            PushPbRow(L, {rep ? &r->GetRepeatedMessage(m, f, index) : &r->GetMessage(m, f), row.keep});
            break;
    }
}

int Index(lua_State* L) {
    RowBox* row = TestRow(L, 1);
    // A strict type test: lua_isstring would also accept numbers.
    if (!row || lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const gpb::FieldDescriptor* f = row->message->GetDescriptor()->FindFieldByName(lua_tostring(L, 2));
    if (!f) {
        lua_pushnil(L);
        return 1;
    }
    if (f->is_repeated()) {
        const int n = row->message->GetReflection()->FieldSize(*row->message, f);
        // Each read builds a new table, so changing it leaves the message alone, and a loop should
        // fetch it once.
        lua_createtable(L, n, 0);
        for (int k = 0; k < n; ++k) {
            PushField(L, *row, f, k);
            lua_rawseti(L, -2, k + 1);
        }
        return 1;
    }
    PushField(L, *row, f, -1);
    return 1;
}

int NewIndex(lua_State* L) {
    RowBox* row = TestRow(L, 1);
    ThrowMessage(fmt::format("{} is read-only (field '{}')", row ? row->message->GetTypeName() : "message",
                             lua_isstring(L, 2) ? lua_tostring(L, 2) : "?"));
}

int ToString(lua_State* L) {
    RowBox* row = TestRow(L, 1);
    std::string s = row ? row->message->GetTypeName() + " { " + row->message->ShortDebugString() + " }" : "?";
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

// Compares identity, not content: two boxes made by reading the same submessage twice are equal,
// while separate messages with the same fields are not.
int Eq(lua_State* L) {
    RowBox* a = TestRow(L, 1);
    RowBox* b = TestRow(L, 2);
    lua_pushboolean(L, a && b && a->message == b->message);
    return 1;
}

int Gc(lua_State* L) {
    // Runs only the destructor, to release `keep`; Lua frees the memory itself.
    if (RowBox* row = TestRow(L, 1)) row->~RowBox();
    return 0;
}

MemberInfo g_index{"message.__index"};
MemberInfo g_newindex{"message.__newindex"};

}  // namespace

void PushPbRow(lua_State* L, const PbRow& row) {
    if (!row.message) {
        lua_pushnil(L);
        return;
    }
    // The box is built before it gets its metatable, so __gc cannot meet an unconstructed one.
    new (lua_newuserdata(L, sizeof(RowBox))) RowBox{row.message, row.keep};
    // True only the first time in a state; later calls push the existing metatable.
    if (luaL_newmetatable(L, kMeta)) {
        lua_pushlightuserdata(L, &g_index);
        lua_pushcclosure(L, &Thunk<&Index>, 1);
        lua_setfield(L, -2, "__index");
        lua_pushlightuserdata(L, &g_newindex);
        lua_pushcclosure(L, &Thunk<&NewIndex>, 1);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, &ToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushcfunction(L, &Eq);
        lua_setfield(L, -2, "__eq");
        lua_pushcfunction(L, &Gc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
}

// The result is borrowed: it is valid only while something still holds the message's owner, such
// as the userdata itself.
const gpb::Message* ToPbRow(lua_State* L, int idx) {
    RowBox* row = TestRow(L, idx);
    return row ? row->message : nullptr;
}

}  // namespace script::bind
