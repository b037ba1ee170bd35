#pragma once
// Template readers for the toolkit's fields: enumerations are written as their integers.
#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"

namespace eng {

template <class T, class E>
TypeInfo::FieldReader EnumField(E T::*member) {
    return [member](Component& c, const nlohmann::json& j) {
        static_cast<T&>(c).*member = static_cast<E>(j.get<int>());
    };
}

}  // namespace eng
