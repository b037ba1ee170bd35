#pragma once
// The world owns every game object and runs their life cycle: awake, enable, start, the update
// beats, disable, and the destroys deferred to the end of the frame.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/GameObject.hpp"

namespace eng {

class World {
  public:
    static World& Instance();
    /// Destroys everything at once (tests, shutdown).
    static void Reset();

    GameObject* CreateGameObject(std::string name);
    /// Every object in creation order (a range over the list that skips the emptied slots).
    class ObjectRange {
      public:
        using Slot = std::unique_ptr<GameObject>;
        class iterator {
          public:
            iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { Skip(); }
            const Slot& operator*() const { return *at_; }
            iterator& operator++() {
                ++at_;
                Skip();
                return *this;
            }
            bool operator!=(const iterator& o) const { return at_ != o.at_; }
            bool operator==(const iterator& o) const { return at_ == o.at_; }

          private:
            void Skip() {
                while (at_ != end_ && !*at_) ++at_;
            }
            const Slot* at_;
            const Slot* end_;
        };
        ObjectRange(const std::vector<Slot>& slots, std::size_t count) : slots_(slots), count_(count) {}
        iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
        iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
        std::size_t size() const { return count_; }

      private:
        const std::vector<Slot>& slots_;
        std::size_t count_;
    };
    ObjectRange Objects() const { return {objects_, objects_.size() - objectHoles_}; }
    std::vector<GameObject*> RootObjects() const;

    void Destroy(Object* object);
    void DestroyImmediate(Object* object);
    /// End of frame: destroys everything queued.
    void FlushDestroys();

    // Frame beats, called by the engine in this order.
    void RunStarts();
    void RunUpdate();
    void RunLateUpdate();
    void RunFixedUpdate();
    void RunGUI();

    /// Replaces the scene: destroys every root not kept across loads, instantiates the scene's
    /// roots (scene JSON: {"name", "roots": [templates]}), runs `beforeNotices` (the scene's
    /// surface and ground), then tells every behaviour and listener.
    void LoadScene(const nlohmann::json& scene, const std::function<void()>& beforeNotices = {});
    const std::string& ActiveSceneName() const { return sceneName_; }
    /// Called after each scene load, after the behaviours heard it.
    int OnSceneLoaded(std::function<void(const std::string&)> listener);

    std::size_t LiveBehaviourCount() const { return live_.size() - liveHoles_; }

    // Used by game objects and behaviours.
    void Activate(Component& component);
    void Deactivate(Component& component, bool stopRoutines);
    void QueueStart(Behaviour& behaviour);

    ~World();

  private:
    World() = default;
    void AddLive(Behaviour& b);
    void RemoveLive(Behaviour& b);
    void DestroyNow(GameObject& go);
    void DestroyComponentNow(Component& c);
    void AddToBeats(Behaviour& b);
    void RemoveFromBeats(Behaviour& b);
    template <class F>
    void RunBeat(int beat, F&& step);
    void Compact(std::vector<Behaviour*>& list, int beat);

    // A destroyed object leaves an empty slot; the list is closed up when a quarter of it is
    // empty, so that destroying one object never costs a walk of all the others.
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::size_t objectHoles_ = 0;
    std::vector<GameObject*> ended_;  // ended, to be deleted at the next sweep
    std::vector<Behaviour*> live_;    // enabled on active objects, in enabling order
    // Started live behaviours whose type has the beat (update, late, fixed, overlay): each beat
    // touches only the objects that use it.
    std::vector<Behaviour*> beats_[4];
    std::size_t beatHoles_[4] = {};  // emptied slots, closed up when a quarter of the list
    std::vector<Ref<Behaviour>> starts_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> sceneListeners_;
    std::string sceneName_;
    std::size_t liveHoles_ = 0;
    int sweepDepth_ = 0;
    void SweepDead();
    int nextListener_ = 1;
};

}  // namespace eng
