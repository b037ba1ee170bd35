/*
 * Publishes the tunable members of NavMeshAgent to the type registry, then registers the physics
 * types as well, so one call covers navigation and colliders.
 */
#include "engine/nav/NavigationTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/PhysicsTypes.hpp"

namespace eng {

void RegisterNavigationTypes() {
    TypeInfo& info = TypeRegistry::Instance().Register<NavMeshAgent>("NavMeshAgent");
    // The string key is the template's name for the field and the member pointer says where its
    // value goes, so a new agent setting needs its own line here.
    info.fields["speed"] = FieldOf(&NavMeshAgent::speed);
    info.fields["acceleration"] = FieldOf(&NavMeshAgent::acceleration);
    info.fields["angularSpeed"] = FieldOf(&NavMeshAgent::angularSpeed);
    info.fields["stoppingDistance"] = FieldOf(&NavMeshAgent::stoppingDistance);
    info.fields["autoBraking"] = FieldOf(&NavMeshAgent::autoBraking);
    info.fields["updatePosition"] = FieldOf(&NavMeshAgent::updatePosition);
    info.fields["updateRotation"] = FieldOf(&NavMeshAgent::updateRotation);
    info.fields["radius"] = FieldOf(&NavMeshAgent::radius);
    info.fields["height"] = FieldOf(&NavMeshAgent::height);
    info.fields["baseOffset"] = FieldOf(&NavMeshAgent::baseOffset);
    info.fields["areaMask"] = FieldOf(&NavMeshAgent::areaMask);
    RegisterPhysicsTypes();
}

}  // namespace eng
