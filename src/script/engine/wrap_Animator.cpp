/*
 * Exposes the state-machine animator to Lua, along with its state info and parameter descriptions.
 * Play and HasState accept a state by name or by integer hash, and each argument count has its own
 * wrapper, so omitted arguments fall to the engine's defaults. Scripts never receive the
 * controller object: they read and assign it by name, and the wrappers that look inside it answer
 * with an empty or zero result when none is set. Parameter types are translated to the platform's
 * numbers, which must agree with the enum table registered below.
 */
#include "engine/anim/Animator.hpp"
#include "src/script/bind/Kit.hpp"
#include "src/script/engine/EngineKinds.hpp"

namespace script::engine_wraps {
namespace {

using eng::Animator;
using eng::AnimatorStateInfo;

// Leaves layer and start time to Animator::Play. A default argument is not part of a function's
// type, so a shorter call needs a function of its own to bind.
void PlayName1(Animator& a, std::string_view s) {
    a.Play(s);
}
void PlayName2(Animator& a, std::string_view s, int layer) {
    a.Play(s, layer);
}
void PlayName3(Animator& a, std::string_view s, int layer, float t) {
    a.Play(s, layer, t);
}
// The hash forms mirror the name forms; StringToHash, bound below, turns a name into such a
// number.
void PlayHash1(Animator& a, int h) {
    a.Play(h);
}
void PlayHash2(Animator& a, int h, int layer) {
    a.Play(h, layer);
}
void PlayHash3(Animator& a, int h, int layer, float t) {
    a.Play(h, layer, t);
}
void CrossFade2(Animator& a, std::string_view s, float d) {
    a.CrossFade(s, d);
}
void CrossFade3(Animator& a, std::string_view s, float d, int layer) {
    a.CrossFade(s, d, layer);
}
void CrossFade4(Animator& a, std::string_view s, float d, int layer, float t) {
    a.CrossFade(s, d, layer, t);
}
bool HasStateHash(const Animator& a, int layer, int h) {
    return a.HasState(layer, h);
}
bool HasStateName(const Animator& a, int layer, std::string_view s) {
    return a.HasState(layer, s);
}
void Tick(Animator& a, float dt) {
    a.Advance(dt);
}
// Without a controller the result is an empty string rather than an error.
std::string ControllerName(const Animator& a) {
    return a.GetController() ? a.GetController()->GetName() : std::string();
}
// An absent name removes the controller by setting null; a given one is looked up with
// AnimatorController::Find, and whatever that returns is set.
void SetControllerName(Animator& a, std::optional<std::string> name) {
    a.SetController(name ? eng::AnimatorController::Find(*name) : nullptr);
}
int ParameterCount(const Animator& a) {
    return a.GetController() ? static_cast<int>(a.GetController()->parameters().size()) : 0;
}
// Returns the list by value, so what a script does to it leaves the controller's own list alone.
std::vector<eng::AnimatorControllerParameter> Parameters(const Animator& a) {
    return a.GetController() ? a.GetController()->parameters()
                             : std::vector<eng::AnimatorControllerParameter>{};
}
// The platform numbers the parameter types Float 1, Int 3, Bool 4, Trigger 9.
int ParameterType(const eng::AnimatorControllerParameter& p) {
    // Translates case by case instead of casting, so the engine's enum may number its members
    // differently. Scripts compare the result with AnimatorControllerParameterType, so a change
    // here needs the same change in that table: Trigger must be 9 in both.
    switch (p.type) {
        case eng::AnimatorControllerParameterType::Float:
            return 1;
        case eng::AnimatorControllerParameterType::Int:
            return 3;
        case eng::AnimatorControllerParameterType::Bool:
            return 4;
        case eng::AnimatorControllerParameterType::Trigger:
            return 9;
    }
    // Reached only by a value outside the four cases; 0 matches no entry in the script's table.
    return 0;
}
std::string LayerName(const Animator& a, int layer) {
    // The controller test comes first, and the range test keeps the index valid: with two layers,
    // 0 and 1 give names, while -1 and 2 give an empty string.
    if (!a.GetController() || layer < 0 || layer >= a.layerCount()) return {};
    return a.GetController()->layers()[layer].name;
}
// Returns the first layer with exactly this name, or -1 when none matches. The controller is read
// only inside the loop, so with a layer count of zero it is not touched.
int LayerIndex(const Animator& a, std::string_view name) {
    for (int l = 0; l < a.layerCount(); ++l)
        if (a.GetController()->layers()[l].name == name) return l;
    return -1;
}
// Controller states carry no tags.
bool IsTag(const AnimatorStateInfo&, std::string_view) {
    // Answers false for whatever tag is asked; TagHash correspondingly gives 0.
    return false;
}
int TagHash(const AnimatorStateInfo&) {
    return 0;
}

}  // namespace

void RegisterAnimator(lua_State* L) {
    // CullUpdateTransforms and BasedOnRenderers share the value 1, so they are interchangeable in
    // scripts.
    bind::Enum(
        L, "AnimatorCullingMode",
        {{"AlwaysAnimate", 0}, {"CullUpdateTransforms", 1}, {"BasedOnRenderers", 1}, {"CullCompletely", 2}});
    // Keep these numbers equal to those ParameterType returns.
    bind::Enum(L, "AnimatorControllerParameterType", {{"Float", 1}, {"Int", 3}, {"Bool", 4}, {"Trigger", 9}});
    bind::Class<eng::AnimatorControllerParameter>(L, "AnimatorControllerParameter")
        .ReadOnly<&eng::AnimatorControllerParameter::name>("name")
        .ReadOnly<&ParameterType>("type")
        .ReadOnly<&eng::AnimatorControllerParameter::defaultFloat>("defaultFloat")
        .ReadOnly<&eng::AnimatorControllerParameter::defaultInt>("defaultInt")
        .ReadOnly<&eng::AnimatorControllerParameter::defaultBool>("defaultBool");
    // Apart from the two tag members, these read the engine's struct directly, and its values are
    // all read-only to scripts.
    bind::Class<AnimatorStateInfo>(L, "AnimatorStateInfo")
        .Method<&AnimatorStateInfo::IsName>("IsName")
        .Method<&IsTag>("IsTag")
        .ReadOnly<&AnimatorStateInfo::nameHash>("nameHash")
        .ReadOnly<&AnimatorStateInfo::fullPathHash>("fullPathHash")
        .ReadOnly<&AnimatorStateInfo::shortNameHash>("shortNameHash")
        .ReadOnly<&AnimatorStateInfo::normalizedTime>("normalizedTime")
        .ReadOnly<&AnimatorStateInfo::length>("length")
        .ReadOnly<&AnimatorStateInfo::speed>("speed")
        .ReadOnly<&AnimatorStateInfo::loop>("loop")
        .ReadOnly<&TagHash>("tagHash");
    // Name and hash forms of Play are paired by argument count, so within a pair only the type of
    // the first argument tells them apart. Update maps to Tick, which advances the animator by the
    // given time step. Assigning runtimeAnimatorController takes a controller's name, not an
    // object.
    bind::Class<Animator, eng::Behaviour>(L, "Animator")
        .Static<&Animator::StringToHash>("StringToHash")
        .Method<&PlayName1, &PlayHash1, &PlayName2, &PlayHash2, &PlayName3, &PlayHash3>("Play")
        .Method<&CrossFade2, &CrossFade3, &CrossFade4>("CrossFade")
        .Method<&HasStateHash, &HasStateName>("HasState")
        .Method<&Animator::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo")
        .Method<&Animator::GetNextAnimatorStateInfo>("GetNextAnimatorStateInfo")
        .Method<&Animator::IsInTransition>("IsInTransition")
        .Method<&Animator::SetFloat>("SetFloat")
        .Method<&Animator::GetFloat>("GetFloat")
        .Method<&Animator::SetInteger>("SetInteger")
        .Method<&Animator::GetInteger>("GetInteger")
        .Method<&Animator::SetBool>("SetBool")
        .Method<&Animator::GetBool>("GetBool")
        .Method<&Animator::SetTrigger>("SetTrigger")
        .Method<&Animator::ResetTrigger>("ResetTrigger")
        .Method<&LayerName>("GetLayerName")
        .Method<&LayerIndex>("GetLayerIndex")
        .Method<&Tick>("Update")
        .Field<&Animator::speed>("speed")
        .Field<&Animator::cullingMode>("cullingMode")
        .Field<&Animator::applyRootMotion>("applyRootMotion")
        .ReadOnly<&Animator::layerCount>("layerCount")
        .ReadOnly<&ParameterCount>("parameterCount")
        .ReadOnly<&Parameters>("parameters")
        .ReadOnly<&Animator::IsCulled>("isCulled")
        .Property<&ControllerName, &SetControllerName>("runtimeAnimatorController");
}

}  // namespace script::engine_wraps
