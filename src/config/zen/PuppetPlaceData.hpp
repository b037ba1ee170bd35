#pragma once
// Spawn-point layouts: triggers and puppets (monsters) placed in a scene, as an asset, and the
// form of the editing tool that fills one item.
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace Zen {

enum class EPlaceType : std::int32_t { Null = 0, Trigger = 1, Puppet = 2 };

class PuppetPlaceScheme {
  public:
    struct Item {
        std::int32_t type_ = static_cast<std::int32_t>(EPlaceType::Null);  // an EPlaceType
        std::int32_t id_ = 0;
        std::int32_t sub_type_ = 0;
        float birth_delay_ = 0.0f;
        glm::vec3 pos_{0.0f};
        std::int32_t trigger_id_ = 0;
        std::int32_t batch_ = 0;
        float trigger_radius_ = 0.0f;
        std::int32_t num_next_ = 0;
        std::vector<glm::vec3> way_point_;
        float revive_duration_ = 0.0f;  // seconds
        float face_ = 0.0f;             // facing, degrees
    };

    // The form's text inputs, one per item field, as the texts they hold; the editing tool ties
    // them to its input widgets.
    std::string ID_input_;
    std::string Type_input_;
    std::string BirthDelay_input_;
    std::string BirthPoint_input_;
    std::string TriggerID_input_;
    std::string Batch_input_;
    std::string TriggerRadius_input_;
    std::string NumNext_input_;
    std::string WayPoint_input_;
    std::string ReviveDuration_input_;
    std::string Face_input_;
};

struct PuppetPlaceData {
    std::vector<PuppetPlaceScheme::Item> temp_;
};

}  // namespace Zen
