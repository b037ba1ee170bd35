#pragma once
// The per-frame loop driver, a component of the host object. Each frame, in its Update beat, it
// first resumes the script coroutines whose waits are over (coroutine.wait/step/www), then calls
// the global script function "Update"(deltaTime, unscaledDeltaTime); in its LateUpdate beat
// "LateUpdate"(); in its FixedUpdate beat "FixedUpdate"(fixedDeltaTime). A beat whose function
// the scripts do not define is skipped.
#include "engine/core/Component.hpp"

namespace script {

/// The driver's work, callable without a component (tests, tools).
struct LuaLoop {
    /// Resumes due coroutines: game time in seconds and the frame count.
    static void TickCoroutines(double time, int frame);
    static void Update(double deltaTime, double unscaledDeltaTime);
    static void LateUpdate();
    static void FixedUpdate(double fixedDeltaTime);
    /// Coroutines still waiting.
    static int WaitingCoroutines();
};

}  // namespace script

class LuaLooper : public eng::Behaviour {
  public:
    std::string_view GetKindName() const override { return "LuaLooper"; }

  protected:
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
};
