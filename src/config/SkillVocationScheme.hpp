#pragma once
#include "src/config/SchemeIndexer.hpp"
#include "config/tables/SkillVocation.pb.h"

/// The vocation table, file "SkillVocation": row ID is vocation + 100 x genre.
class SkillVocationScheme : public SchemeIndexer<schemes::SkillVocation> {
public:
    SkillVocationScheme();
};

extern template class SchemeIndexer<schemes::SkillVocation>;
