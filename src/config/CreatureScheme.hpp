/*
 * Ties the Creature message to the shared indexer, whose instantiation is left to one source file.
 */
#pragma once
#include "src/config/SchemeIndexer.hpp"
#include "config/tables/Creature.pb.h"

/// The creature table, file "Creature".
class CreatureScheme : public SchemeIndexer<schemes::Creature> {
public:
    CreatureScheme();
};

extern template class SchemeIndexer<schemes::Creature>;
