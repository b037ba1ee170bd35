#pragma once
#include "config/tables/SkillVocation.pb.h"
#include "src/config/SchemeIndexer.hpp"

/// The vocation table, file "SkillVocation": row ID is vocation + 100 x genre.
class SkillVocationScheme : public SchemeIndexer<schemes::SkillVocation> {
  public:
    SkillVocationScheme();
};

extern template class SchemeIndexer<schemes::SkillVocation>;
