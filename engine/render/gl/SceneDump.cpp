/*
 * Turns the live world into one JSON document and writes it to disk. DumpScene gathers three views
 * of the same moment: the object tree, built by ObjectJson calling itself for children and
 * DescribeComponent for components; the cameras; and a flat list of the active UI widgets.
 * DescribeComponent stands on its own too, and the scene panel calls it for the fields it shows.
 * Nothing is kept here between calls: the values are read from World, Camera, Time and Screen as
 * they are at that moment. Objects and components queued for destruction are left out.
 */
#include "engine/render/gl/SceneDump.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Files.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/JsonMath.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/World.hpp"
#include "engine/device/Application.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/UIWidgets.hpp"

namespace eng::gl {

namespace {

using nlohmann::json;

// Four plain numbers become an array, [x, y, width, height]. The lists of name and value pairs
// further down become objects instead.
json RectJson(Rect r) {
    return {r.x, r.y, r.width, r.height};
}

// An empty slot is written as null rather than skipped, so a material's place in the array is
// still its slot on the renderer.
json MaterialJson(const Material* m) {
    if (!m) return nullptr;
    json j{{"shader", m->shaderName},
           {"renderQueue", m->GetRenderQueue()},
           {"color", m->GetMainColor()},
           {"mainTextureOffset", m->mainTextureOffset},
           {"mainTextureScale", m->mainTextureScale}};
    // Asked for by name and written only if the material has them, so a reader must expect either
    // key to be absent.
    for (const char* name : {"_ColorAddictive", "_TintColor"})
        if (m->HasProperty(name)) j[name] = m->GetColor(name);
    return j;
}

// Used for the camera list, where "object" says whose camera it is, and for the camera as a
// component, where that key is taken out again.
json CameraJson(const Camera& c) {
    return {{"object", c.gameObject()->GetName()},
            {"depth", c.depth},
            {"orthographic", c.orthographic},
            {"fieldOfView", c.fieldOfView},
            {"orthographicSize", c.orthographicSize},
            {"nearClipPlane", c.nearClipPlane},
            {"farClipPlane", c.farClipPlane},
            {"cullingMask", c.cullingMask},
            {"clearFlags", static_cast<int>(c.clearFlags)},
            {"rect", RectJson(c.rect)},
            {"pixelRect", RectJson(c.pixelRect())},
            {"position", c.transform()->GetPosition()},
            {"eulerAngles", c.transform()->GetEulerAngles()}};
}

// The fields of the kinds we know; other kinds show their type and enabled flag.
}  // namespace

// The first kind that matches decides the fields. "enabled" is there only for a Behaviour, and
// "fields" is missing altogether for a kind without a branch below, so readers have to test for
// it, as the scene panel does.
json DescribeComponent(const Component& c) {
    json j{{"type", std::string(c.GetKindName())}};
    if (const auto* b = dynamic_cast<const Behaviour*>(&c)) j["enabled"] = b->GetEnabled();
    if (const auto* cam = dynamic_cast<const Camera*>(&c)) {
        json cj = CameraJson(*cam);
        // The component is already listed under its object, so the name would say the same thing
        // twice.
        cj.erase("object");
        j["fields"] = cj;
    } else if (const auto* r = dynamic_cast<const Renderer*>(&c)) {
        json mats = json::array();
        for (const auto& m : r->materials) mats.push_back(MaterialJson(m.get()));
        j["fields"] = {{"materials", mats},
                       {"sortingLayerName", r->GetSortingLayerName()},
                       {"sortingOrder", r->sortingOrder}};
        // The derived renderers add to the common fields. This has to follow the assignment above,
        // which replaces "fields" as a whole.
        if (const auto* s = dynamic_cast<const SkinnedMeshRenderer*>(&c))
            j["fields"]["sharedMesh"] = s->sharedMesh;
        if (const auto* t = dynamic_cast<const TrailRenderer*>(&c))
            j["fields"].update({{"startWidth", t->startWidth}, {"endWidth", t->endWidth}, {"time", t->time}});
    } else if (const auto* ps = dynamic_cast<const ParticleSystem*>(&c)) {
        j["fields"] = {{"duration", ps->duration},           {"loop", ps->loop},
                       {"startLifetime", ps->startLifetime}, {"startSize", ps->startSize},
                       {"startSpeed", ps->startSpeed},       {"startColor", ps->startColor},
                       {"isPlaying", ps->isPlaying()},       {"alive", ps->IsAlive(false)}};
    } else if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        j["fields"] = {{"center", box->center}, {"size", box->size}, {"isTrigger", box->isTrigger}};
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        j["fields"] = {
            {"center", sphere->center}, {"radius", sphere->radius}, {"isTrigger", sphere->isTrigger}};
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        j["fields"] = {{"center", capsule->center},
                       {"radius", capsule->radius},
                       {"height", capsule->height},
                       {"direction", capsule->direction}};
    } else if (const auto* w = dynamic_cast<const UIWidget*>(&c)) {
        j["fields"] = {{"width", w->width},
                       {"height", w->height},
                       {"depth", w->depth},
                       {"alpha", w->alpha},
                       {"screenRect", RectJson(w->ScreenRect())}};
        // Separate tests rather than a chain: each adds its own key to the common widget fields.
        if (const auto* l = dynamic_cast<const UILabel*>(&c)) j["fields"]["text"] = l->text();
        if (const auto* s = dynamic_cast<const UISlider*>(&c)) j["fields"]["value"] = s->value();
        if (const auto* s = dynamic_cast<const UISprite*>(&c)) j["fields"]["spriteName"] = s->spriteName;
    } else if (const auto* p = dynamic_cast<const UIPanel*>(&c)) {
        // Clipping is reduced to whether there is any; the mode itself is not written.
        j["fields"] = {{"depth", p->depth},
                       {"alpha", p->alpha},
                       {"clipping", p->clipping != UIPanel::Clipping::None},
                       {"clipCenter", p->clipCenter},
                       {"clipSize", p->clipSize},
                       {"clipOffset", p->clipOffset}};
    }
    return j;
}

namespace {

// Writes an object and, by calling itself, everything below it, so the JSON nests as deep as the
// hierarchy. Inactive objects are included, with the two active flags telling whether the object
// itself or a parent is switched off.
json ObjectJson(const GameObject& go) {
    const Transform& t = *go.transform();
    json components = json::array();
    // The transform is skipped because its values are written on the object itself, both local and
    // world.
    for (const auto& c : go.Components())
        if (c.get() != &t && !c->IsDestroyQueued()) components.push_back(DescribeComponent(*c));
    json children = json::array();
    // Leaving out a child that is queued for destruction leaves out its whole subtree.
    for (const Transform* child : t.Children())
        if (!child->gameObject()->IsDestroyQueued()) children.push_back(ObjectJson(*child->gameObject()));
    return {{"name", go.GetName()},
            {"id", go.GetInstanceID()},
            {"tag", go.GetTag()},
            {"layer", go.GetLayer()},
            {"activeSelf", go.activeSelf()},
            {"activeInHierarchy", go.activeInHierarchy()},
            {"localPosition", t.GetLocalPosition()},
            {"localEulerAngles", t.GetLocalEulerAngles()},
            {"localScale", t.GetLocalScale()},
            {"position", t.GetPosition()},
            {"eulerAngles", t.GetEulerAngles()},
            {"components", components},
            {"children", children}};
}

}  // namespace

json DumpScene() {
    json objects = json::array();
    for (const GameObject* go : World::Instance().RootObjects())
        if (!go->IsDestroyQueued()) objects.push_back(ObjectJson(*go));
    std::vector<Camera*> cameras = Camera::allCameras();
    // Stable, so cameras of equal depth keep the order allCameras gave them: depths 0, -1, 0 come
    // out as -1, then the first 0, then the second. The vector is a local copy; sorting it
    // disturbs nothing else.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    json cams = json::array();
    for (const Camera* c : cameras) cams.push_back(CameraJson(*c));
    json widgets = json::array();
    for (const auto& go : World::Instance().Objects()) {
        // Unlike the object tree, this list leaves out inactive objects: a widget missing here may
        // still be found under "objects".
        if (!go->activeInHierarchy() || go->IsDestroyQueued()) continue;
        for (const UIWidget* w : go->GetComponents<UIWidget>()) {
            // An object with several widgets gives several entries. Names may repeat, so "id" is
            // the key for finding the same object in the tree. Entries follow the world's object
            // order, not the drawing order.
            json j{{"object", go->GetName()},
                   {"id", go->GetInstanceID()},
                   {"type", std::string(w->GetKindName())},
                   {"screenRect", RectJson(w->ScreenRect())},
                   {"depth", w->depth}};
            // Left out when the widget has no panel, so a reader can tell that from a panel of
            // depth 0.
            if (const UIPanel* p = w->panel()) j["panelDepth"] = p->depth;
            if (const auto* l = dynamic_cast<const UILabel*>(w)) j["text"] = l->text();
            widgets.push_back(std::move(j));
        }
    }
    return {{"scene", World::Instance().ActiveSceneName()},
            {"frame", Time::frameCount},
            {"time", Time::time},
            {"screen", {Screen::width, Screen::height}},
            {"objects", objects},
            {"cameras", cams},
            {"ui", widgets}};
}

bool WriteSceneDump(const std::filesystem::path& file) {
    std::error_code ec;
    // A bare file name has no directory to make. The error code is not looked at: if the directory
    // could not be made, the write below fails and gives the reason.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // The text is built in full before the file is touched, indented by one space a level and
    // ended with a newline.
    if (std::string why; !WriteFileAtomically(file, DumpScene().dump(1) + "\n", &why)) {
        Debug::LogError("cannot write the scene dump: " + why);
        return false;
    }
    return true;
}

}  // namespace eng::gl
