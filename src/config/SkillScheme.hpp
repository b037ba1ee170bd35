#pragma once
#include "config/tables/Skill.pb.h"
#include "src/config/SchemeIndexer.hpp"

/// The skill table, file "skill".
class SkillScheme : public SchemeIndexer<schemes::Skill> {
  public:
    SkillScheme();
};

extern template class SchemeIndexer<schemes::Skill>;
