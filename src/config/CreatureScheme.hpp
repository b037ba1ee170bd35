/*
 * Indexes creature rows by ID; the template's members are compiled once, in SchemeIndexer.cpp.
 */
#pragma once
#include "config/tables/Creature.pb.h"
#include "src/config/SchemeIndexer.hpp"

/// The creature table, file "Creature".
class CreatureScheme : public SchemeIndexer<schemes::Creature> {
  public:
    CreatureScheme();
};

extern template class SchemeIndexer<schemes::Creature>;
