/*
 * Makes the collider components known to the type registry, with setters that fill their fields by
 * name. A shared helper registers each concrete collider under the "Collider" base with the two
 * fields common to all four, and hands back the registry entry so that the caller can add the
 * fields of that one shape.
 */
#include "engine/physics/PhysicsTypes.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/PrimitiveColliders.hpp"

namespace eng {

namespace {
template <class T>
TypeInfo& RegisterCollider(const char* name) {
    TypeInfo& info = TypeRegistry::Instance().Register<T>(name, "Collider");
    info.fields["isTrigger"] = FieldOf(&T::isTrigger);
    info.fields["center"] = FieldOf(&T::center);
    return info;
}
}  // namespace

void RegisterPhysicsTypes() {
    TypeRegistry::Instance().Register<Collider>("Collider", "Behaviour");
    RegisterCollider<BoxCollider>("BoxCollider").fields["size"] = FieldOf(&BoxCollider::size);
    TypeInfo& sphere = RegisterCollider<SphereCollider>("SphereCollider");
    sphere.fields["radius"] = FieldOf(&SphereCollider::radius);
    TypeInfo& capsule = RegisterCollider<CapsuleCollider>("CapsuleCollider");
    capsule.fields["radius"] = FieldOf(&CapsuleCollider::radius);
    capsule.fields["height"] = FieldOf(&CapsuleCollider::height);
    capsule.fields["direction"] = FieldOf(&CapsuleCollider::direction);
    TypeInfo& mesh = RegisterCollider<MeshCollider>("MeshCollider");
    // A shape by name, as a renderer's mesh ("Plane"), or inline geometry:
    // {"mesh": {"vertices": [...], "triangles": [...]}}.
    mesh.fields["mesh"] = [](Component& c, const nlohmann::json& j) {
        // Each assignment builds a new CollisionMesh, so two colliders given the same JSON do not
        // share one. The cast is unchecked: this setter must only run on a MeshCollider.
        static_cast<MeshCollider&>(c).SetSharedMesh(
            std::make_shared<CollisionMesh>(CollisionMesh::FromJson(j)));
    };
    mesh.fields["mesh"].shape =
        R"("Plane", "Quad", "Box" or {"vertices": [[x, y, z], ...], "triangles": [[i, j, k], ...]})";
}

}  // namespace eng
