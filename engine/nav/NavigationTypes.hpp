#pragma once

namespace eng {

/// Registers "NavMeshAgent" and the collider types with their template fields. Safe to call
/// more than once.
void RegisterNavigationTypes();

}  // namespace eng
