#pragma once
// Lists of the animations of each animator, as an asset (nothing on the engine side reads them;
// tools and scripts may).
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

class AnimatorData {
  public:
    struct Animation {
        std::int32_t key_ = 0;
        std::string animation_name_;
    };
    struct Entry {
        std::string animator_name_;
        std::vector<Animation> animations_;
    };

    /// [{"animator_name_": "hero", "animations_": [{"key_": 1, "animation_name_": "pg1"}]}]
    /// (or {"animators": [...]}); unknown members are ignored.
    static AnimatorData FromJson(const nlohmann::json& document);

    /// The first entry of that animator name (letter case ignored) has an animation of that name
    /// (case ignored); later entries of the same name are not searched.
    bool HasAnimation(std::string_view animator, std::string_view animation) const;

    std::vector<Entry> entries_;
};

class AnimatorMap {
  public:
    std::map<std::int32_t, std::string> hash_name_map_;
    /// Walks the data; the map is left as it is.
    void Create(const AnimatorData& data);
};
