/*
 * Converts vectors, colours and rectangles to and from nlohmann JSON. The library finds these
 * functions by argument-dependent lookup, which is why they are split between the namespaces glm
 * and eng. In list form a missing element throws and extra ones are ignored; in object form a
 * missing member takes its default.
 */
#pragma once
// JSON forms of the math types: vectors as [x, y, z] or {"x":..}, colours as [r, g, b, a].
#include <nlohmann/json.hpp>

#include "engine/math/Math.hpp"

namespace glm {
inline void from_json(const nlohmann::json& j, vec2& v) {
    if (j.is_array())
        v = {j.at(0).get<float>(), j.at(1).get<float>()};
    else
        v = {j.value("x", 0.f), j.value("y", 0.f)};
}
inline void from_json(const nlohmann::json& j, vec3& v) {
    if (j.is_array())
        v = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>()};
    else
        v = {j.value("x", 0.f), j.value("y", 0.f), j.value("z", 0.f)};
}
inline void to_json(nlohmann::json& j, const vec3& v) {
    j = {v.x, v.y, v.z};
}
inline void to_json(nlohmann::json& j, const vec2& v) {
    j = {v.x, v.y};
}
}  // namespace glm

namespace eng {
inline void from_json(const nlohmann::json& j, Color& c) {
    // Alpha may be left out in both forms and is then 1: [1, 0, 0] reads as (1, 0, 0, 1).
    if (j.is_array())
        c = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(),
             j.size() > 3 ? j.at(3).get<float>() : 1.f};
    else
        c = {j.value("r", 0.f), j.value("g", 0.f), j.value("b", 0.f), j.value("a", 1.f)};
}
inline void to_json(nlohmann::json& j, const Color& c) {
    j = {c.r, c.g, c.b, c.a};
}
// Rectangles have the list form only; an object makes at(0) throw.
inline void from_json(const nlohmann::json& j, Rect& r) {
    r = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}
}  // namespace eng
