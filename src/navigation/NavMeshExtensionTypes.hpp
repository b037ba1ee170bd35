#pragma once

namespace NavMeshExtension {

/// Registers "NavMeshObject", "NavMeshManager", "PortalObject", "PortalManager",
/// "AgentController" and "AgentAnimator" (and the engine's navigation types they rely on).
void RegisterTypes();

}  // namespace NavMeshExtension
