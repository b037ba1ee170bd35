#include "engine/core/Object.hpp"

namespace eng {

// The table outlives every static that holds objects (it is never destroyed), so objects
// released during static destruction still find it.
std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    static auto* slots = new std::vector<Slot>(1);  // slot 0 stays empty so a default handle never resolves
    return *slots;
}

std::vector<std::uint32_t>& ObjectTable::FreeList() {
    static auto* free = new std::vector<std::uint32_t>();
    return *free;
}

ObjectHandle ObjectTable::Add(Object* object) {
    VOR_ASSERT_MAIN_THREAD("the object table");
    auto& slots = Slots();
    auto& free = FreeList();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ObjectTable::Remove(ObjectHandle handle) {
    VOR_ASSERT_MAIN_THREAD("the object table");
    auto& slots = Slots();
    if (handle.index == 0 || handle.index >= slots.size()) return;
    Slot& slot = slots[handle.index];
    VOR_ASSERT(slot.generation == handle.generation, "an object leaves the object table twice");
    if (slot.generation != handle.generation) return;
    slot.object = nullptr;
    ++slot.generation;
    FreeList().push_back(handle.index);
}

namespace {
int NextInstanceId() {
    static int next = 0;
    return ++next;
}
}  // namespace

Object::Object() : instanceId_(NextInstanceId()), handle_(ObjectTable::Add(this)) {}
Object::Object(std::string name)
    : name_(std::move(name)), instanceId_(NextInstanceId()), handle_(ObjectTable::Add(this)) {}
Object::~Object() {
    ObjectTable::Remove(handle_);
}

}  // namespace eng
