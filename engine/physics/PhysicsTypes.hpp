#pragma once

namespace eng {

/// Registers "Collider" (abstract), "BoxCollider", "SphereCollider", "CapsuleCollider" and
/// "MeshCollider" with their template fields. Safe to call more than once.
void RegisterPhysicsTypes();

}  // namespace eng
