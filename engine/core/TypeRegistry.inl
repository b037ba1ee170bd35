#pragma once
#include <nlohmann/json.hpp>

#include "engine/core/JsonMath.hpp"

namespace eng {

template <class T, class V>
TypeInfo::FieldReader FieldOf(V T::*member) {
    return [member](Component& c, const nlohmann::json& j) { static_cast<T&>(c).*member = j.get<V>(); };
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
