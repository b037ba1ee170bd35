#pragma once
#include <string_view>

#include "engine/core/Message.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Routine.hpp"

namespace eng {

class GameObject;
class Transform;
struct TypeInfo;

/// Something attached to a game object. Life-cycle hooks are called by the world.
class Component : public Object {
  public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const TypeInfo* GetTypeInfo() const { return typeInfo_; }
    std::string_view GetKindName() const override;
    /// True for this type or a registered base type of that name.
    bool IsA(std::string_view typeName) const;
    /// A component is named after its game object.
    const std::string& GetName() const override;

    /// Handlers not in the type's message table (script-driven components) answer here.
    virtual bool OnMessage(std::string_view /*name*/, const MessageArg& /*arg*/) { return false; }

    bool IsDestroyQueued() const { return destroyQueued_; }

  protected:
    Component() = default;
    virtual void Awake() {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    const TypeInfo* typeInfo_ = nullptr;
    bool awoken_ = false;
    bool destroyQueued_ = false;
};

/// A component that can be enabled and takes part in the frame loop.
class Behaviour : public Component {
  public:
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    /// Runs the routine at once up to its first wait; refused (logged) on an inactive object.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

  protected:
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The frame beats. The base versions only note that the type has no such beat, so the world
    // stops calling it; an override must not call them.
    virtual void Update() { skipBeats_ |= kSkipUpdate; }
    virtual void LateUpdate() { skipBeats_ |= kSkipLateUpdate; }
    virtual void FixedUpdate() { skipBeats_ |= kSkipFixedUpdate; }
    virtual void OnGUI() { skipBeats_ |= kSkipGUI; }
    /// Object pool notifications.
    virtual void OnSpawned() {}
    virtual void OnDespawned() {}
    /// After a scene finished loading (the kept objects hear it too).
    virtual void OnSceneLoaded(std::string_view /*sceneName*/) {}

  private:
    friend class World;
    friend class GameObject;
    friend class Pool;
    enum : unsigned char { kSkipUpdate = 1, kSkipLateUpdate = 2, kSkipFixedUpdate = 4, kSkipGUI = 8 };
    unsigned char skipBeats_ = 0;
    int beatIndex_[4] = {-1, -1, -1, -1};  // place in each of the world's beat lists
    bool enabled_ = true;
    bool started_ = false;
    bool live_ = false;         // in the world's update list
    bool startQueued_ = false;  // waiting for Start
    int liveIndex_ = -1;
};

}  // namespace eng
