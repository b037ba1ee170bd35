#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"

namespace eng {

namespace detail {
template <class V>
struct IsStdVector : std::false_type {};
template <class V, class A>
struct IsStdVector<std::vector<V, A>> : std::true_type {};
}  // namespace detail

template <class V>
std::string FieldShape() {
    if constexpr (std::is_same_v<V, bool>) {
        return "boolean";
    } else if constexpr (std::is_enum_v<V>) {
        return "integer (enumeration)";
    } else if constexpr (std::is_integral_v<V>) {
        return "integer";
    } else if constexpr (std::is_floating_point_v<V>) {
        return "number";
    } else if constexpr (std::is_same_v<V, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<V, glm::vec2>) {
        return "[x, y]";
    } else if constexpr (std::is_same_v<V, glm::vec3>) {
        return "[x, y, z]";
    } else if constexpr (std::is_same_v<V, Color>) {
        return "[r, g, b, a]";
    } else if constexpr (detail::IsStdVector<V>::value) {
        return "[" + FieldShape<typename V::value_type>() + ", ...]";
    } else {
        return "object";
    }
}

template <class T, class V>
TypeInfo::FieldReader FieldOf(V T::*member) {
    FieldReader reader(
        [member](Component& c, const nlohmann::json& j) { static_cast<T&>(c).*member = j.get<V>(); });
    reader.shape = FieldShape<V>();
    if constexpr (requires(const V& v) { nlohmann::json(v); })
        reader.value = [member](const Component& c) {
            return nlohmann::json(static_cast<const T&>(c).*member);
        };
    return reader;
}

namespace detail {
template <class V>
V MessageValue(const MessageArg& arg) {
    using D = std::decay_t<V>;
    if constexpr (std::is_same_v<D, MessageArg>) {
        return arg;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
        return {};
    } else if constexpr (std::is_same_v<D, int> || std::is_same_v<D, float> || std::is_same_v<D, bool>) {
        if (auto* i = std::get_if<int>(&arg)) return static_cast<D>(*i);
        if (auto* f = std::get_if<float>(&arg)) return static_cast<D>(*f);
        if (auto* b = std::get_if<bool>(&arg)) return static_cast<D>(*b);
        if (auto* s = std::get_if<std::string>(&arg)) {
            try {
                return static_cast<D>(std::stod(*s));
            } catch (...) {
            }
        }
        return D{};
    } else if constexpr (std::is_pointer_v<D>) {
        if (auto* o = std::get_if<Object*>(&arg)) return dynamic_cast<D>(*o);
        return nullptr;
    } else {
        static_assert(sizeof(D) == 0, "unsupported message argument type");
    }
}
}  // namespace detail

template <class T, class V>
TypeInfo::MessageHandler MessageOf(void (T::*method)(V)) {
    return [method](Component& c, const MessageArg& arg) {
        (static_cast<T&>(c).*method)(detail::MessageValue<V>(arg));
    };
}

template <class T>
TypeInfo::MessageHandler MessageOf(void (T::*method)()) {
    return [method](Component& c, const MessageArg&) { (static_cast<T&>(c).*method)(); };
}

}  // namespace eng
