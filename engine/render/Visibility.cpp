/*
 * Keeps a program-wide list of sources, which join in their constructor and leave in their
 * destructor. The first to join adds Visibility::Update to the engine and the last to leave takes
 * it out. Update compares each source's new answer with the stored one and reports only the
 * changes.
 */
#include "engine/render/Visibility.hpp"

#include <vector>

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/render/Camera.hpp"

namespace eng {

namespace {

struct Entry {
    int id;
    VisibilitySource* source;
};

struct Registry {
    std::vector<Entry> entries;
    // Only counts up, so an id is not used again after its source is gone, as an address might be.
    int nextId = 1;
    // The frame system exists only while there are sources; it is added to the engine that was
    // current when the first source appeared.
    int systemToken = 0;
    Engine* systemEngine = nullptr;
};

Registry& R() {
    static Registry r;
    return r;
}

VisibilitySource* Find(int id) {
    for (Entry& e : R().entries)
        if (e.id == id) return e.source;
    return nullptr;
}

}  // namespace

VisibilitySource::VisibilitySource() {
    Registry& r = R();
    id_ = r.nextId++;
    r.entries.push_back({id_, this});
    if (r.entries.size() == 1) {
        r.systemEngine = &Engine::Instance();
        r.systemToken = r.systemEngine->AddSystem(FramePhase::AfterLateUpdate, [] { Visibility::Update(); });
    }
}

VisibilitySource::~VisibilitySource() {
    Registry& r = R();
    std::erase_if(r.entries, [this](const Entry& e) { return e.source == this; });
    if (r.entries.empty() && r.systemToken) {
        // The token belongs to the engine that gave it. If another engine is current by now, the
        // stored pointer is not followed.
        if (r.systemEngine == &Engine::Instance()) r.systemEngine->RemoveSystem(r.systemToken);
        r.systemToken = 0;
        r.systemEngine = nullptr;
    }
}

void Visibility::Update() {
    // Handlers may add or remove sources: walk a list of ids and look each up again.
    std::vector<int> ids;
    ids.reserve(R().entries.size());
    for (const Entry& e : R().entries) ids.push_back(e.id);
    const std::vector<Camera*> cameras = Camera::allCameras();
    for (int id : ids) {
        // Null when an earlier handler in this pass destroyed the source. Sources added during the
        // pass wait for the next one.
        VisibilitySource* source = Find(id);
        if (!source) continue;
        Behaviour& owner = source->VisibilityOwner();
        bool visible = false;
        Bounds bounds;
        // An inactive owner is not asked for its bounds, and `bounds` is used only after
        // GetWorldBounds returned true.
        if (owner.isActiveAndEnabled() && source->GetWorldBounds(bounds)) {
            const int layer = owner.gameObject()->GetLayer();
            for (Camera* camera : cameras)
                if (camera->ShowsLayer(layer) && camera->CanSee(bounds)) {
                    visible = true;
                    break;
                }
        }
        // A new source starts as not visible, so one first tested out of view sends nothing.
        if (visible == source->visible_) continue;
        // Stored before the handlers run, so isVisible() already gives them the new answer.
        source->visible_ = visible;
        // Taken first because OnVisibilityChanged may destroy the source or its object; after that
        // call neither `source` nor `owner` is touched.
        Ref<GameObject> object(owner.gameObject());
        source->OnVisibilityChanged(visible);
        if (object) object->SendMessage(visible ? "OnBecameVisible" : "OnBecameInvisible", {}, false);
    }
}

std::size_t Visibility::SourceCount() {
    return R().entries.size();
}

}  // namespace eng
