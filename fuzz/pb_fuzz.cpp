// The scripts' pb codec: pb.decode of any bytes as one of the client's table types, then
// pb.encode of what it gave, decoded and encoded once more to the same length.
#include <cstdlib>
#include <lua.hpp>

#include "FuzzSupport.hpp"
#include "src/config/Schemas.hpp"
#include "src/script/bind/State.hpp"
#include "src/script/pb/LuaPb.hpp"

namespace {

// The demo's table types first, then every other message type.
constexpr const char* kScript = R"(
local names, seen = {...}, {}
for _, name in ipairs(names) do seen[name] = true end
local others = {}
for full, _, kind in pb.types() do
  if kind == "message" and not seen[full] then others[#others + 1] = full end
end
table.sort(others)
for _, name in ipairs(others) do names[#names + 1] = name end
return function(pick, bytes)
  local name = names[pick % #names + 1]
  local ok, decoded = pcall(pb.decode, name, bytes)
  if not ok then return end
  local encoded = pb.encode(name, decoded)
  local again = pb.encode(name, pb.decode(name, encoded))
  if #again ~= #encoded then error("encode of a decode changed the length of " .. name) end
end
)";

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        script::bind::Attach(s);
        lua_pushcfunction(s, &luaopen_pb);
        lua_call(s, 0, 1);
        lua_setglobal(s, "pb");
        if (!script::PbLoad(config::AllSchemasDescriptorSet())) std::abort();
        if (luaL_loadstring(s, kScript) != 0) std::abort();
        for (const char* name : fuzz::kDemoTables) lua_pushstring(s, name);
        if (lua_pcall(s, int(fuzz::kDemoTables.size()), 1, 0) != 0) std::abort();
        lua_setglobal(s, "fuzz_one");
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    if (size == 0) return 0;
    lua_State* L = State();
    lua_getglobal(L, "fuzz_one");
    lua_pushinteger(L, data[0]);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        // Bytes that decode must encode; a failure after a good decode is a fault of the codec.
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        std::abort();
    }
    lua_settop(L, 0);
    return 0;
}
