#pragma once
// What scripts see of the cameras and the input: the engine's Camera, CameraClearFlags, Projector,
// Ray, Input, KeyCode, TouchPhase and Touch, and the client's CameraController,
// ShakeCameraSphereComp and ShadowCamera. Run by the script host for every new state:
//   LuaManager::AddRegistrar(&RegisterCameraBindings);
struct lua_State;

void RegisterCameraBindings(lua_State* L);

namespace camera_wraps {
void RegisterCamera(lua_State* L);
void RegisterInput(lua_State* L);
void RegisterCameraController(lua_State* L);
void RegisterShakeCameraSphereComp(lua_State* L);
void RegisterShadowCamera(lua_State* L);
}  // namespace camera_wraps
