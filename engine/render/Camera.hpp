#pragma once
// Cameras: what part of the world a view shows, and the conversions between world, viewport
// (0..1 from the bottom left, z = world units in front of the camera) and screen points (pixels
// from the bottom left of the Screen). The camera looks along its transform's +Z; its scale is
// ignored. Nothing is drawn.
#include <vector>

#include "engine/core/Component.hpp"
#include "engine/math/Math.hpp"
#include "engine/physics/Ray.hpp"

namespace eng {

struct Bounds;

/// The platform's numbers.
enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
  public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60;  ///< vertical, degrees (perspective)
    bool orthographic = false;
    float orthographicSize = 5;  ///< half the view height in world units (orthographic)
    float nearClipPlane = 0.3f;  ///< world units
    float farClipPlane = 1000;
    int cullingMask = -1;  ///< layers shown, one bit per layer
    float depth = 0;       ///< drawing order among cameras
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.019607844f};
    Rect rect{0, 0, 1, 1};  ///< part of the screen, in viewport units

    /// Width over height: the pixel rectangle's, unless set.
    float GetAspect() const;
    void SetAspect(float aspect);
    /// Back to following the screen.
    void ResetAspect();
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    /// World to camera space (+Z forward, left-handed).
    Matrix4x4 GetWorldToCameraMatrix() const;
    /// Camera space to clip space (x, y, z in -1..1 inside the view).
    Matrix4x4 GetProjectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    /// From the near plane through the point (z ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    /// Whether the box lies at least partly inside the view (layer not considered).
    bool CanSee(const Bounds& worldBounds) const;
    /// Whether objects of that layer are drawn by this camera.
    bool ShowsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0; }

    /// The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    /// Enabled cameras on active objects, in the order they were made.
    static std::vector<Camera*> allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

  private:
    float aspect_ = 0;  // 0: follow the screen
};

/// Registers the render component types by name (Camera, Projector).
void RegisterRenderTypes();

}  // namespace eng
