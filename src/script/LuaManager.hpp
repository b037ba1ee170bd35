#pragma once
// The one script state of the process: made by Create(), which opens the standard libraries,
// bit, pb and the support scripts and registers every bound class; runs script files through the
// script loader and calls global script functions by (dotted) name.
//
// Start-up hands over to the scripts with:
//   LuaManager::Instance().Create();
//   LuaManager::Instance().RunLuaFile("Main");
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/script/LuaFunction.hpp"
#include "src/script/LuaValue.hpp"
#include "src/script/ScriptError.hpp"

struct lua_State;
class LuaResLoader;
namespace script {
class MemoryCap;
}

class LuaManager {
  public:
    /// Registers classes of one subsystem with a new state.
    using Registrar = void (*)(lua_State*);

    /// The singleton, made on first use. Main thread only.
    static LuaManager& Instance() { return instancePointer_ ? *instancePointer_ : MakeInstance(); }
    /// Destroys the singleton (and its state); the next Instance() makes a new one.
    static void DestroyInstance();
    static bool HasInstance();
    /// Adds a registration step run by every later Create(), after the built-in ones.
    static void AddRegistrar(Registrar registrar);

    LuaManager();
    ~LuaManager();
    LuaManager(const LuaManager&) = delete;
    LuaManager& operator=(const LuaManager&) = delete;

    /// Builds the script state; always true. A state made before is destroyed first.
    bool Create();
    void Destroy();
    /// Runs a script file as a chunk of that name; a missing file is logged and skipped.
    /// Compile and run errors throw script::ScriptError.
    void RunLuaFile(std::string_view name);
    /// Calls a global function ("Main_Update") or a field of a global table ("AIModule.Hit");
    /// the first result, nil when it returned nothing or when no such function exists.
    script::LuaValue RunLuaFunction(std::string_view name, std::span<const script::LuaValue> args);
    script::LuaValue RunLuaFunction(std::string_view name,
                                    std::initializer_list<script::LuaValue> args = {}) {
        return RunLuaFunction(name, std::span<const script::LuaValue>(args.begin(), args.size()));
    }
    std::int32_t GetHeroNumProp(std::int32_t k);
    std::int32_t GetEntityProperty(std::string_view uid, std::int32_t k);

    /// The function at a (dotted) global name; invalid when there is none.
    script::LuaFunction GetFunction(std::string_view name) const;
    /// Runs a script file through the loader and returns its results; nullopt (after the
    /// not-found log line) when no source has it. Errors throw script::ScriptError.
    std::optional<std::vector<script::LuaValue>> DoFile(std::string_view name);
    /// Runs text as a chunk of the given name and returns its results.
    std::vector<script::LuaValue> DoString(std::string_view code,
                                           std::string_view chunkName = "LuaState.DoString");
    LuaResLoader* Loader() const { return loader_.get(); }
    /// The script heap's cap when the script_memory_mb setting is absent (0 or less: none).
    static constexpr long long kDefaultScriptMemoryMb = 1024;
    /// Steps the script collector in small pieces until `due` is near or a cycle ends, so that
    /// its work falls into the time a frame would sleep rather than into the frames; after a
    /// cycle it waits until the heap has grown by half before it starts stepping again.
    void StepCollector(std::chrono::steady_clock::time_point due);
    /// Bytes the script state holds now (its allocator's count).
    std::size_t ScriptMemoryInUse() const;

    /// The script state; null before Create() and after Destroy().
    lua_State* LuaState_ = nullptr;
    script::LuaFunction m_GetPlayerNumPropFunc;
    script::LuaFunction m_GetEntityPropertyFunc;

  private:
    static LuaManager& MakeInstance();
    // The slot's object, read on every call by name without a function call.
    static inline LuaManager* instancePointer_ = nullptr;

    std::int32_t CachedCall(script::LuaFunction& cache, const char* name, int nargs,
                            script::LuaFunction::ArgumentPusher push, const void* context);
    void InstallLoader();

    std::unique_ptr<LuaResLoader> loader_;
    // Outlives the state it counts for: destroyed after lua_close.
    std::unique_ptr<script::MemoryCap> memory_;
    std::size_t collectorRestartKb_ = 0;  // heap size at which idle stepping starts again
};
