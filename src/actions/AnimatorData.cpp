/*
 * Turns a JSON asset into per-animator lists of animations and answers, by a linear search,
 * whether an animator lists a given animation.
 */
#include "src/actions/AnimatorData.hpp"

#include <cctype>
#include <nlohmann/json.hpp>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which non-ASCII bytes give
    // where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

AnimatorData AnimatorData::FromJson(const nlohmann::json& document) {
    AnimatorData data;
    const nlohmann::json* list = &document;
    if (document.is_object()) {
        auto it = document.find("animators");
        // An object without the list gives an empty result, not an error, just as a non-array does
        // below.
        if (it == document.end()) return data;
        list = &*it;
    }
    if (!list->is_array()) return data;
    for (const auto& ej : *list) {
        Entry e;
        // A missing member falls back to the empty string, but value() throws when the element is
        // not an object or the member has another type.
        e.animator_name_ = ej.value("animator_name_", std::string());
        if (auto a = ej.find("animations_"); a != ej.end() && a->is_array())
            for (const auto& aj : *a)
                e.animations_.push_back({aj.value("key_", 0), aj.value("animation_name_", std::string())});
        data.entries_.push_back(std::move(e));
    }
    return data;
}

bool AnimatorData::HasAnimation(std::string_view animator, std::string_view animation) const {
    for (const Entry& e : entries_) {
        if (!SameIgnoringCase(e.animator_name_, animator)) continue;
        for (const Animation& a : e.animations_)
            if (SameIgnoringCase(a.animation_name_, animation)) return true;
        return false;
    }
    return false;
}

void AnimatorMap::Create(const AnimatorData& data) {
    // Kept as the tools left it: the walk fills nothing.
    for (const auto& e : data.entries_)
        for (const auto& a : e.animations_) (void)a;
}
