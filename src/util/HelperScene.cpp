// The helper library's scene-object services: child search, structure, transforms and the
// standard component sets of the entity kinds.
#include <cmath>

#include "engine/assets/Resources.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Transform.hpp"
#include "engine/core/TypeRegistry.hpp"
#include "engine/device/Application.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/UIWidgets.hpp"
#include "src/script/LuaMonoBehavior.hpp"
#include "src/util/Helper.hpp"

namespace {

void CollectNamed(eng::Transform* t, std::string_view name, std::vector<eng::Transform*>* all,
                  eng::Transform** first) {
    if (t->gameObject()->GetName() == name) {
        if (first) {
            *first = t;
            return;
        }
        all->push_back(t);
    }
    for (eng::Transform* child : t->Children()) {
        CollectNamed(child, name, all, first);
        if (first && *first) return;
    }
}

// The local values are written after the reparenting, so the child ends at the parent's origin,
// unrotated and at unit scale relative to it, whatever its transform held before.
void PlaceUnder(eng::Transform* parent, eng::Transform* child) {
    child->SetParent(parent, false);
    child->SetLocalPosition(eng::Vector3(0));
    child->SetLocalRotation(eng::Math::Identity);
    child->SetLocalScale(eng::Vector3(1));
}

/// Takes the component of that registered type or adds one (logged by the world when the type is
/// not registered yet).
eng::Component* Ensure(eng::GameObject* obj, std::string_view typeName) {
    if (eng::Component* c = obj->GetComponent(typeName)) return c;
    return obj->AddComponent(typeName);
}

/// Calls the "Reset" message handler of this one component (not the others on the object).
void ResetOne(eng::Component* c) {
    // Ensure hands on whatever AddComponent returned, so null is accepted here. A component
    // without type info has no message table to search.
    if (!c || !c->GetTypeInfo()) return;
    // The handler is called with an empty argument list; a type without a "Reset" message is
    // passed over silently.
    if (const auto* reset = c->GetTypeInfo()->FindMessage("Reset")) (*reset)(*c, {});
}

void EnsureAndReset(eng::GameObject* obj, std::string_view typeName) {
    ResetOne(Ensure(obj, typeName));
}

// These strings are looked up as type names at run time. A changed spelling, "Avartar" included,
// would still compile but no longer find the type.
constexpr const char* kPickComp = "PickComp";
constexpr const char* kAnimationEventSimulator = "AnimationEventSimulator";
constexpr const char* kNavigationComp = "NavigationComp";
constexpr const char* kAvartarStateManager = "AvartarStateManager";

// Leaves the object with a source that has no clip and does not start by itself. Only a newly
// added source is stopped here; one that existed before just loses its clip and its play-on-awake
// flag.
void EnsureSilentAudio(eng::GameObject* obj) {
    auto* source = obj->GetComponent<eng::AudioSource>();
    if (!source) {
        source = obj->AddComponent<eng::AudioSource>();
        source->Stop();  // a new source may have started on enable
    }
    source->clip.reset();
    source->playOnAwake = false;
}

eng::NavMeshAgent* EnsureAgent(eng::GameObject* obj) {
    auto* agent = obj->GetComponent<eng::NavMeshAgent>();
    return agent ? agent : obj->AddComponent<eng::NavMeshAgent>();
}

// Common set-up of InitDummy and InitMonster. With setSpeed false the agent keeps the speed it
// already has, whether that is the default of a new agent or a value set earlier.
void InitWalker(eng::GameObject* obj, bool setSpeed) {
    if (!obj) return;
    EnsureAndReset(obj, kAnimationEventSimulator);
    EnsureSilentAudio(obj);
    EnsureAndReset(obj, kNavigationComp);
    // Fetched after the NavigationComp reset, so the values written below replace anything that
    // handler put into the same agent fields.
    eng::NavMeshAgent* agent = EnsureAgent(obj);
    agent->radius = 0;
    if (setSpeed) agent->speed = 5.5f;
    agent->stoppingDistance = 0.1f;
    agent->acceleration = 300;
    agent->angularSpeed = 1200;
    EnsureAndReset(obj, kAvartarStateManager);
    EnsureAndReset(obj, kPickComp);
}

// Goes through Transform::Find and not through CollectNamed, so the engine call decides what
// childName matches. A null trans, a missing child and a child without a T all give null, and the
// caller cannot tell them apart.
template <class T>
T* FindUI(eng::Transform* trans, std::string_view childName) {
    if (!trans) return nullptr;
    eng::Transform* child = trans->Find(childName);
    return child ? child->gameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

// ---- search and structure

eng::Transform* Helper::GetChild(eng::Transform* t, std::string_view name) {
    if (!t) return nullptr;
    // Has to start as null, since the walk takes any other value as a match already found. As the
    // walk begins at t, a t that bears the name is itself the result, even if a descendant has the
    // same name.
    eng::Transform* found = nullptr;
    CollectNamed(t, name, nullptr, &found);
    return found;
}

// Matches are appended in walk order and s is not cleared, so results of several calls can be
// gathered in one vector. t itself counts, and so do matches nested inside other matches.
void Helper::GetChildren(eng::Transform* t, std::string_view name, std::vector<eng::Transform*>& s) {
    if (t) CollectNamed(t, name, &s, nullptr);
}

// The search starts at go, so go itself comes back when its own name is childName.
eng::GameObject* Helper::GetChildByName(eng::GameObject* go, std::string_view childName) {
    if (!go) return nullptr;
    eng::Transform* t = GetChild(go->transform(), childName);
    return t ? t->gameObject() : nullptr;
}

eng::Transform* Helper::GetTransChildByName(eng::Transform* trans, std::string_view childName) {
    return GetChild(trans, childName);
}

eng::UISlider* Helper::FindChildAndGetUIProgressBar(eng::Transform* trans, std::string_view childName) {
    return FindUI<eng::UISlider>(trans, childName);
}

eng::UILabel* Helper::FindChildAndGetUILabel(eng::Transform* trans, std::string_view childName) {
    return FindUI<eng::UILabel>(trans, childName);
}

eng::UISprite* Helper::FindChildAndGetUISprite(eng::Transform* trans, std::string_view childName) {
    return FindUI<eng::UISprite>(trans, childName);
}

// Besides the place, go takes over the parent's layer; AttackBone is the variant that leaves the
// layer alone.
void Helper::AddChild(eng::GameObject* parent, eng::GameObject* go) {
    if (!parent || !go) return;
    PlaceUnder(parent->transform(), go->transform());
    go->SetLayer(parent->GetLayer());
}

eng::GameObject* Helper::AddChildObject(eng::GameObject* parent, const eng::PrefabAsset* prefab) {
    if (!parent || !prefab) return nullptr;
    eng::GameObject* go = prefab->Instantiate(parent->transform());
    // The instance is already created under the parent. AddChild is still needed to copy the layer
    // and to replace the position, rotation and scale stored in the prefab's root with neutral
    // ones.
    if (go) AddChild(parent, go);
    return go;
}

eng::GameObject* Helper::AddChildObject(eng::GameObject* parent, std::string_view path) {
    if (!parent) return nullptr;
    // The handle stays in scope until the overload taking a raw pointer has returned. A missing
    // prefab is logged before null is returned, a null parent is not.
    auto prefab = eng::Resources::Load<eng::PrefabAsset>(path);
    if (!prefab) {
        eng::Debug::LogWarning(fmt::format("Helper.AddChild: no template {0}", path));
        return nullptr;
    }
    return AddChildObject(parent, prefab.get());
}

void Helper::AttackBone(eng::Transform* p, eng::Transform* c) {
    if (p && c) PlaceUnder(p, c);
}

void Helper::DestroyTransAllChild(eng::Transform* trans) {
    if (!trans) return;
    for (int i = trans->GetChildCount() - 1; i >= 0; --i)
        eng::GameObject::Destroy(trans->GetChild(i)->gameObject());
}

void Helper::DestroyObjAllChild(eng::GameObject* obj) {
    if (obj) DestroyTransAllChild(obj->transform());
}

// Searches anew on each call and stores nothing. The result is null when no object has the tag or
// when the tagged object lacks the component.
eng::Component* Helper::GetMain() {
    eng::GameObject* host = eng::GameObject::FindWithTag("Main");
    return host ? host->GetComponent("Main") : nullptr;
}

// ---- transforms

eng::Vector3 Helper::GetObjectPosition(eng::GameObject* obj, bool isLocal) {
    // A null object reads as the origin, which looks the same as an object really placed there.
    if (!obj) return eng::Vector3(0);
    return isLocal ? obj->transform()->GetLocalPosition() : obj->transform()->GetPosition();
}

void Helper::SetObjectPosition(eng::GameObject* obj, eng::Vector3 pos, bool isLocal) {
    if (!obj) return;
    if (isLocal)
        obj->transform()->SetLocalPosition(pos);
    else
        obj->transform()->SetPosition(pos);
}

eng::Quaternion Helper::GetObjectRotation(eng::GameObject* obj, bool isLocal) {
    if (!obj) return eng::Math::Identity;
    return isLocal ? obj->transform()->GetLocalRotation() : obj->transform()->GetRotation();
}

void Helper::SetObjectRotation(eng::GameObject* obj, eng::Quaternion rot, bool isLocal) {
    if (!obj) return;
    if (isLocal)
        obj->transform()->SetLocalRotation(rot);
    else
        obj->transform()->SetRotation(rot);
}

float Helper::GetObjectScale(eng::GameObject* obj, bool isLocal) {
    if (!obj) return 0;
    // Only x is read, so a scale of (2, 1, 1) is reported as 2. World scale comes from the lossy
    // scale, which includes the parents.
    return isLocal ? obj->transform()->GetLocalScale().x : obj->transform()->GetLossyScale().x;
}

// Writes the local scale on all three axes and has no world form. With a parent scaled by 2 and a
// local scale of 1, the world reading is 2; writing that back here would double the object's size.
void Helper::SetObjectScale(eng::GameObject* obj, float fScale) {
    if (obj) obj->transform()->SetLocalScale(eng::Vector3(fScale));
}

void Helper::MultiSetRotation(eng::Quaternion rot, eng::GameObject* obj1, eng::GameObject* obj2,
                              eng::GameObject* obj3, eng::GameObject* obj4) {
    for (eng::GameObject* o : {obj1, obj2, obj3, obj4})
        if (o) o->transform()->SetRotation(rot);
}

eng::Quaternion Helper::CalcCamearRotation() {
    eng::Camera* camera = eng::Camera::main();
    if (!camera) return eng::Math::Identity;
    // Only the forward direction goes in, so a roll of the camera about its viewing axis does not
    // show in the result.
    return eng::Math::LookRotation(camera->transform()->GetForward());
}

void Helper::SetObjectPositionOffset(eng::GameObject* tarObj, eng::Transform* srcTrans, eng::Vector3 offset,
                                     float minDistance) {
    if (!tarObj || !srcTrans) return;
    const eng::Vector3 src = srcTrans->GetPosition();
    if (minDistance > 0 && eng::Math::SqrMagnitude(tarObj->transform()->GetPosition() - src) <= minDistance)
        return;
    tarObj->transform()->SetPosition(src + offset);
}

void Helper::SetSmallMapObjectRotation(eng::GameObject* flagObj, eng::GameObject* modelObj) {
    if (!flagObj || !modelObj) return;
    eng::Camera* camera = eng::Camera::main();
    const float cameraYaw = camera ? camera->transform()->GetEulerAngles().y : 0.f;
    const float modelYaw = modelObj->transform()->GetEulerAngles().y;
    // The turn is about the flag's local z axis, in degrees. A camera yaw of 90 and a model yaw of
    // 30 give 90 - 30 - 180 = -120. Without a main camera its yaw counts as 0.
    flagObj->transform()->SetLocalRotation(eng::Math::Euler(0, 0, cameraYaw - modelYaw - 180.f));
}

namespace {
float HalfScreenSpan(eng::Camera* c, bool alongX) {
    if (!c) return 0;
    const float z = c->nearClipPlane;
    const eng::Vector3 origin = c->ScreenToWorldPoint(eng::Vector3(0, 0, z));
    const eng::Vector3 edge = alongX
                                  ? c->ScreenToWorldPoint(eng::Vector3(float(eng::Screen::width / 2), 0, z))
                                  : c->ScreenToWorldPoint(eng::Vector3(0, float(eng::Screen::height / 2), z));
    return alongX ? std::fabs(edge.x - origin.x) : std::fabs(edge.y - origin.y);
}
}  // namespace

float Helper::GetHalfScreenInWorldSpaceX(eng::Camera* c) {
    return HalfScreenSpan(c, true);
}
float Helper::GetHalfScreenInWorldSpaceY(eng::Camera* c) {
    return HalfScreenSpan(c, false);
}

// ---- entity component sets

void Helper::AddLuaDataComp(eng::GameObject* obj, std::string uid, bool interruptAttack) {
    if (!obj) return;
    auto* data = obj->GetComponent<LuaDataComp>();
    if (!data) data = obj->AddComponent<LuaDataComp>();
    data->UID = std::move(uid);
    data->InterruptAttack = interruptAttack;
    // Matters for a component that was already there, which would otherwise keep the horse
    // reference from its earlier use.
    data->horse.Reset();
}

void Helper::AddPickComp(eng::GameObject* obj) {
    if (obj) EnsureAndReset(obj, kPickComp);
}

void Helper::AddAnimationEventSimulator(eng::GameObject* obj) {
    if (obj) EnsureAndReset(obj, kAnimationEventSimulator);
}

void Helper::InitDummy(eng::GameObject* obj) {
    InitWalker(obj, true);
}

void Helper::InitMonster(eng::GameObject* obj) {
    InitWalker(obj, false);
}

// Resets the same four components as InitWalker, in the same order, but leaves audio and the
// NavMeshAgent fields untouched.
void Helper::InitNPC(eng::GameObject* obj) {
    if (!obj) return;
    EnsureAndReset(obj, kAnimationEventSimulator);
    EnsureAndReset(obj, kNavigationComp);
    EnsureAndReset(obj, kAvartarStateManager);
    EnsureAndReset(obj, kPickComp);
}

// The smallest set: navigation and picking, with neither animation events nor state manager.
void Helper::InitCollect(eng::GameObject* obj) {
    if (!obj) return;
    EnsureAndReset(obj, kNavigationComp);
    EnsureAndReset(obj, kPickComp);
}
