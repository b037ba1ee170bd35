#pragma once
// What downloaded scripts may not do to the client: run binary chunks (a damaged one crashes the
// interpreter), reach LuaJIT's ffi or its compiler internals, load native modules, take all of the
// device's memory, nest coroutines until the C stack overflows, or get wrong answers from counts
// past what the interpreter holds. Set up once per state by LuaManager.
#include <cstddef>
#include <memory>
#include <string_view>

struct lua_State;

namespace script {

/// The script heap's cap: every allocation of the state goes through it. An allocation past the
/// cap made while a call into the scripts runs fails, which the script sees as the Lua error "not
/// enough memory"; the client goes on.
class MemoryCap {
  public:
    /// Takes over the state's allocator; `bytes` 0 counts without a cap.
    MemoryCap(lua_State* L, std::size_t bytes);
    ~MemoryCap();
    MemoryCap(const MemoryCap&) = delete;
    MemoryCap& operator=(const MemoryCap&) = delete;

    std::size_t InUse() const;
    std::size_t Cap() const;

    struct State;  // the allocator's own

  private:
    std::unique_ptr<State> state_;
};

struct SafetyOptions {
    /// LuaJIT's ffi stays loadable (setting script_ffi).
    bool ffi = false;
    /// jit.on may turn the compiler back on; false while the runaway guard needs the interpreter.
    bool compilerSwitch = true;
};

/// After the standard libraries open and before any other script runs: the checked loaders,
/// the limited jit table, no ffi or native modules, the nesting guard and the checked counts.
void HardenLibraries(lua_State* L, const SafetyOptions& options);

/// True for a precompiled chunk (LuaJIT or Lua bytecode).
bool IsBinaryChunk(std::string_view bytes);
/// Throws ScriptError naming the chunk when `bytes` is a binary chunk.
void RefuseBinaryChunk(std::string_view bytes, std::string_view chunkName);

/// Calls through coroutines and string.gsub nested at most this deep (each takes C stack).
inline constexpr int kMaxNestedCalls = 200;

}  // namespace script
