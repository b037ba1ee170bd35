#pragma once
// The animator: plays the states of a controller, one per layer, advancing with game time after
// the routines of each frame, and delivers the clip events by name to its object's components.
// Play and CrossFade take effect at once. Main thread only.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimatorController.hpp"
#include "engine/core/Component.hpp"

namespace eng {

struct AnimatorStateInfo {
    int nameHash = 0;      ///< hash of "Layer.state"
    int fullPathHash = 0;  ///< the same as nameHash (no sub-state machines)
    int shortNameHash = 0;
    std::string shortName;
    /// Clip time over clip length; its integer part counts the loops done.
    float normalizedTime = 0;
    float length = 0;  ///< seconds
    float speed = 1;
    bool loop = false;
    bool IsName(std::string_view name) const;
};

/// The platform's numbers.
enum class AnimatorCullingMode : int { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };

class Animator final : public Behaviour {
  public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    Animator() = default;
    ~Animator() override;
    std::string_view GetKindName() const override { return "Animator"; }

    /// The hash that state infos carry for a name.
    static int StringToHash(std::string_view name);

    const std::shared_ptr<AnimatorController>& GetController() const { return controller_; }
    /// Starts every layer in its default state and resets the parameters.
    void SetController(std::shared_ptr<AnimatorController> controller);

    float speed = 1;  ///< multiplies every state's speed
    /// CullCompletely: no time passes (and no event fires) while the object has renderers and
    /// none is seen (each is disabled, or has bounds that no camera sees).
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    bool applyRootMotion = false;  ///< data only: no motion is taken from the clips
    /// Whether the culling mode stops the animator now.
    bool IsCulled() const;

    int layerCount() const;
    /// Starts a state. layer -1 takes the first layer that has it; kKeepTime keeps the current
    /// time when the state is already playing, else starts from 0. An unknown state is logged
    /// and changes nothing.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    /// Blends into a state over `normalizedTransitionDuration` of the current state's length;
    /// both play (and send their events) until the blend ends.
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTime = kKeepTime);
    bool HasState(int layer, int stateHash) const;
    bool HasState(int layer, std::string_view stateName) const;
    /// A default info when the layer does not exist or nothing plays.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;

    // Parameters. An unknown name is logged; reads of unknown names give 0 / false.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    /// One step of `deltaTime` game seconds (the frame's system calls this for each animator).
    void Advance(float deltaTime);
    /// Every enabled animator on an active object, in enabling order.
    static void UpdateAll(float deltaTime);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    struct LayerPlay {
        int state = -1;
        double time = 0;     // seconds into the clip, not wrapped
        bool fresh = false;  // events at the start time are still due
        int next = -1;       // state being faded into
        double nextTime = 0;
        bool nextFresh = false;
        double fadeDuration = 0;  // seconds
        double fadeElapsed = 0;
        std::uint32_t generation = 0;  // bumped by every Play, so event delivery can stop
    };
    struct Parameter {
        AnimatorControllerParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;
    };

    bool ResolveState(int& layer, int state) const;
    int FindByName(int& layer, std::string_view name) const;
    void EnterState(int layer, int state, float normalizedTime);
    /// Sends the events of `state` whose time lies in [from, to] (from excluded unless fresh);
    /// false when a receiver started another state on this layer.
    bool FireEvents(int layer, const AnimatorStateDefinition& state, double from, double to,
                    bool includeFrom);
    Parameter* FindParameter(std::string_view name, AnimatorControllerParameterType type, bool logMissing);
    const Parameter* FindParameter(std::string_view name) const;
    AnimatorStateInfo Info(int layer, int state, double time) const;

    std::shared_ptr<AnimatorController> controller_;
    std::vector<LayerPlay> plays_;
    std::unordered_map<std::string, Parameter> parameters_;
    /// Empties this animator's slot in the list of enabled ones.
    void Unlist();
    static void Compact();
    int listIndex_ = -1;  // slot in the list of enabled animators; -1 when not listed
};

/// Registers "Animator" with its template fields ("controller": a name or an inline controller,
/// "speed", "enabled"). Safe to call more than once.
void RegisterAnimationTypes();

}  // namespace eng
