/*
 * Draws one frame of the world with OpenGL ES 3. Render notes where trails have been, clears the
 * frame and draws the cameras by rising depth, then the UI roots no camera has drawn, and the
 * error overlay last. For a camera, the visible renderers are gathered into a sorted list of
 * items; those below the transparent queue come first, then projector shadows, the blended items,
 * debug lines and the camera's own UI. Meshes are uploaded on first use and kept in maps until the
 * renderer is destroyed. Steps share OpenGL state such as depth mask, blending and scissor, so
 * their order matters.
 */
#include "engine/render/gl/SceneRenderer.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/Asset.hpp"
#include "engine/assets/AssetBundle.hpp"
#include "engine/assets/Resources.hpp"
#include "engine/assets/Texture2D.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Text.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/MeshCollider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Projector.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/gl/FontAtlas.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng::gl {

namespace {

// Queues from the transparent one up are blended without writing depth, back to front.
constexpr int kTransparentQueue = 2501;

// An object queued for destruction counts as hidden at once, even while it is still listed in the
// world.
bool Visible(const GameObject& go) {
    return go.activeInHierarchy() && !go.IsDestroyQueued();
}

Color Mul(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The colours effects change: the main tint and the flashes added on top.
Color MainColour(const Material* m) {
    // The first property the material has wins, in this order. White is the fallback because
    // multiplying by it changes nothing.
    if (!m) return {1, 1, 1, 1};
    if (m->HasProperty("_Color")) return m->GetColor("_Color");
    if (m->HasProperty("_TintColor")) return m->GetColor("_TintColor");
    if (m->HasProperty("_MainColor")) return m->GetColor("_MainColor");
    return {1, 1, 1, 1};
}

// Sums whichever of the four properties exist, so several effects can flash together. Alpha is
// left at zero and the sum is not clamped, so two colours with red 0.7 give 1.4.
Color AddedColour(const Material* m) {
    Color sum{0, 0, 0, 0};
    if (!m) return sum;
    for (const char* name : {"_ColorAddictive", "_AddColor", "_EmissionColor", "_FlashColor"})
        if (m->HasProperty(name)) {
            const Color c = m->GetColor(name);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    return sum;
}

// Only the shader's name decides this, in any letter case; a missing material is not additive
// here, and DrawItem handles a particle system without a renderer separately.
bool Additive(const Material* m) {
    if (!m) return false;
    return ToLowerAscii(m->shaderName).find("additive") != std::string::npos;
}

// A small deterministic hash: particles and sprites keep their look from frame to frame.
float Noise(std::uint32_t a, std::uint32_t b) {
    // Multiplication binds tighter than the exclusive or, so both inputs are scrambled before they
    // are mixed. The unsigned arithmetic wraps by definition, which keeps the result the same on
    // each run.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // The low 24 bits fit a float exactly; the result runs from 0 to 1, both ends included.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Corners must go round the quad in order, because it is split along the a to c diagonal into the
// triangles a, b, c and a, c, d. The uv vector holds the texture corner of a in x and y, and that
// of c in z and w.
void AddQuad(std::vector<ColouredVertex>& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb,
             Color cc, Color cd, Vector4 uv = {0, 0, 1, 1}) {
    const ColouredVertex va{a, {uv.x, uv.y}, ca}, vb{b, {uv.z, uv.y}, cb}, vc{c, {uv.z, uv.w}, cc},
        vd{d, {uv.x, uv.w}, cd};
    for (const auto& v : {va, vb, vc, va, vc, vd}) out.push_back(v);
}

}  // namespace

// One thing to draw for one camera. The pointers are borrowed from the world, and the list lives
// only for a single DrawCamera call, so nothing may destroy objects while it is in use.
struct SceneRenderer::Item {
    enum class Kind { Mesh, Particles, Trail } kind;
    const GameObject* object;
    const Renderer* renderer;  // null for a particle system's default renderer
    int queue;
    int sortingLayer;
    int sortingOrder;
    float distance;
    std::size_t order;
};

SceneRenderer::SceneRenderer() = default;

SceneRenderer::~SceneRenderer() {
    // The meshes are released in the destructor's body, while gpu_, which does the releasing, is
    // still alive.
    for (auto& [k, m] : primitives_) gpu_.Release(m);
    for (auto& [k, m] : collisionMeshes_) gpu_.Release(m);
    for (auto& [k, m] : fileMeshes_) gpu_.Release(m);
}

// The atlas is built on first request. A failure is remembered, so it is logged once and not tried
// again for each label; from then on the result is null.
FontAtlas* SceneRenderer::Font() {
    if (!font_ && !fontFailed_) {
        try {
            font_ = std::make_unique<FontAtlas>();
        } catch (const std::exception& e) {
            fontFailed_ = true;
            Debug::LogError(std::string("labels are not drawn: ") + e.what());
        }
    }
    return font_.get();
}

const GpuMesh& SceneRenderer::PrimitiveMesh(int kind) {
    auto it = primitives_.find(kind);
    if (it == primitives_.end())
        it = primitives_.emplace(kind, gpu_.Upload(MakePrimitive(static_cast<Primitive>(kind)))).first;
    return it->second;
}

// A primitive by its name, else a mesh asset: a built-in resource or an asset of a loaded bundle.
const GpuMesh* SceneRenderer::NamedMesh(const std::string& name) {
    if (name.empty()) return nullptr;
    // Primitive names are tried before assets, so an asset that shares a primitive's name is not
    // reached through here.
    if (auto primitive = PrimitiveFromName(name)) return &PrimitiveMesh(static_cast<int>(*primitive));
    auto it = fileMeshes_.find(name);
    if (it == fileMeshes_.end()) {
        GpuMesh mesh;
        auto asset = Resources::Load<JsonAsset>(name);
        // Built-in resources win over bundles, and among bundles the first one that has the asset
        // wins.
        for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
            if (asset) break;
            asset = bundle->LoadAsset<JsonAsset>(name);
        }
        if (asset) {
            try {
                mesh = gpu_.Upload(MeshFromJson(asset->document()));
            } catch (const std::exception& e) {
                Debug::LogWarning(e.what());
            }
        }
        // A name that was not found or did not parse is stored too, as a mesh without indices.
        // Later frames then get null straight from the map, without another search or a repeated
        // warning.
        it = fileMeshes_.emplace(name, mesh).first;
    }
    return it->second.indexCount > 0 ? &it->second : nullptr;
}

// The geometry a renderer stands for, with the matrix that places it in its object's space.
const GpuMesh* SceneRenderer::MeshOf(const Renderer& renderer, Matrix4x4& shape) {
    // Choices run from exact to rough: the named mesh, then the shape of a collider on the object,
    // then a plain box. The shape matrix starts as identity because a named mesh is already in its
    // object's space.
    shape = Matrix4x4(1.f);
    const GameObject& go = *renderer.gameObject();
    // When the name leads to no mesh, control falls through to the collider shapes below, so the
    // object still shows up.
    if (const auto* plain = dynamic_cast<const MeshRenderer*>(&renderer); plain && !plain->mesh.empty())
        if (const GpuMesh* named = NamedMesh(plain->mesh)) return named;
    if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(&renderer)) {
        if (const GpuMesh* named = NamedMesh(skinned->sharedMesh)) return named;
        // A character without its mesh: a capsule of a person's size standing on the origin.
        shape = glm::scale(glm::translate(Matrix4x4(1.f), Vector3(0, 1, 0)), Vector3(0.8f, 1.f, 0.8f));
        return &PrimitiveMesh(static_cast<int>(Primitive::Capsule));
    }
    if (const auto* box = go.GetComponent<BoxCollider>()) {
        shape = glm::scale(glm::translate(Matrix4x4(1.f), box->center), box->size);
        return &PrimitiveMesh(static_cast<int>(Primitive::Box));
    }
    if (const auto* sphere = go.GetComponent<SphereCollider>()) {
        shape = glm::scale(glm::translate(Matrix4x4(1.f), sphere->center), Vector3(sphere->radius * 2));
        return &PrimitiveMesh(static_cast<int>(Primitive::Sphere));
    }
    if (const auto* capsule = go.GetComponent<CapsuleCollider>()) {
        Matrix4x4 m = glm::translate(Matrix4x4(1.f), capsule->center);
        // The matrix product applies to a vertex from right to left: scale, then turn, then move.
        // The capsule mesh stands along y, so direction 0 turns it onto x and direction 2 onto z.
        if (capsule->direction == 0) m = glm::rotate(m, glm::radians(90.f), Vector3(0, 0, 1));
        if (capsule->direction == 2) m = glm::rotate(m, glm::radians(90.f), Vector3(1, 0, 0));
        // The capsule mesh is one unit wide and two high, hence the doubled radius and halved
        // height. A collider of radius 0.5 and height 2 gives a scale of 1 on each axis.
        shape = glm::scale(m, Vector3(capsule->radius * 2, capsule->height * 0.5f, capsule->radius * 2));
        return &PrimitiveMesh(static_cast<int>(Primitive::Capsule));
    }
    if (const auto* meshCollider = go.GetComponent<MeshCollider>();
        meshCollider && meshCollider->GetSharedMesh()) {
        const auto& source = meshCollider->GetSharedMesh();
        // Uploaded once for each shared mesh and found again by its address, so colliders that
        // share a mesh share the upload.
        auto it = collisionMeshes_.find(source.get());
        if (it == collisionMeshes_.end()) {
            nlohmann::json j;
            j["vertices"] = nlohmann::json::array();
            for (const Vector3& v : source->vertices) j["vertices"].push_back({v.x, v.y, v.z});
            j["triangles"] = source->triangles;
            it = collisionMeshes_.emplace(source.get(), gpu_.Upload(MeshFromJson(j))).first;
        }
        return &it->second;
    }
    return &PrimitiveMesh(static_cast<int>(Primitive::Box));
}

void SceneRenderer::Render(int width, int height) {
    stats_ = {};
    // Must come before the cameras, since DrawTrail only reads the points stored here.
    RecordTrails();
    // glClear obeys both the scissor box and the depth mask, so either one left over from the last
    // frame would leave part of the old picture or depth in place.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    std::vector<Camera*> cameras = Camera::allCameras();
    // A camera with a higher depth draws later and so on top. The stable sort keeps cameras of
    // equal depth in the order they were listed, so they do not swap places between frames.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    std::vector<const UIRoot*> drawnRoots;
    for (Camera* camera : cameras) {
        DrawCamera(*camera, width, height);
        // The same lookup as at the end of DrawCamera, so a root found here is kept out of the
        // overlay pass and not drawn twice.
        if (const auto* root = camera->gameObject()->GetComponentInParent<UIRoot>())
            drawnRoots.push_back(root);
        ++stats_.cameras;
    }
    // Roots without a camera of their own (and widgets outside any root) lie over the picture.
    std::vector<const UIRoot*> overlay{nullptr};
    for (const auto& go : World::Instance().Objects())
        if (Visible(*go))
            if (const auto* root = go->GetComponent<UIRoot>();
                root && root->GetEnabled() &&
                std::find(drawnRoots.begin(), drawnRoots.end(), root) == drawnRoots.end())
                overlay.push_back(root);
    // A mask of -1 has each bit set, so no layer is filtered out.
    for (const UIRoot* root : overlay) DrawUI(root, width, height, -1);
    glDisable(GL_SCISSOR_TEST);
    DrawErrorOverlay(width, height);
}

void SceneRenderer::DrawCamera(const Camera& camera, int width, int height) {
    const Rect r = camera.pixelRect();
    const auto x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    const auto w = static_cast<int>(std::lround(r.width)), h = static_cast<int>(std::lround(r.height));
    // A rectangle that rounds to nothing has no pixels to draw, and glViewport rejects negative
    // sizes.
    if (w <= 0 || h <= 0) return;
    glViewport(x, y, w, h);
    // The viewport does not limit glClear; without the scissor a small camera would wipe the whole
    // window, including what earlier cameras drew.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glDepthMask(GL_TRUE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
            // No sky is modelled: a plain daylight colour stands for it.
            glClearColor(0.55f, 0.70f, 0.86f, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::SolidColor: {
            const Color c = camera.backgroundColor;
            glClearColor(c.r, c.g, c.b, 1.f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        // Keeps the colours of the cameras below but forgets their depth, so this camera's objects
        // cover them however far away they are.
        case CameraClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }
    // The view matrix is applied first, then the projection.
    const Matrix4x4 viewProjection = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    std::vector<Item> items;
    CollectItems(camera, items);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides of each triangle are drawn, so flat pieces such as trail ribbons show whichever
    // way they face.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    bool projectorsDrawn = false;
    for (const Item& item : items) {
        // Shadows go in just before the first blended item: the opaque ground is already there to
        // receive them, and the particles and glass that follow are laid over them. The check
        // after the loop covers a list with no blended items.
        if (!projectorsDrawn && item.queue >= kTransparentQueue) {
            DrawProjectors(camera, viewProjection);
            projectorsDrawn = true;
        }
        DrawItem(item, camera, viewProjection);
    }
    if (!projectorsDrawn) DrawProjectors(camera, viewProjection);
    DrawOverlays(camera, viewProjection);
    glDisable(GL_DEPTH_TEST);
    // The last blended item leaves depth writing off, so it is turned back on for whatever draws
    // or clears next.
    glDepthMask(GL_TRUE);
    if (const auto* root = camera.gameObject()->GetComponentInParent<UIRoot>()) {
        // UI is laid out over the whole window, not the camera's rectangle, though the camera's
        // culling mask still picks what it shows.
        glViewport(0, 0, width, height);
        DrawUI(root, width, height, camera.cullingMask);
    }
}

void SceneRenderer::CollectItems(const Camera& camera, std::vector<Item>& items) {
    const Vector3 eye = camera.transform()->GetPosition();
    for (const auto& go : World::Instance().Objects()) {
        if (!Visible(*go) || !camera.ShowsLayer(go->GetLayer())) continue;
        for (const auto& c : go->Components()) {
            const auto* renderer = dynamic_cast<const Renderer*>(c.get());
            if (!renderer || !renderer->GetEnabled() || renderer->IsDestroyQueued()) continue;
            Item::Kind kind = Item::Kind::Mesh;
            if (dynamic_cast<const ParticleSystemRenderer*>(renderer))
                kind = Item::Kind::Particles;
            else if (dynamic_cast<const TrailRenderer*>(renderer))
                kind = Item::Kind::Trail;
            const Material* m = renderer->GetMaterial();
            int queue = m ? m->GetRenderQueue() : Material::kDefaultQueue;
            // Particles and trails without a material are put among the blended items, or they
            // would write depth and hide what lies behind their faded edges.
            if (kind != Item::Kind::Mesh && !m) queue = 3000;
            items.push_back({kind, go.get(), renderer, queue,
                             SortingLayer::GetLayerValueFromID(renderer->GetSortingLayerID()),
                             renderer->sortingOrder, glm::length(go->transform()->GetPosition() - eye),
                             items.size()});
        }
        // A particle system always comes with its renderer on the platform; templates often leave
        // it out, so one without stands for the default.
        if (go->GetComponent<ParticleSystem>() && !go->GetComponent<ParticleSystemRenderer>())
            items.push_back({Item::Kind::Particles, go.get(), nullptr, 3000, 0, 0,
                             glm::length(go->transform()->GetPosition() - eye), items.size()});
    }
    // Opaque items sort by queue alone and otherwise keep world order, as the depth test settles
    // what covers what. Blended items write no depth, so order is all they have: sorting layer,
    // sorting order, queue, then farthest first. For example, a blended item in queue 3000 at
    // distance 10 is drawn before one at distance 4 when layer and order match, and after an
    // opaque one in queue 2000. Distance is measured to the object's position, not its geometry.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const bool ta = a.queue >= kTransparentQueue, tb = b.queue >= kTransparentQueue;
        if (ta != tb) return tb;
        if (ta) {
            if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.queue != b.queue) return a.queue < b.queue;
            return a.distance > b.distance;
        }
        return a.queue < b.queue;
    });
}

void SceneRenderer::DrawItem(const Item& item, const Camera& camera, const Matrix4x4& viewProjection) {
    const Material* m = item.renderer ? item.renderer->GetMaterial() : nullptr;
    const bool transparent = item.queue >= kTransparentQueue;
    // Blended items still test against opaque depth, but do not write their own, so one does not
    // cut holes in another drawn after it.
    glDepthMask(transparent ? GL_FALSE : GL_TRUE);
    // Additive blending only brightens the picture. It is also the default look of a particle
    // system that has no renderer.
    if (item.kind == Item::Kind::Particles && (!item.renderer || Additive(m)))
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    switch (item.kind) {
        case Item::Kind::Particles:
            DrawParticles(item, camera, viewProjection);
            break;
        case Item::Kind::Trail:
            DrawTrail(item, camera, viewProjection);
            break;
        case Item::Kind::Mesh: {
            Matrix4x4 shape;
            const GpuMesh* mesh = MeshOf(*item.renderer, shape);
            if (!mesh || mesh->indexCount == 0) break;
            GpuPipeline::Surface s;
            s.color = MainColour(m);
            s.added = AddedColour(m);
            if (m)
                s.uvScaleOffset = {m->mainTextureScale.x, m->mainTextureScale.y, m->mainTextureOffset.x,
                                   m->mainTextureOffset.y};
            if (m && m->mainTexture) s.texture = gpu_.TextureOf(*m->mainTexture);
            // The shape matrix acts first, fitting the mesh to the object, and the object's own
            // matrix then places it in the world.
            gpu_.DrawMesh(*mesh, viewProjection, item.renderer->transform()->GetLocalToWorldMatrix() * shape,
                          s);
            ++stats_.meshes;
            break;
        }
    }
    // Projectors, debug lines and UI set no blend function in the code here, so ordinary alpha
    // blending is put back for them.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Particles are not simulated one by one: each system shows a fixed set of particles whose ages
// follow the system's time, born on its shape and moving at its start speed.
void SceneRenderer::DrawParticles(const Item& item, const Camera& camera, const Matrix4x4& viewProjection) {
    const GameObject& go = *item.object;
    const auto* ps = go.GetComponent<ParticleSystem>();
    // The lifetime check also guards the divisions by life further down.
    if (!ps || !ps->IsAlive(false) || ps->startLifetime <= 0) return;
    constexpr int kCount = 24;
    const Transform& t = *go.transform();
    const Vector3 right = camera.transform()->GetRight(), up = camera.transform()->GetUp();
    const Color tint =
        Mul(ps->startColor, MainColour(item.renderer ? item.renderer->GetMaterial() : nullptr));
    const float now = ps->GetTime(), life = ps->startLifetime;
    // The span is the time over which births are spread. A looping system spreads them over one
    // lifetime for a steady stream; a single burst uses half a lifetime at most. With a lifetime
    // of 2 and a duration of 5 the births fill the first second.
    const float span = ps->loop ? life : std::max(0.05f, std::min(ps->duration, life * 0.5f));
    const auto seed = static_cast<std::uint32_t>(go.GetInstanceID());
    std::vector<ColouredVertex> vertices;
    for (int k = 0; k < kCount; ++k) {
        const auto kk = static_cast<std::uint32_t>(k);
        // Particle k is born k/24 of the span after the start. In a loop with lifetime 2 at time
        // 0.5, particle 12 has age -0.5; adding 8 gives 7.5, which wraps to 1.5. The addition is
        // needed because fmod keeps the sign of a negative number.
        float age = now - span * static_cast<float>(k) / kCount;
        if (ps->loop) age = std::fmod(age + life * 4, life);
        // Outside a loop, this skips particles not yet born and those already dead, so a burst
        // fades out by itself.
        if (age < 0 || age >= life) continue;
        Vector3 local{0}, direction{0, 0, 1};
        // Three fixed values from -1 to 1 for each particle. The seed is the instance id, so two
        // systems differ while each keeps its pattern from frame to frame.
        const float a = Noise(seed, kk * 3) * 2 - 1, b = Noise(seed, kk * 3 + 1) * 2 - 1,
                    c = Noise(seed, kk * 3 + 2) * 2 - 1;
        switch (ps->shape.shapeType) {
            case ParticleSystemShapeType::Box:
                local = Vector3(a, b, c) * ps->shape.box * 0.5f;
                break;
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere:
                // A vector close to zero has no usable direction and would not normalize, so it
                // becomes straight up.
                direction = glm::length(Vector3(a, b, c)) > 0.01f ? glm::normalize(Vector3(a, b, c))
                                                                  : Vector3(0, 1, 0);
                if (ps->shape.shapeType == ParticleSystemShapeType::Hemisphere)
                    direction.z = std::abs(direction.z);
                local = direction * ps->shape.radius * std::abs(c);
                break;
            default: {
                // Other shapes are treated as a cone along local z. With an angle of 45 degrees
                // the spread is 1, so a = 1 and b = 0 lean the direction halfway between x and z.
                const float spread = std::tan(ps->shape.angle * Math::Deg2Rad);
                direction = glm::normalize(Vector3(a * spread, b * spread, 1));
                local = Vector3(a, b, 0) * ps->shape.radius * 0.3f;
            }
        }
        // The position is worked out afresh from the object's current transform, so the particles
        // already in the air move along with the object.
        Vector3 p = t.TransformPoint(local) + t.TransformDirection(direction) * ps->startSpeed * age;
        const float fade = 1 - age / life;
        Color col = tint;
        col.a *= fade;
        // A particle shrinks to 60 percent of its size as it fades. At half its life, fade is 0.5
        // and the size is 80 percent.
        const float half = ps->startSize * 0.5f * (0.6f + 0.4f * fade);
        const Vector3 r = right * half, u = up * half;
        // Built from the camera's right and up vectors, so the quad faces the camera.
        AddQuad(vertices, p - r - u, p + r - u, p + r + u, p - r + u, col, col, col, col);
        ++stats_.particles;
    }
    gpu_.DrawTriangles(vertices, viewProjection, gpu_.spotTexture());
}

void SceneRenderer::RecordTrails() {
    const double now = Time::time;
    // Drawing again at the same scene time, as when time stands still, must not record anything
    // twice.
    if (now == lastTrailTime_) return;
    lastTrailTime_ = now;
    std::unordered_map<int, std::deque<TrailPoint>> kept;
    for (const auto& go : World::Instance().Objects()) {
        if (!Visible(*go)) continue;
        for (auto* trail : go->GetComponents<TrailRenderer>()) {
            auto& points = trails_[trail->GetInstanceID()];
            const Vector3 p = go->transform()->GetPosition();
            // Points closer than 0.01 to the last one are skipped, so an object at rest adds none
            // and its trail runs out as the old points expire from the front.
            if (points.empty() || glm::length(points.back().position - p) > 0.01f) points.push_back({p, now});
            while (!points.empty() && now - points.front().time > trail->time) points.pop_front();
            kept[trail->GetInstanceID()] = std::move(points);
        }
    }
    // Only trails met in this pass are carried over. Those of destroyed or hidden objects are
    // dropped, so an object shown again starts a new trail instead of being joined to its old
    // place.
    trails_ = std::move(kept);
}

void SceneRenderer::DrawTrail(const Item& item, const Camera& camera, const Matrix4x4& viewProjection) {
    // The cast holds because CollectItems marks an item as a trail only after a dynamic_cast to
    // this type succeeded.
    const auto* trail = static_cast<const TrailRenderer*>(item.renderer);
    auto it = trails_.find(trail->GetInstanceID());
    if (it == trails_.end() || it->second.size() < 2) return;
    const auto& points = it->second;
    const Color tint = MainColour(trail->GetMaterial());
    const Vector3 eye = camera.transform()->GetPosition();
    const double now = Time::time;
    std::vector<ColouredVertex> vertices;
    // Finds the two ribbon edges at point i. The direction comes from the neighbours on both
    // sides, or from one at the ends, and the ribbon is widened across both that and the line to
    // the eye, so it turns its flat side to the camera.
    auto edge = [&](std::size_t i, Vector3& left, Vector3& right, Color& c) {
        const Vector3 p = points[i].position;
        const Vector3 along =
            points[std::min(i + 1, points.size() - 1)].position - points[i > 0 ? i - 1 : 0].position;
        Vector3 side = glm::cross(along, eye - p);
        // Looking straight along the trail gives no sideways direction, so the x axis is used.
        side = glm::length(side) > 1e-6f ? glm::normalize(side) : Vector3(1, 0, 0);
        const float age = trail->time > 0 ? static_cast<float>((now - points[i].time) / trail->time) : 0.f;
        // Width and opacity follow age. With a trail time of 2 and widths from 1 to 0, a point one
        // second old is 0.5 wide and half as opaque.
        const float w = trail->startWidth + (trail->endWidth - trail->startWidth) * std::clamp(age, 0.f, 1.f);
        left = p - side * (w * 0.5f);
        right = p + side * (w * 0.5f);
        c = tint;
        c.a *= 1 - std::clamp(age, 0.f, 1.f);
    };
    // Neighbouring quads compute the shared point the same way, so the ribbon has no gaps.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Vector3 l0, r0, l1, r1;
        Color c0, c1;
        edge(i, l0, r0, c0);
        edge(i + 1, l1, r1, c1);
        AddQuad(vertices, l0, r0, r1, l1, c0, c0, c1, c1);
    }
    gpu_.DrawTriangles(vertices, viewProjection, 0);
}

void SceneRenderer::DrawProjectors(const Camera& camera, const Matrix4x4& viewProjection) {
    std::vector<ColouredVertex> vertices;
    for (const auto& go : World::Instance().Objects()) {
        if (!Visible(*go) || !camera.ShowsLayer(go->GetLayer())) continue;
        for (const auto* projector : go->GetComponents<Projector>()) {
            if (!projector->GetEnabled()) continue;
            const Transform& t = *go->transform();
            Vector3 direction = t.GetForward();
            // A projector that points level or upwards would meet the ground far away or never, so
            // its shadow is cast straight down.
            if (direction.y > -0.1f) direction = Vector3(0, -1, 0);
            // The ground under the projector: the first collider below, else the plane y = 0.
            Vector3 centre = t.GetPosition() + direction * (t.GetPosition().y / std::max(0.1f, -direction.y));
            RaycastHit hit;
            if (Physics::Raycast(t.GetPosition(), direction, hit, projector->farClipPlane))
                centre = hit.point;
            const float distance = glm::length(centre - t.GetPosition());
            // A perspective projector's shadow grows with distance: 5 units away with a 60 degree
            // field of view the radius is about 2.9.
            const float radius = projector->orthographic
                                     ? projector->orthographicSize
                                     : distance * std::tan(projector->fieldOfView * 0.5f * Math::Deg2Rad);
            // Lifted slightly so that the disc does not flicker against ground at the same depth.
            centre.y += 0.02f;
            const Color dark{0, 0, 0, 0.5f}, clear{0, 0, 0, 0};
            constexpr int kSides = 32;
            for (int i = 0; i < kSides; ++i) {
                const float a0 = 6.2831853f * static_cast<float>(i) / kSides,
                            a1 = 6.2831853f * static_cast<float>(i + 1) / kSides;
                // A flat fan of triangles, dark in the middle and clear at the rim; the blend
                // between them makes the soft edge.
                vertices.push_back({centre, {0.5f, 0.5f}, dark});
                vertices.push_back({centre + Vector3(std::cos(a0), 0, std::sin(a0)) * radius, {0, 0}, clear});
                vertices.push_back({centre + Vector3(std::cos(a1), 0, std::sin(a1)) * radius, {0, 0}, clear});
            }
        }
    }
    if (vertices.empty()) return;
    // The disc must not write depth, or its clear rim could hide things drawn later just beneath
    // it.
    glDepthMask(GL_FALSE);
    gpu_.DrawTriangles(vertices, viewProjection, 0);
    glDepthMask(GL_TRUE);
}

void SceneRenderer::DrawOverlays(const Camera& camera, const Matrix4x4& viewProjection) {
    if (!overlays.colliders && !overlays.agentPaths) return;
    std::vector<ColouredVertex> lines;
    const Color green{0.2f, 1, 0.3f, 1}, yellow{1, 0.9f, 0.2f, 1};
    for (const auto& go : World::Instance().Objects()) {
        if (!Visible(*go) || !camera.ShowsLayer(go->GetLayer())) continue;
        if (overlays.colliders)
            for (Collider* collider : go->GetComponents<Collider>()) {
                Vector3 lo, hi;
                if (!collider->GetEnabled() || !collider->GetBounds(lo, hi)) continue;
                // The twelve edges: along each axis, from the four corners of the face across it.
                for (int axis = 0; axis < 3; ++axis)
                    for (int corner = 0; corner < 4; ++corner) {
                        Vector3 a = lo, b = lo;
                        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                        // The two bits of corner choose low or high on the other two axes. For
                        // axis 0 and corner 3, the edge runs along x at the high y and high z.
                        a[u] = b[u] = (corner & 1) ? hi[u] : lo[u];
                        a[v] = b[v] = (corner & 2) ? hi[v] : lo[v];
                        b[axis] = hi[axis];
                        lines.push_back({a, {0, 0}, green});
                        lines.push_back({b, {0, 0}, green});
                    }
            }
        if (overlays.agentPaths)
            for (const NavMeshAgent* agent : go->GetComponents<NavMeshAgent>()) {
                if (!agent->GetEnabled()) continue;
                const auto corners = agent->GetPath().corners;
                // Written as i + 1 < size because the size is unsigned: subtracting one from an
                // empty path would wrap to a huge count.
                for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
                    lines.push_back({corners[i] + Vector3(0, 0.05f, 0), {0, 0}, yellow});
                    lines.push_back({corners[i + 1] + Vector3(0, 0.05f, 0), {0, 0}, yellow});
                }
            }
    }
    // The lines show through walls and ground, so a collider or path hidden behind geometry can
    // still be seen. The test is turned on again because DrawCamera set it for the whole pass.
    glDisable(GL_DEPTH_TEST);
    gpu_.DrawLines(lines, viewProjection);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace eng::gl
