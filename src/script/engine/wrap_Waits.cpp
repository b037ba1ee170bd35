/*
 * Supplies objects that tell a coroutine whether to go on waiting, by script condition or by
 * elapsed time. Each kind implements KeepWaiting, and the properties are bound once on the base
 * class, which the four kinds name as their parent. Nothing is cached: every read of either
 * property evaluates the condition anew.
 */
#include "engine/core/Time.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

// Wait instructions: a coroutine waits on one with coroutine.www(instruction), which resumes it
// once `isDone` (the opposite of keepWaiting) turns true.
class CustomYieldInstruction {
  public:
    virtual ~CustomYieldInstruction() = default;
    virtual bool KeepWaiting() const = 0;
};

class WaitUntil final : public CustomYieldInstruction {
  public:
    explicit WaitUntil(LuaFunction f) : f_(std::move(f)) {}
    // Calls the script function on each check, so it may run many times before the wait ends.
    bool KeepWaiting() const override { return !f_.Call().ToBool(); }

  private:
    LuaFunction f_;
};

class WaitWhile final : public CustomYieldInstruction {
  public:
    explicit WaitWhile(LuaFunction f) : f_(std::move(f)) {}
    bool KeepWaiting() const override { return f_.Call().ToBool(); }

  private:
    LuaFunction f_;
};

class WaitForSeconds final : public CustomYieldInstruction {
  public:
    // The end is fixed at construction, so time spent before the coroutine starts waiting counts
    // too.
    explicit WaitForSeconds(double s) : end_(eng::Time::time + s) {}
    // The small margin absorbs rounding in the summed time: with an end of 2.0, a clock at
    // 1.9999999999 already counts as done.
    bool KeepWaiting() const override { return eng::Time::time + 1e-9 < end_; }

  private:
    double end_;
};

class WaitForSecondsRealtime final : public CustomYieldInstruction {
  public:
    // Same scheme measured on unscaledTime, for both the start and the check.
    explicit WaitForSecondsRealtime(double s) : end_(eng::Time::unscaledTime + s) {}
    bool KeepWaiting() const override { return eng::Time::unscaledTime + 1e-9 < end_; }

  private:
    double end_;
};

bool KeepWaiting(const CustomYieldInstruction& w) {
    return w.KeepWaiting();
}
bool IsDone(const CustomYieldInstruction& w) {
    return !w.KeepWaiting();
}

}  // namespace

void RegisterWaits(lua_State* L) {
    bind::Class<CustomYieldInstruction>(L, "CustomYieldInstruction")
        .ReadOnly<&KeepWaiting>("keepWaiting")
        .ReadOnly<&IsDone>("isDone");
    bind::Class<WaitUntil, CustomYieldInstruction>(L, "WaitUntil").Constructor<LuaFunction>();
    bind::Class<WaitWhile, CustomYieldInstruction>(L, "WaitWhile").Constructor<LuaFunction>();
    bind::Class<WaitForSeconds, CustomYieldInstruction>(L, "WaitForSeconds").Constructor<double>();
    bind::Class<WaitForSecondsRealtime, CustomYieldInstruction>(L, "WaitForSecondsRealtime")
        .Constructor<double>();
}

}  // namespace script::engine_wraps
