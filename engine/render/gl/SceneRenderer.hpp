#pragma once
// Draws the world as the render and UI data describe it. Each frame, every enabled camera in
// depth order: its clear flags, viewport and projection, then the renderers on layers its culling
// mask shows, in render-queue order (transparent ones back to front): meshes (the stand-in
// primitives, colliders' shapes, meshes from files; skinned meshes in their bind pose), particles
// as camera-facing quads, trails as strips, projectors as a dark disc on the ground. The UI of a
// root is drawn by the camera inside that root, or over everything when the root has none.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.hpp"
#include "engine/render/gl/GpuPipeline.hpp"

namespace eng {
class Camera;
class UIRoot;
class Renderer;
}  // namespace eng

namespace eng::gl {

class FontAtlas;

/// Drawn over the world when set: collider bounds in green, the corners navigation agents still
/// walk in yellow.
struct RenderOverlays {
    bool colliders = false;
    bool agentPaths = false;
};

class SceneRenderer {
  public:
    /// Needs a current context; throws std::runtime_error when the shaders cannot be built.
    SceneRenderer();
    ~SceneRenderer();

    /// Draws one frame into the bound framebuffer, which is width x height pixels.
    void Render(int width, int height);

    /// Counts of the last frame, for logs and tests.
    struct Stats {
        int cameras = 0;
        int meshes = 0;
        int particles = 0;
        int widgets = 0;
    };
    const Stats& LastStats() const { return stats_; }

    /// The scene panel's switches.
    static inline RenderOverlays overlays;

  private:
    struct Item;
    void DrawCamera(const Camera& camera, int width, int height);
    void CollectItems(const Camera& camera, std::vector<Item>& items);
    void DrawItem(const Item& item, const Camera& camera, const Matrix4x4& viewProjection);
    void DrawParticles(const Item& item, const Camera& camera, const Matrix4x4& viewProjection);
    void DrawTrail(const Item& item, const Camera& camera, const Matrix4x4& viewProjection);
    void DrawProjectors(const Camera& camera, const Matrix4x4& viewProjection);
    void DrawOverlays(const Camera& camera, const Matrix4x4& viewProjection);
    void DrawUI(const UIRoot* root, int width, int height, int cullingMask);
    void DrawPopupLists(const UIRoot* root, int width, int height, int cullingMask, const Matrix4x4& pixels);
    /// The script error shown over everything (ErrorOverlay), when there is one.
    void DrawErrorOverlay(int width, int height);
    const GpuMesh& PrimitiveMesh(int kind);
    const GpuMesh* MeshOf(const Renderer& renderer, Matrix4x4& shape);
    const GpuMesh* NamedMesh(const std::string& name);
    void RecordTrails();
    FontAtlas* Font();

    GpuPipeline gpu_;
    std::unique_ptr<FontAtlas> font_;
    bool fontFailed_ = false;
    std::map<int, GpuMesh> primitives_;
    std::unordered_map<const void*, GpuMesh> collisionMeshes_;
    std::unordered_map<std::string, GpuMesh> fileMeshes_;
    struct TrailPoint {
        Vector3 position;
        double time;
    };
    std::unordered_map<int, std::deque<TrailPoint>> trails_;
    double lastTrailTime_ = -1;
    Stats stats_;
};

}  // namespace eng::gl
