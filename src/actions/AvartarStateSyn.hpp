#pragma once
// One server-driven state command, queued by ApplySkillID and applied one per frame.
#include <string>

#include "config/tables/Skill.pb.h"
#include "engine/core/Transform.hpp"
#include "src/actions/eAS.hpp"

struct AvartarStateSyn {
    eAS state_ = eAS_Null;
    eng::Ref<eng::Transform> target;  ///< whom to face and remember as target_
    float orientation = 0;            ///< degrees about the vertical axis, for "Dummy" characters
    std::string animation;            ///< empty keeps the state's own animation
    const schemes::Skill::Item* skill_item = nullptr;
};
