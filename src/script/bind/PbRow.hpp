#pragma once
// Protocol Buffers messages handed to scripts (table rows and the like) as read-only proxies:
// fields read by name through reflection, repeated fields as arrays from 1, nested messages as
// proxies. The message must outlive the scripts' use of it (rows of loaded tables do); `keep`
// may hold what owns it.
#include <memory>

#include "src/script/bind/Kit.hpp"

namespace google::protobuf {
class Message;
}

namespace script::bind {

struct PbRow {
    const google::protobuf::Message* message = nullptr;
    std::shared_ptr<const void> keep;
};

void PushPbRow(lua_State* L, const PbRow& row);
/// The message behind a proxy at idx, or null.
const google::protobuf::Message* ToPbRow(lua_State* L, int idx);

template <>
struct Stack<PbRow> {
    static PbRow Get(lua_State* L, int i) {
        const google::protobuf::Message* m = ToPbRow(L, i);
        if (!m && !lua_isnoneornil(L, i)) ThrowArgType(L, i, "message");
        return {m, nullptr};
    }
    static bool Is(lua_State* L, int i) { return lua_isnoneornil(L, i) || ToPbRow(L, i) != nullptr; }
    static void Push(lua_State* L, const PbRow& row) { PushPbRow(L, row); }
};

}  // namespace script::bind
