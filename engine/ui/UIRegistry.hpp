#pragma once
// Template readers for the toolkit's fields: enumerations are written as their integers.
#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.hpp"

namespace eng {

template <class T, class E>
TypeInfo::FieldReader EnumField(E T::*member) {
    FieldReader reader([member](Component& c, const nlohmann::json& j) {
        static_cast<T&>(c).*member = static_cast<E>(j.get<int>());
    });
    reader.shape = "integer (enumeration)";
    reader.value = [member](const Component& c) {
        return nlohmann::json(static_cast<int>(static_cast<const T&>(c).*member));
    };
    return reader;
}

}  // namespace eng
