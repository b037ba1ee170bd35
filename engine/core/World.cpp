/*
 * Creates game objects, wakes and starts their components, runs the frame beats and carries out
 * destroys. Activate puts a behaviour in live_ and queues its Start; RunStarts then admits it to
 * the beat lists that RunBeat walks. Destroy only queues, and FlushDestroys ends what was queued.
 * Behaviours that leave live_ or a beat list have their slot set to null, and the list is closed
 * up later, so the indices kept in each behaviour must match its slots. An exception from a
 * component's handler is logged and the remaining work goes on.
 */
#include "engine/core/World.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Assert.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Prefab.hpp"
#include "engine/core/Routine.hpp"

namespace eng {

namespace {
std::unique_ptr<World>& TheWorld() {
    static std::unique_ptr<World> world;
    return world;
}

template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::Write(LogType::Exception, "unknown exception in a component step");
    }
}
}  // namespace

World& World::Instance() {
    auto& w = TheWorld();
    if (!w) w.reset(new World());
    return *w;
}

void World::Reset() {
    auto& w = TheWorld();
    if (!w) return;
    std::unique_ptr<World> old = std::move(w);
    // Let every component hear its end while the world is still whole.
    ++old->sweepDepth_;
    // With sweepDepth_ raised, DestroyNow only marks objects dead, so an OnDestroy handler can
    // still reach objects of roots already ended. The clear below frees them.
    for (GameObject* root : old->RootObjects()) old->DestroyNow(*root);
    old->objects_.clear();
    old->ended_.clear();
    old->objectHoles_ = 0;
    RoutineScheduler::Instance().Clear();
}

World::~World() = default;

GameObject* World::CreateGameObject(std::string name) {
    VOR_ASSERT_MAIN_THREAD("creating a scene object");
    objects_.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
    // Lets SweepDead empty the slot without searching for it.
    objects_.back()->worldIndex_ = objects_.size() - 1;
    return objects_.back().get();
}

// Returns a separate list, so callers can destroy objects while looping over it. Objects already
// dead but not yet swept are left out.
std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> roots;
    for (auto& go : objects_)
        if (go && !go->dead_ && !go->transform()->GetParent()) roots.push_back(go.get());
    return roots;
}

// Awake runs once per component, and plain components stop there. For a behaviour that is already
// live, a repeated call does nothing more.
void World::Activate(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        Guarded([&] { c.Awake(); });
    }
    auto* b = dynamic_cast<Behaviour*>(&c);
    // Checked after Awake, which may have disabled the behaviour or queued its destruction.
    if (!b || !b->enabled_ || b->live_ || c.destroyQueued_) return;
    if (!c.gameObject_->activeInHierarchy()) return;  // Awake deactivated it
    // Made live before OnEnable runs, so that an OnEnable that switches the behaviour off finds it
    // in the lists and removes it.
    AddLive(*b);
    Guarded([&] { b->OnEnable(); });
    if (!b->started_) QueueStart(*b);
}

void World::Deactivate(Component& c, bool stopRoutines) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!b) return;
    // Comes before the live_ check so that routines stop even on a behaviour that is already
    // disabled.
    if (stopRoutines) RoutineScheduler::Instance().StopAll(b);
    if (!b->live_) return;
    // Removed before OnDisable runs, so a nested Deactivate returns early and OnDisable is not
    // called twice.
    RemoveLive(*b);
    Guarded([&] { b->OnDisable(); });
}

void World::QueueStart(Behaviour& b) {
    if (b.startQueued_) return;
    b.startQueued_ = true;
    starts_.emplace_back(&b);
}

void World::AddLive(Behaviour& b) {
    b.live_ = true;
    b.liveIndex_ = static_cast<int>(live_.size());
    live_.push_back(&b);
    // A behaviour not yet started gets its beats from RunStarts instead, so no beat reaches it
    // before Start.
    if (b.started_) AddToBeats(b);
}

void World::RemoveLive(Behaviour& b) {
    b.live_ = false;
    // The slot is emptied only if it still holds this behaviour; otherwise the hole count would
    // drift.
    if (b.liveIndex_ >= 0 && b.liveIndex_ < int(live_.size()) && live_[b.liveIndex_] == &b) {
        live_[b.liveIndex_] = nullptr;
        ++liveHoles_;
    }
    b.liveIndex_ = -1;
    RemoveFromBeats(b);
}

void World::AddToBeats(Behaviour& b) {
    for (int beat = 0; beat < 4; ++beat) {
        // A set bit in skipBeats_ leaves out that beat: 5 (binary 0101) skips beats 0 and 2. The
        // index test makes a second call harmless, as when Start disables and re-enables its
        // behaviour and RunStarts then adds it again.
        if ((b.skipBeats_ & (1 << beat)) || b.beatIndex_[beat] >= 0) continue;
        b.beatIndex_[beat] = static_cast<int>(beats_[beat].size());
        beats_[beat].push_back(&b);
    }
}

void World::RemoveFromBeats(Behaviour& b) {
    for (int beat = 0; beat < 4; ++beat) {
        int i = b.beatIndex_[beat];
        if (i < 0) continue;
        if (i < int(beats_[beat].size()) && beats_[beat][i] == &b) {
            beats_[beat][i] = nullptr;
            ++beatHoles_[beat];
        }
        b.beatIndex_[beat] = -1;
    }
}

void World::Compact(std::vector<Behaviour*>& list, int beat) {
    std::erase(list, nullptr);
    // Every entry after a closed hole has moved, so its stored index must be rewritten.
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->beatIndex_[beat] = static_cast<int>(i);
}

template <class F>
void World::RunBeat(int beat, F&& step) {
    std::vector<Behaviour*>& list = beats_[beat];
    const unsigned char bit = static_cast<unsigned char>(1 << beat);
    // Behaviours that join during this beat wait for the next one.
    std::size_t count = list.size();
    // Walks by index because a behaviour joining during a step may reallocate the list.
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = list[i];
        if (!b) continue;
        try {
            step(*b);
        } catch (const std::exception& e) {
            Debug::LogException(e);
        } catch (...) {
            Debug::Write(LogType::Exception, "unknown exception in a component step");
        }
        // The base version ran: the type has no such beat.
        if (list[i] == b && (b->skipBeats_ & bit)) {
            // The slot was compared before b was read: a step that destroys its own behaviour
            // nulls the slot, and b may then be gone.
            list[i] = nullptr;
            b->beatIndex_[beat] = -1;
            ++beatHoles_[beat];
        }
    }
    // Closed up only when a quarter is empty: a few leaving a frame never move all the others.
    if (beatHoles_[beat] > 0 && beatHoles_[beat] * 4 >= list.size()) {
        // With 40 slots, 9 holes leave the list alone and 10 close it up. This waits until the
        // loop is over, since moving entries during it would skip some.
        Compact(list, beat);
        beatHoles_[beat] = 0;
    }
}

void World::RunStarts() {
    // Starts queued by other Starts run in the same pass.
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        Behaviour* b = starts_[i].Get();
        if (!b) continue;
        // Cleared before the test below, so a behaviour passed over here can be queued again when
        // next enabled.
        b->startQueued_ = false;
        if (b->started_ || !b->live_) continue;  // disabled again: Start waits for the next enable
        // Set before the call, so a Start that throws is not run again and one that re-enables its
        // behaviour does not queue another.
        b->started_ = true;
        Guarded([&] { b->Start(); });
        // Start may have disabled it; AddLive then adds the beats at the next enable.
        if (b->live_) AddToBeats(*b);
    }
    starts_.clear();
}

void World::RunUpdate() {
    RunBeat(0, [](Behaviour& b) { b.Update(); });
}
void World::RunLateUpdate() {
    RunBeat(1, [](Behaviour& b) { b.LateUpdate(); });
}
void World::RunFixedUpdate() {
    RunBeat(2, [](Behaviour& b) { b.FixedUpdate(); });
}
void World::RunGUI() {
    RunBeat(3, [](Behaviour& b) { b.OnGUI(); });
}

void World::Destroy(Object* object) {
    VOR_ASSERT_MAIN_THREAD("Destroy");
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroyQueued_) return;
        // Only flagged: unlike a component below, a game object keeps its behaviours running until
        // FlushDestroys.
        go->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("a Transform cannot be destroyed; destroy its game object instead");
            return;
        }
        if (c->destroyQueued_) return;
        // Disabled at once, as the platform does, so it takes no part in what is left of the frame.
        Deactivate(*c, true);
        c->destroyQueued_ = true;
    } else {
        return;  // assets and other objects are owned elsewhere
    }
    // Held as a Ref because the object may be gone before the flush, for example through
    // DestroyImmediate.
    destroyQueue_.emplace_back(object);
}

void World::DestroyImmediate(Object* object) {
    VOR_ASSERT_MAIN_THREAD("DestroyImmediate");
    if (!object) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // Handlers run at once, but the memory is kept until the sweep if a flush, load or reset
        // is under way.
        DestroyNow(*go);
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) return;
        DestroyComponentNow(*c);
    }
}

void World::DestroyComponentNow(Component& c) {
    Deactivate(c, true);
    // A component that never had its Awake hears no OnDestroy either.
    if (c.awoken_) Guarded([&] { c.OnDestroy(); });
    GameObject* go = c.gameObject_;
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    // This deletes c, so nothing after it may use the reference.
    if (it != list.end()) list.erase(it);
}

void World::DestroyNow(GameObject& root) {
    // The whole subtree: first every behaviour is disabled, then each component hears its end,
    // then the objects go, children first.
    std::vector<GameObject*> subtree;
    // The subtree is gathered before any handler runs, so handlers that change the hierarchy do
    // not disturb the walk.
    std::vector<Transform*> stack{root.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(t->gameObject());
        for (Transform* child : t->Children()) stack.push_back(child);
    }
    for (GameObject* go : subtree) {
        go->destroyQueued_ = true;
        for (auto& c : go->components_) Deactivate(*c, true);
    }
    // A separate pass, so that no OnDestroy runs before the whole subtree has been through
    // Deactivate.
    for (GameObject* go : subtree)
        for (std::size_t i = 0; i < go->components_.size(); ++i) {
            Component& c = *go->components_[i];
            if (c.awoken_ && !dynamic_cast<Transform*>(&c)) Guarded([&] { c.OnDestroy(); });
        }
    // Only the top needs unlinking, since the links below it belong to objects that end too.
    if (Transform* parent = root.transform()->GetParent()) std::erase(parent->children_, root.transform());
    root.transform()->parent_ = nullptr;
    for (GameObject* go : subtree) {
        // An OnDestroy handler may already have ended a child through a nested call. Listing it
        // twice would empty its slot twice and count two holes.
        if (!go->dead_) ended_.push_back(go);
        go->dead_ = true;
    }
    if (sweepDepth_ == 0) SweepDead();
}

void World::SweepDead() {
    for (GameObject* go : ended_) {
        objects_[go->worldIndex_].reset();
        ++objectHoles_;
    }
    ended_.clear();
    // With 100 slots, 24 holes return here and 25 go on to close up the list.
    if (objectHoles_ == 0 || objectHoles_ * 4 < objects_.size()) return;
    std::size_t kept = 0;
    for (auto& slot : objects_) {
        if (!slot) continue;
        slot->worldIndex_ = kept;
        // Objects only move towards the front, so creation order holds and the tail cut off below
        // contains only empty slots.
        objects_[kept++] = std::move(slot);
    }
    objects_.resize(kept);
    objectHoles_ = 0;
}

void World::FlushDestroys() {
    VOR_ASSERT_MAIN_THREAD("the end-of-frame destroys");
    if (liveHoles_ > 0 && liveHoles_ * 4 >= live_.size()) {
        std::erase(live_, nullptr);
        for (std::size_t i = 0; i < live_.size(); ++i) live_[i]->liveIndex_ = static_cast<int>(i);
        liveHoles_ = 0;
    }
    if (destroyQueue_.empty()) return;
    // Holds back deletion until every round is done, so game objects ended early stay in memory
    // for later handlers.
    ++sweepDepth_;
    // Destroys queued by OnDestroy handlers run in the same flush.
    while (!destroyQueue_.empty()) {
        // Taken out of the member so that handlers can queue more destroys without disturbing this
        // loop; the outer loop picks those up.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) {
            Object* object = ref.Get();
            // An earlier entry may have taken this one with it, as when a component and its game
            // object are both queued.
            if (!object) continue;
            if (auto* go = dynamic_cast<GameObject*>(object))
                DestroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(object))
                DestroyComponentNow(*c);
        }
    }
    --sweepDepth_;
    SweepDead();
}

void World::LoadScene(const nlohmann::json& scene, const std::function<void()>& beforeNotices) {
    VOR_ASSERT_MAIN_THREAD("loading a scene");
    ++sweepDepth_;
    for (GameObject* root : RootObjects())
        if (!root->keepAcrossLoads_) DestroyNow(*root);
    --sweepDepth_;
    // The old scene's objects are freed before any new one is created.
    SweepDead();
    sceneName_ = scene.value("name", std::string("Scene"));
    // A missing or non-array "roots" loads an empty scene rather than failing.
    if (auto roots = scene.find("roots"); roots != scene.end() && roots->is_array())
        for (const auto& entry : *roots) Prefab::Instantiate(entry, nullptr, sceneName_ + ".scene");
    if (beforeNotices) Guarded(beforeNotices);
    // A copy, because a handler that loads another scene would change sceneName_ during the
    // notices.
    std::string name = sceneName_;
    // A snapshot, since handlers may enable or destroy behaviours. Each one is checked again
    // before its call, which also passes over the empty slots copied from live_.
    std::vector<Ref<Behaviour>> hearers(live_.begin(), live_.end());
    for (auto& ref : hearers)
        if (Behaviour* b = ref.Get(); b && b->live_) Guarded([&] { b->OnSceneLoaded(name); });
    // Copied so that a listener can register another during the loop; the new one first hears the
    // next load.
    auto listeners = sceneListeners_;
    for (auto& entry : listeners) Guarded([&] { entry.second(name); });
}

int World::OnSceneLoaded(std::function<void(const std::string&)> listener) {
    int token = nextListener_++;
    sceneListeners_.emplace_back(token, std::move(listener));
    return token;
}

}  // namespace eng
