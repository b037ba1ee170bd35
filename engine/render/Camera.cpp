/*
 * Converts points between world, viewport and screen space, builds the view and projection
 * matrices, and keeps a list of the cameras that exist. A screen point passes through the pixel
 * rectangle to become a viewport point, which the lens settings and transform then turn into a
 * world point; the opposite direction undoes these steps in reverse order. The constructor and
 * destructor maintain the shared list that main and allCameras filter. RegisterRenderTypes exposes
 * the camera and projector fields by name to the type registry.
 */
#include "engine/render/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/render/Bounds.hpp"
#include "engine/render/Frustum.hpp"
#include "engine/render/Projector.hpp"

namespace eng {

namespace {

// The list is built on first use, so a camera constructed during static initialisation still finds
// it ready. It holds plain pointers and owns none of them.
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}

bool IsLive(const Camera* c) {
    return c->GetEnabled() && !c->IsDestroyQueued() && c->gameObject() &&
           c->gameObject()->activeInHierarchy() && !c->gameObject()->IsDestroyQueued();
}

// Keeps divisions finite for points in the camera's own plane.
float NonZero(float z) {
    // The sign is kept, so a point just behind the plane stays behind it; exactly zero counts as
    // in front and becomes 1e-6.
    constexpr float tiny = 1e-6f;
    if (std::abs(z) >= tiny) return z;
    return z < 0 ? -tiny : tiny;
}

}  // namespace

Camera::Camera() {
    // Appending fixes the order of allCameras, and decides which camera main returns when several
    // qualify.
    Registry().push_back(this);
}

Camera::~Camera() {
    // Without this the list would keep a dangling pointer that the next scan would dereference.
    std::erase(Registry(), this);
}

float Camera::GetAspect() const {
    if (aspect_ > 0) return aspect_;
    // With no aspect set, a 1920 x 1080 screen and a full rect give 1.78, and a rect of half the
    // width gives 960 / 1080 = 0.89. An empty height falls back to 1 rather than dividing by zero.
    const int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.f;
}

void Camera::SetAspect(float aspect) {
    // Zero and negative values are stored as 0, the mark for following the screen, so they act
    // like ResetAspect.
    aspect_ = aspect > 0 ? aspect : 0;
}
void Camera::ResetAspect() {
    aspect_ = 0;
}

Rect Camera::pixelRect() const {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    // The viewport rectangle is clipped to the screen, as the platform does.
    float x0 = std::clamp(rect.x, 0.f, 1.f), y0 = std::clamp(rect.y, 0.f, 1.f);
    // Clamping the far edges, not the size, cuts off just the part outside: x = -0.25 with width 1
    // gives edges 0 and 0.75, which is 600 pixels of an 800 pixel screen. A negative width puts x1
    // before x0 and ends as 0.
    float x1 = std::clamp(rect.x + rect.width, 0.f, 1.f), y1 = std::clamp(rect.y + rect.height, 0.f, 1.f);
    return {x0 * w, y0 * h, std::max(0.f, x1 - x0) * w, std::max(0.f, y1 - y0) * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

Matrix4x4 Camera::GetWorldToCameraMatrix() const {
    const Transform* t = transform();
    // A local point is rotated first and then moved, the same mapping ViewportToWorldPoint
    // applies, so the two must change together.
    Matrix4x4 cameraToWorld =
        glm::translate(Matrix4x4(1.f), t->GetPosition()) * glm::mat4_cast(t->GetRotation());
    return glm::inverse(cameraToWorld);
}

Matrix4x4 Camera::GetProjectionMatrix() const {
    const float aspect = GetAspect();
    if (orthographic) {
        // Size 5 with aspect 2 shows 20 units across and 10 units up.
        const float h = orthographicSize, w = orthographicSize * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(fieldOfView * Math::Deg2Rad, aspect, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = Vector3(GetWorldToCameraMatrix() * Vector4(world, 1.f));
    const float aspect = GetAspect();
    float halfH, halfW;
    if (orthographic) {
        halfH = orthographicSize;
        halfW = orthographicSize * aspect;
    } else {
        // In perspective the visible half height grows with depth: at 60 degrees and z = 10 it is
        // about 5.77, so a local y of 2.89 lands at 0.75. Behind the camera both halves turn
        // negative and mirror x and y.
        const float z = NonZero(local.z);
        halfH = std::tan(fieldOfView * 0.5f * Math::Deg2Rad) * z;
        halfW = halfH * aspect;
    }
    // The depth returned is the true local z, not the adjusted divisor, so callers can tell a
    // point behind the camera by its negative z.
    return {0.5f + 0.5f * local.x / halfW, 0.5f + 0.5f * local.y / halfH, local.z};
}

// Reverses WorldToViewportPoint, with z as the distance along the view direction. In perspective a
// z of 0 gives the camera's own position whatever x and y are, because the view has no width
// there.
Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const float aspect = GetAspect();
    float halfH;
    if (orthographic)
        halfH = orthographicSize;
    else
        halfH = std::tan(fieldOfView * 0.5f * Math::Deg2Rad) * viewport.z;
    const float halfW = halfH * aspect;
    const Vector3 local{(viewport.x * 2.f - 1.f) * halfW, (viewport.y * 2.f - 1.f) * halfH, viewport.z};
    const Transform* t = transform();
    return t->GetPosition() + t->GetRotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    // An empty rectangle divides by 1 instead of 0, which keeps the result finite.
    const float w = r.width > 0 ? r.width : 1.f, h = r.height > 0 ? r.height : 1.f;
    return {(screen.x - r.x) / w, (screen.y - r.y) / h, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    // The near distance replaces the caller's z, which puts the origin on the near plane.
    const Vector3 origin = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) return Ray(origin, transform()->GetForward());
    // Perspective rays fan out from the camera's position, so the direction is the offset from
    // there to the origin point. This needs a near distance other than 0, or the two points
    // coincide. Orthographic rays are parallel and take the forward direction instead.
    return Ray(origin, origin - transform()->GetPosition());
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

bool Camera::CanSee(const Bounds& worldBounds) const {
    // The planes are rebuilt on each call, so moving the camera or changing its lens takes effect
    // at once.
    return Frustum::FromCamera(*this).Intersects(worldBounds);
}

Camera* Camera::main() {
    for (Camera* c : Registry())
        if (IsLive(c) && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

// Returns a snapshot: cameras made later are not in it, and its pointers last only as long as the
// cameras do.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : Registry())
        if (IsLive(c)) out.push_back(c);
    return out;
}

namespace {

CameraClearFlags ClearFlagsFromJson(const nlohmann::json& j) {
    if (j.is_number_integer()) return static_cast<CameraClearFlags>(j.get<int>());
    // A value that is neither an integer nor a string makes the JSON library throw here, while an
    // unknown name falls through to Skybox.
    const std::string s = j.get<std::string>();
    if (s == "SolidColor" || s == "Color") return CameraClearFlags::SolidColor;
    if (s == "Depth") return CameraClearFlags::Depth;
    if (s == "Nothing") return CameraClearFlags::Nothing;
    return CameraClearFlags::Skybox;
}

}  // namespace

void RegisterRenderTypes() {
    auto& registry = TypeRegistry::Instance();
    // Finding Camera skips the projector too, since both are registered in the same pass.
    if (registry.Find("Camera")) return;
    TypeInfo& camera = registry.Register<Camera>("Camera");
    camera.fields["fieldOfView"] = FieldOf(&Camera::fieldOfView);
    camera.fields["orthographic"] = FieldOf(&Camera::orthographic);
    camera.fields["orthographicSize"] = FieldOf(&Camera::orthographicSize);
    camera.fields["nearClipPlane"] = FieldOf(&Camera::nearClipPlane);
    camera.fields["farClipPlane"] = FieldOf(&Camera::farClipPlane);
    camera.fields["cullingMask"] = FieldOf(&Camera::cullingMask);
    camera.fields["depth"] = FieldOf(&Camera::depth);
    camera.fields["backgroundColor"] = FieldOf(&Camera::backgroundColor);
    camera.fields["rect"] = FieldOf(&Camera::rect);
    camera.fields["clearFlags"] = [](Component& c, const nlohmann::json& j) {
        static_cast<Camera&>(c).clearFlags = ClearFlagsFromJson(j);
    };
    camera.fields["clearFlags"].shape = R"("Skybox", "SolidColor", "Depth", "Nothing" or its number)";
    // Going through SetAspect gives data the same rule as code: 0 or less follows the screen.
    camera.fields["aspect"] = [](Component& c, const nlohmann::json& j) {
        static_cast<Camera&>(c).SetAspect(j.get<float>());
    };
    camera.fields["aspect"].shape = "number (width / height)";

    TypeInfo& projector = registry.Register<Projector>("Projector");
    projector.fields["fieldOfView"] = FieldOf(&Projector::fieldOfView);
    projector.fields["aspectRatio"] = FieldOf(&Projector::aspectRatio);
    projector.fields["nearClipPlane"] = FieldOf(&Projector::nearClipPlane);
    projector.fields["farClipPlane"] = FieldOf(&Projector::farClipPlane);
    projector.fields["orthographic"] = FieldOf(&Projector::orthographic);
    projector.fields["orthographicSize"] = FieldOf(&Projector::orthographicSize);
    projector.fields["ignoreLayers"] = FieldOf(&Projector::ignoreLayers);
}

}  // namespace eng
