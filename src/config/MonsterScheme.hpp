#pragma once
#include "src/config/SchemeIndexer.hpp"
#include "config/tables/Monster.pb.h"

/// The monster table, file "Monster".
class MonsterScheme : public SchemeIndexer<schemes::Monster> {
public:
    MonsterScheme();
};

extern template class SchemeIndexer<schemes::Monster>;
