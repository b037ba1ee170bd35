/*
 * Gives this object a copy of a model's box collider and turns taps on it into a script call.
 * OnClick does nothing until AddPick has succeeded, and it sends the id AddPick read.
 */
#include "src/effects/PickComp.hpp"

#include "engine/core/Log.hpp"
#include "engine/physics/PrimitiveColliders.hpp"
#include "src/script/LuaManager.hpp"
#include "src/script/LuaMonoBehavior.hpp"

void PickComp::AddPick(eng::GameObject* go) {
    if (!go) return;
    auto* source = go->GetComponentInChildren<eng::BoxCollider>(true);
    if (!source) {
        eng::Debug::LogWarning("AddPick 找不到点击判定框BoxCollider  name=" + go->GetName());
        return;
    }
    // Switched off so that the model's box does not compete with the copy; if both are the same
    // collider, it is enabled again below.
    source->SetEnabled(false);
    auto* own = gameObject()->GetComponent<eng::BoxCollider>();
    if (!own) own = gameObject()->AddComponent<eng::BoxCollider>();
    if (!own) {
        eng::Debug::LogError("AddPick 添加BoxCollider失败  name=" + go->GetName());
        return;
    }
    own->center = source->center;
    own->size = source->size;
    own->isTrigger = true;
    own->SetEnabled(true);
    listening_ = true;
    if (auto* data = gameObject()->GetComponent<LuaDataComp>()) m_uidSelf = data->UID;
}

void PickComp::OnClick() {
    if (!listening_ || !LuaManager::HasInstance()) return;
    LuaManager::Instance().RunLuaFunction("AIModule.OnPick", {script::LuaValue(m_uidSelf)});
}
