/*
 * Answers a component's queries from its game object and type record, and passes a behaviour's
 * changes on to the World and the RoutineScheduler. With no game object or type record the queries
 * return a fallback instead of dereferencing null.
 */
#include "engine/core/Component.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/core/World.hpp"

namespace eng {

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

std::string_view Component::GetKindName() const {
    return typeInfo_ ? std::string_view(typeInfo_->name) : "Component";
}

bool Component::IsA(std::string_view typeName) const {
    if (typeInfo_) return typeInfo_->IsA(typeName);
    return typeName == "Component";
}

const std::string& Component::GetName() const {
    // Static because the caller receives a reference, which must outlive the call.
    static const std::string none;
    return gameObject_ ? gameObject_->GetName() : none;
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the early return, so a change made on an inactive object is remembered
    // although the world is not told.
    enabled_ = enabled;
    GameObject* go = gameObject();
    if (!go || !go->activeInHierarchy() || IsDestroyQueued()) return;
    // Disabling keeps routines running, as the platform does; only deactivation stops them.
    if (enabled)
        World::Instance().Activate(*this);
    else
        World::Instance().Deactivate(*this, false);
}

RoutineId Behaviour::StartRoutine(Routine routine) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) {
        Debug::LogError(
            fmt::format("routine could not be started: game object '{0}' is inactive", GetName()));
        return {};
    }
    // The behaviour is passed as owner, which is the key StopAllRoutines uses to find its
    // routines.
    return RoutineScheduler::Instance().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineId id) {
    RoutineScheduler::Instance().Stop(id);
}
void Behaviour::StopAllRoutines() {
    RoutineScheduler::Instance().StopAll(this);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

}  // namespace eng
