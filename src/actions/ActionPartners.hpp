#pragma once
// What the action states need from components written elsewhere, as narrow interfaces: the
// navigation component, the effect controller on effect instances, and the camera side. The
// components implement the interfaces (found on the character with GetComponent); the camera
// side and the frame-rate monitor install hooks.
#include <functional>
#include <memory>
#include <string_view>

#include "engine/assets/Asset.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/math/Math.hpp"

/// Implemented by the character's navigation component.
class ActionNavigation {
  public:
    virtual ~ActionNavigation() = default;
    /// A destination is being walked to.
    virtual bool NavHasDestination() const = 0;
    /// Drops the destination (the component's Stop).
    virtual void NavStop() = 0;
    /// An agent is known (the component's nav_mesh_agent_).
    virtual bool NavHasAgent() const = 0;
    /// Takes the character's own agent when none is known yet (InitNavMeshAgent).
    virtual void NavInitAgent() = 0;
    /// Sets the destination of the agent itself (not a navigation request); false when there is
    /// no agent or it refuses.
    virtual bool NavSetAgentDestination(eng::Vector3 dst) = 0;
};

/// Implemented by the effect controller that sits on every effect instance.
class ActionEffectControl {
  public:
    virtual ~ActionEffectControl() = default;
    virtual void InitLevelObject() = 0;
    virtual void OnFpsChanged(float curFPS) = 0;
    /// What the effect follows; null for nothing.
    virtual void SetParent(eng::Transform* parent) = 0;
    virtual void SetScale(float fScale) = 0;
};

/// Hooks of the parts that are not components of the character.
struct ActionHooks {
    /// The measured frame rate (0 without a monitor).
    static inline std::function<float()> currentFps;
    /// Whether the follow camera has a target; unset counts as yes.
    static inline std::function<bool()> followCameraHasTarget;
    /// Restarts the hero's sphere shake with a range and a duration in seconds. Unset: the
    /// hero's "ShakeCameraSphereComp" gets its "range_" and "time_" template fields and is
    /// switched off and on.
    static inline std::function<void(eng::GameObject& hero, float range, float seconds)> shakeCamera;
    /// Where effect templates and sounds come from; unset reads them through the resource
    /// manager (ReadFx, ReadSound).
    static inline std::function<std::shared_ptr<eng::PrefabAsset>(std::string_view)> readFx;
    static inline std::function<std::shared_ptr<eng::AudioClip>(std::string_view)> readSound;
    /// Type name of the effect controller added to effect instances that lack one.
    static inline const char* effectControlType = "ParticleSystemControler";

    static void Clear() {
        currentFps = {};
        followCameraHasTarget = {};
        shakeCamera = {};
        readFx = {};
        readSound = {};
    }
    static std::shared_ptr<eng::PrefabAsset> ReadFx(std::string_view name);
    static std::shared_ptr<eng::AudioClip> ReadSound(std::string_view name);
    static float CurrentFps() { return currentFps ? currentFps() : 0.f; }
};
