#pragma once
// Base of everything the world owns, and the weak handles that everyone else holds.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Assert.hpp"

namespace eng {

/// Slot index plus generation: a handle stays valid only while its object lives.
struct ObjectHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const ObjectHandle&) const = default;
};

class Object;

/// Process-wide table of live objects. Main thread only.
class ObjectTable {
  public:
    static ObjectHandle Add(Object* object);
    static void Remove(ObjectHandle handle);
    static Object* Resolve(ObjectHandle handle) {
        auto& slots = Slots();
        if (handle.index >= slots.size()) return nullptr;
        const Slot& slot = slots[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }

  private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static std::vector<std::uint32_t>& FreeList();
};

class Object {
  public:
    Object();
    explicit Object(std::string name);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return instanceId_; }
    ObjectHandle GetHandle() const { return handle_; }
    virtual const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    /// Readable kind for messages ("GameObject", "Transform", a component's type name).
    virtual std::string_view GetKindName() const { return "Object"; }

  private:
    std::string name_;
    int instanceId_;
    ObjectHandle handle_;
};

/// Weak handle to a world object: turns false once the object is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object), handle_(object ? object->GetHandle() : ObjectHandle{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return ptr_ && ObjectTable::Resolve(handle_) ? ptr_ : nullptr; }
    /// Only on a live object: check the handle first (`if (ref)`), as a destroyed one is null.
    T* operator->() const {
        T* object = Get();
        VOR_ASSERT(object != nullptr, "a destroyed or unset object used through eng::Ref");
        return object;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    /// True when this handle once pointed at an object (destroyed or not).
    bool WasSet() const { return ptr_ != nullptr; }
    ObjectHandle GetHandle() const { return handle_; }
    void Reset() { *this = Ref(); }

    template <class U>
    bool operator==(const Ref<U>& other) const {
        return handle_ == other.GetHandle();
    }
    bool operator==(const T* other) const { return Get() == other; }

  private:
    T* ptr_ = nullptr;
    ObjectHandle handle_;
};

}  // namespace eng
