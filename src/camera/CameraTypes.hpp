#pragma once
// Registers the camera components by name (templates, scenes and scripts add them by name).
void RegisterCameraTypes();
