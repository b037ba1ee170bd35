#pragma once
#include "config/tables/Monster.pb.h"
#include "src/config/SchemeIndexer.hpp"

/// The monster table, file "Monster".
class MonsterScheme : public SchemeIndexer<schemes::Monster> {
  public:
    MonsterScheme();
};

extern template class SchemeIndexer<schemes::Monster>;
