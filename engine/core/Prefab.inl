#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"

namespace eng {

template <class T, class C>
TypeInfo::FieldReader ReferenceField(Ref<C> T::*member, std::string fieldName) {
    FieldReader reader([member, fieldName](Component& c, const nlohmann::json& j) {
        if (j.is_null()) return;
        if (!j.is_string()) throw std::runtime_error("a reference is the path of an object of the template");
        Ref<Component> self(&c);
        Prefab::Defer([self, member, fieldName, path = j.get<std::string>()](GameObject& root) {
            auto* owner = dynamic_cast<T*>(self.Get());
            if (!owner) return;
            GameObject* target = Prefab::FindInTemplate(root, path);
            C* found = nullptr;
            if (target) {
                if constexpr (std::is_same_v<C, GameObject>)
                    found = target;
                else if constexpr (std::is_same_v<C, Transform>)
                    found = target->transform();
                else
                    found = target->GetComponent<C>();
            }
            if (!found) {
                Debug::LogWarning(fmt::format("template '{0}': {1}.{2}: no {3} at \"{4}\"", root.GetName(),
                                              owner->GetKindName(), fieldName,
                                              target ? "such component" : "object", path));
                return;
            }
            owner->*member = Ref<C>(found);
        });
    });
    reader.shape = "string (the path of an object of the same template)";
    return reader;
}

}  // namespace eng
