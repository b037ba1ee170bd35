/*
 * Turns action state numbers into their enumerator names for text output, falling back to the
 * plain number.
 */
#include "src/actions/eAS.hpp"

namespace {
// Indexed by the enum value, so the order must match eAS with no gaps.
constexpr const char* kNames[] = {
    "eAS_Null",
    "eAS_Combo1",
    "eAS_Combo2",
    "eAS_Combo3",
    "eAS_VocationAttack1",
    "eAS_VocationAttack2",
    "eAS_VocationAttack3",
    "eAS_VocationAttack4",
    "eAS_Angry",
    "eAS_GeneralAttack",
    "eAS_Stand",
    "eAS_Idle",
    "eAS_Run",
    "eAS_Ready",
    "eAS_Die",
    "eAS_BeHit",
    "eAS_KnockDown",
    "eAS_GetUp",
    "eAS_HorseStand",
    "eAS_HorseRun",
    "eAS_EscortStand",
    "eAS_EscortRun",
    "eAS_Fly",
    "eAS_Born",
    "eAS_Max",
};
}  // namespace

std::string eASName(std::int32_t e) {
    // The bound includes eAS_Max because the table names it too: 24 gives "eAS_Max", 25 gives "25"
    // and -1 gives "-1".
    if (e >= 0 && e <= eAS_Max) return kNames[e];
    return std::to_string(e);
}
