#pragma once
#include "src/config/SchemeIndexer.hpp"
#include "config/tables/Skill.pb.h"

/// The skill table, file "skill".
class SkillScheme : public SchemeIndexer<schemes::Skill> {
public:
    SkillScheme();
};

extern template class SchemeIndexer<schemes::Skill>;
