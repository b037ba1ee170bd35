/*
 * Plays the states of a layered controller on the enabled animators, driven by one system per
 * frame instead of one update per component. OnEnable and OnDisable keep a shared list that
 * UpdateAll walks, calling Advance on its entries. Advance moves the current state of a layer and,
 * during a cross-fade, the next one, sends their events and completes the fade. Event receivers
 * may change the play, the controller or the list meanwhile; generation counters and emptied slots
 * let the running pass notice. Parameters are stored per controller, and Advance does not read
 * them.
 */
#include "engine/anim/Animator.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/Animation.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Visibility.hpp"

namespace eng {

namespace {

// Animators in the order they were enabled. One that leaves empties its slot (found by its
// index, no search); the list is closed up only when a quarter of it is empty and no update is
// running, so that destroying a character costs the same however many others stand.
struct Registry {
    // Null entries are slots left by Unlist. The size equals live + holes, and a listed animator's
    // listIndex_ is its position here.
    std::vector<Animator*> animators;
    std::size_t live = 0;
    std::size_t holes = 0;
    // 0 while no update system is registered.
    int systemToken = 0;
    // Depth of running UpdateAll passes. Above 0, entries must not move, since a pass is using
    // their indexes.
    int updating = 0;
};

Registry& Animators() {
    // Never torn down: animators of a world destroyed at exit still leave it.
    static auto* r = new Registry();
    return *r;
}

}  // namespace

// Closes the gaps in place, keeping the order. With 100 slots, 24 holes are left (96 < 100) and 25
// trigger it. The write position can't pass the read position, so no unread entry is overwritten.
void Animator::Compact() {
    Registry& r = Animators();
    if (r.holes == 0 || r.updating || r.holes * 4 < r.animators.size()) return;
    std::size_t kept = 0;
    for (Animator* a : r.animators) {
        if (!a) continue;
        // The index must follow the move, or a later Unlist would empty another animator's slot.
        a->listIndex_ = static_cast<int>(kept);
        r.animators[kept++] = a;
    }
    r.animators.resize(kept);
    r.holes = 0;
}

// Empties the slot without moving the others, which keeps a running UpdateAll on course. A second
// call does nothing, so the destructor can follow OnDisable.
void Animator::Unlist() {
    if (listIndex_ < 0) return;
    Registry& r = Animators();
    r.animators[static_cast<std::size_t>(listIndex_)] = nullptr;
    listIndex_ = -1;
    --r.live;
    ++r.holes;
}

namespace {

// Loops of a clip handled in one step; a longer step skips the events of the loops between.
constexpr int kMaxLoopsPerStep = 8;

}  // namespace

// Matches the short name or the full one, as long as the stored hashes were made by StringToHash.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    int h = Animator::StringToHash(name);
    return h == shortNameHash || h == nameHash;
}

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs, so scripts and data may keep the numbers.
    std::uint32_t h = 2166136261u;
    // Bytes are read as unsigned so that those above 127 don't sign-extend and change the upper
    // bits of the hash. Multiplication wraps modulo 2^32, and the final cast may give a negative
    // number: an empty name yields -2128831035.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

Animator::~Animator() {
    Unlist();
}

void Animator::OnEnable() {
    Registry& r = Animators();
    if (listIndex_ >= 0) return;
    listIndex_ = static_cast<int>(r.animators.size());
    r.animators.push_back(this);
    ++r.live;
    // The first animator to be listed registers the shared update; OnDisable removes it when the
    // last one leaves.
    if (r.systemToken == 0)
        r.systemToken = Engine::Instance().AddSystem(FramePhase::AfterRoutines,
                                                     [] { UpdateAll(static_cast<float>(Time::deltaTime)); });
}

void Animator::OnDisable() {
    Registry& r = Animators();
    Unlist();
    // Does nothing during an update; UpdateAll compacts at its end instead.
    Compact();
    if (r.live == 0 && r.systemToken != 0) {
        Engine::Instance().RemoveSystem(r.systemToken);
        r.systemToken = 0;
    }
}

void Animator::UpdateAll(float deltaTime) {
    Registry& r = Animators();
    ++r.updating;
    // Animators enabled by an event during this pass wait for the next frame.
    const std::size_t count = r.animators.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Read by index, since an animator enabled by an event can make the vector reallocate.
        Animator* a = r.animators[i];
        if (!a) continue;
        // An exception from one animator is logged, so the others still advance and the updating
        // count is still lowered.
        try {
            a->Advance(deltaTime);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
    }
    --r.updating;
    // Must come after the decrement, as Compact refuses to run while updating is set.
    Compact();
}

// Drops the play positions and parameter values, sets parameters to the controller's defaults and
// enters the layers' default states. Null leaves the animator without layers or parameters.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    plays_.clear();
    parameters_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters())
        parameters_[p.name] = Parameter{p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
    plays_.resize(controller_->layers().size());
    // A layer with a negative defaultState is not entered.
    for (std::size_t l = 0; l < plays_.size(); ++l)
        if (controller_->layers()[l].defaultState >= 0)
            EnterState(static_cast<int>(l), controller_->layers()[l].defaultState, 0);
}

int Animator::layerCount() const {
    return controller_ ? static_cast<int>(controller_->layers().size()) : 0;
}

// A negative layer means search them in order; the first match is written back to layer. Otherwise
// only the given layer is tested and layer stays as it is.
bool Animator::ResolveState(int& layer, int stateHash) const {
    if (!controller_) return false;
    const auto& layers = controller_->layers();
    if (layer >= 0) return layer < static_cast<int>(layers.size()) && layers[layer].FindState(stateHash) >= 0;
    for (std::size_t l = 0; l < layers.size(); ++l)
        if (layers[l].FindState(stateHash) >= 0) {
            layer = static_cast<int>(l);
            return true;
        }
    return false;
}

// Makes a state current at once. layer and state must be valid indexes, which the callers check
// first.
void Animator::EnterState(int layer, int state, float normalizedTime) {
    LayerPlay& p = plays_[layer];
    const auto& def = controller_->layers()[layer].states[state];
    // Negative infinity stands for no requested time: the state keeps its position if it is
    // already current and starts at 0 if not. Other values are fractions of the length, so 0.25 of
    // a 2 s state starts at 0.5 s.
    const bool keep = std::isinf(normalizedTime) && normalizedTime < 0;
    if (!(keep && p.state == state)) {
        p.time = keep ? 0.0 : static_cast<double>(normalizedTime) * def.length;
        p.fresh = true;
    }
    p.state = state;
    // Abandons a cross-fade in progress.
    p.next = -1;
    p.fadeDuration = p.fadeElapsed = 0;
    // Tells a FireEvents call still running on this layer that its state has been replaced or
    // restarted.
    ++p.generation;
}

// Like ResolveState but by name, returning the state's index or -1. layer is changed only when a
// search finds a match.
int Animator::FindByName(int& layer, std::string_view name) const {
    if (!controller_) return -1;
    const auto& layers = controller_->layers();
    if (layer >= 0) return layer < static_cast<int>(layers.size()) ? layers[layer].FindState(name) : -1;
    for (std::size_t l = 0; l < layers.size(); ++l)
        if (int s = layers[l].FindState(name); s >= 0) {
            layer = static_cast<int>(l);
            return s;
        }
    return -1;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int l = layer;
    int state = FindByName(l, stateName);
    if (state < 0) {
        Debug::LogWarning(
            fmt::format("Animator.GotoState: State could not be found: {0} (object '{1}', layer {2})",
                        stateName, gameObject() ? gameObject()->GetName() : std::string(), layer));
        return;
    }
    EnterState(l, state, normalizedTime);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    int l = layer;
    if (!ResolveState(l, stateHash)) {
        Debug::LogWarning(
            fmt::format("Animator.GotoState: State could not be found (object '{0}', layer {1})",
                        gameObject() ? gameObject()->GetName() : std::string(), layer));
        return;
    }
    // ResolveState has set l to a layer that holds the state, so this lookup gives a valid index.
    EnterState(l, controller_->layers()[l].FindState(stateHash), normalizedTime);
}

void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer,
                         float normalizedTime) {
    int l = layer;
    int state = FindByName(l, stateName);
    if (state < 0) {
        Debug::LogWarning(fmt::format("Animator.CrossFade: State could not be found: {0}", stateName));
        return;
    }
    LayerPlay& p = plays_[l];
    // With nothing to fade from, no duration, or the same state as target, the state is entered
    // directly. An infinite time becomes 0 here, so cross-fading to the current state restarts it
    // rather than keeping its position.
    if (p.state < 0 || normalizedTransitionDuration <= 0 || p.state == state) {
        EnterState(l, state, std::isinf(normalizedTime) ? 0.f : normalizedTime);
        return;
    }
    const auto& from = controller_->layers()[l].states[p.state];
    const auto& to = controller_->layers()[l].states[state];
    // The old state stays current and keeps running until Advance completes the fade. A further
    // CrossFade before that replaces only the next state.
    p.next = state;
    p.nextTime = std::isinf(normalizedTime) ? 0.0 : static_cast<double>(normalizedTime) * to.length;
    p.nextFresh = true;
    // The duration is a fraction of the current state's length, not the target's: 0.25 from a 2 s
    // state fades for 0.5 s.
    p.fadeDuration = static_cast<double>(normalizedTransitionDuration) * from.length;
    p.fadeElapsed = 0;
    ++p.generation;
}

// Unlike Play, a negative layer is not a search here but simply false.
bool Animator::HasState(int layer, int stateHash) const {
    if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers().size())) return false;
    return controller_->layers()[layer].FindState(stateHash) >= 0;
}

bool Animator::HasState(int layer, std::string_view stateName) const {
    if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers().size())) return false;
    return controller_->layers()[layer].FindState(stateName) >= 0;
}

// A negative state gives a default info, which is also what GetNextAnimatorStateInfo returns
// outside a transition.
AnimatorStateInfo Animator::Info(int layer, int state, double time) const {
    AnimatorStateInfo info;
    if (state < 0) return info;
    const auto& def = controller_->layers()[layer].states[state];
    info.nameHash = info.fullPathHash = def.nameHash;
    info.shortNameHash = def.shortNameHash;
    info.shortName = def.name;
    info.length = def.length;
    info.loop = def.loop;
    info.speed = def.speed;
    // Not wrapped: 5 s into a 2 s loop gives 2.5, two whole loops and half of the third.
    info.normalizedTime = static_cast<float>(time / def.length);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(plays_.size())) return {};
    return Info(layer, plays_[layer].state, plays_[layer].time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= static_cast<int>(plays_.size())) return {};
    return Info(layer, plays_[layer].next, plays_[layer].nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < static_cast<int>(plays_.size()) && plays_[layer].next >= 0;
}

// Sends the events in (from, to], with from itself included for a fresh state. Returns false when
// a receiver changed the controller or this layer's play, so the caller must drop what it knew
// about the layer. No events, or time running backwards, counts as true.
bool Animator::FireEvents(int layer, const AnimatorStateDefinition& s, double from, double to,
                          bool includeFrom) {
    if (s.events.empty() || to < from) return true;
    const std::uint32_t generation = plays_[layer].generation;
    // s refers into this controller, so holding it also keeps the events alive while they are
    // walked.
    const std::shared_ptr<AnimatorController> keep = controller_;  // a receiver may swap it
    GameObject* go = gameObject();
    auto send = [&](AnimationEvent* e) {
        go->SendMessage(e->functionName, MessageArg(static_cast<Object*>(e)), true);
        return controller_ == keep && layer < static_cast<int>(plays_.size()) &&
               plays_[layer].generation == generation;
    };
    const double len = s.length;
    if (!s.loop) {
        // Past the end both bounds clamp to len and nothing more is sent. With length 1, a step
        // from 0.8 to 1.5 covers (0.8, 1].
        const double lo = std::min(from, len), hi = std::min(to, len);
        if (hi < lo || (hi == lo && !includeFrom)) return true;
        for (const auto& e : s.events) {
            const double t = e->time;
            if ((includeFrom ? t >= lo : t > lo) && t <= hi && !send(e.get())) return false;
        }
        return true;
    }
    // With length 1.5 and an event at 0.1, a step from 1.4 to 3.2 covers cycles 0 to 2 and fires
    // at 1.6 and 3.1.
    const long first = static_cast<long>(std::floor(from / len));
    const long last = std::min(static_cast<long>(std::floor(to / len)), first + kMaxLoopsPerStep);
    for (long cycle = first; cycle <= last; ++cycle) {
        const double base = static_cast<double>(cycle) * len;
        for (const auto& e : s.events) {
            // An event beyond the length would otherwise land inside the following loop: 2.5 in a
            // 2 s state would fire 0.5 s into the next one.
            if (e->time > len) continue;
            const double t = base + e->time;
            if ((includeFrom ? t >= from : t > from) && t <= to && !send(e.get())) return false;
        }
    }
    return true;
}

// Culls only when there is at least one renderer and none is seen; an object without renderers
// keeps animating.
bool Animator::IsCulled() const {
    if (cullingMode != AnimatorCullingMode::CullCompletely || !gameObject()) return false;
    // A renderer is seen while it is enabled and, where it has bounds, some camera sees them.
    bool any = false;
    for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true)) {
        any = true;
        auto* source = dynamic_cast<VisibilitySource*>(r);
        if (r->isActiveAndEnabled() && (!source || source->isVisible())) return false;
    }
    return any;
}

void Animator::Advance(float deltaTime) {
    // While culled, time stands still and no events are sent. The missed time is not made up
    // later.
    if (!controller_ || IsCulled()) return;
    const double scaled = static_cast<double>(deltaTime) * speed;
    for (std::size_t l = 0; l < plays_.size(); ++l) {
        const int layer = static_cast<int>(l);
        if (plays_[l].state < 0) continue;
        {
            // These references live only in this block, since the events sent at its end can
            // replace the controller and plays_.
            LayerPlay& p = plays_[l];
            const auto& def = controller_->layers()[l].states[p.state];
            const double from = p.time;
            p.time += scaled * def.speed;
            const bool fresh = p.fresh;
            p.fresh = false;
            // The layer was changed by a receiver, so its new play begins with the next update.
            if (!FireEvents(layer, def, from, p.time, fresh)) continue;
        }
        if (!controller_ || l >= plays_.size()) return;
        LayerPlay& p = plays_[l];
        if (p.next < 0) continue;
        const auto& next = controller_->layers()[l].states[p.next];
        const double from = p.nextTime;
        p.nextTime += scaled * next.speed;
        const bool fresh = p.nextFresh;
        p.nextFresh = false;
        if (!FireEvents(layer, next, from, p.nextTime, fresh)) continue;
        if (!controller_ || l >= plays_.size()) return;
        LayerPlay& q = plays_[l];
        // The fade follows the animator's speed but not that of the states: at speed 2 a 0.5 s
        // fade takes 0.25 s of game time.
        q.fadeElapsed += scaled;
        if (q.next >= 0 && q.fadeElapsed >= q.fadeDuration) {
            // The next state takes over with the time it has already played, so it goes on without
            // a jump or repeated events.
            q.state = q.next;
            q.time = q.nextTime;
            q.next = -1;
            q.fadeDuration = q.fadeElapsed = 0;
        }
    }
}

// ---- parameters

Animator::Parameter* Animator::FindParameter(std::string_view name, AnimatorControllerParameterType type,
                                             bool logMissing) {
    auto it = parameters_.find(std::string(name));
    // A parameter of another type counts as missing, with the same warning. Setters then change
    // nothing.
    if (it == parameters_.end() || it->second.type != type) {
        if (logMissing) Debug::LogWarning(fmt::format("Parameter '{0}' does not exist.", name));
        return nullptr;
    }
    return &it->second;
}

// Used by the getters, which don't check the type or warn; an unknown name reads as 0 or false.
const Animator::Parameter* Animator::FindParameter(std::string_view name) const {
    auto it = parameters_.find(std::string(name));
    return it == parameters_.end() ? nullptr : &it->second;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = FindParameter(name, AnimatorControllerParameterType::Float, true)) p->f = value;
}
float Animator::GetFloat(std::string_view name) const {
    auto* p = FindParameter(name);
    return p ? p->f : 0.f;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (auto* p = FindParameter(name, AnimatorControllerParameterType::Int, true)) p->i = value;
}
int Animator::GetInteger(std::string_view name) const {
    auto* p = FindParameter(name);
    return p ? p->i : 0;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = FindParameter(name, AnimatorControllerParameterType::Bool, true)) p->b = value;
}
bool Animator::GetBool(std::string_view name) const {
    auto* p = FindParameter(name);
    return p && p->b;
}
// Sets the same flag that GetBool reads. Advance doesn't clear it; ResetTrigger or a new
// controller does.
void Animator::SetTrigger(std::string_view name) {
    if (auto* p = FindParameter(name, AnimatorControllerParameterType::Trigger, true)) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = FindParameter(name, AnimatorControllerParameterType::Trigger, true)) p->b = false;
}

void RegisterAnimationTypes() {
    // Comes before the early return; both functions return early when their type is already
    // registered, so repeated calls do no harm.
    RegisterLegacyAnimationTypes();
    auto& registry = TypeRegistry::Instance();
    if (registry.Find("Animator")) return;
    TypeInfo& info = registry.Register<Animator>("Animator");
    info.fields["controller"] = [](Component& c, const nlohmann::json& j) {
        auto& animator = static_cast<Animator&>(c);
        if (j.is_string()) {
            auto controller = AnimatorController::Find(j.get<std::string>());
            if (!controller)
                Debug::LogWarning(fmt::format("Animator: no controller named {0}", j.get<std::string>()));
            // An unknown name still reaches SetController as null, which clears what the animator
            // had. An inline object that fails to parse does the same, while JSON of other kinds
            // changes nothing.
            animator.SetController(std::move(controller));
        } else if (j.is_object()) {
            std::string error;
            auto controller = AnimatorController::FromJson(j.value("name", std::string()), j, &error);
            if (!controller) Debug::LogError(fmt::format("Animator: bad inline controller: {0}", error));
            animator.SetController(std::move(controller));
        }
    };
    info.fields["controller"].shape = "string (a controller asset's name) or a controller object";
    info.fields["speed"] = FieldOf(&Animator::speed);
    // Takes a number or one of three names; anything else throws with the offending JSON in the
    // message.
    info.fields["cullingMode"] = [](Component& c, const nlohmann::json& j) {
        auto& a = static_cast<Animator&>(c);
        if (j.is_number())
            a.cullingMode = static_cast<AnimatorCullingMode>(j.get<int>());
        else if (j == "AlwaysAnimate")
            a.cullingMode = AnimatorCullingMode::AlwaysAnimate;
        else if (j == "CullUpdateTransforms")
            a.cullingMode = AnimatorCullingMode::CullUpdateTransforms;
        else if (j == "CullCompletely")
            a.cullingMode = AnimatorCullingMode::CullCompletely;
        else
            throw std::runtime_error("unknown culling mode " + j.dump());
    };
    info.fields["cullingMode"].shape =
        R"("AlwaysAnimate", "CullUpdateTransforms", "CullCompletely" or its number)";
    info.fields["applyRootMotion"] = FieldOf(&Animator::applyRootMotion);
}

}  // namespace eng
