#pragma once
// The action states of a character. The numbers are shared with the scripts and stored in the
// skill table's SkillStyle, so they never change.
#include <cstdint>
#include <string>

enum eAS : std::int32_t {
    eAS_Null = 0,
    eAS_Combo1 = 1,
    eAS_Combo2 = 2,
    eAS_Combo3 = 3,
    eAS_VocationAttack1 = 4,
    eAS_VocationAttack2 = 5,
    eAS_VocationAttack3 = 6,
    eAS_VocationAttack4 = 7,
    eAS_Angry = 8,
    eAS_GeneralAttack = 9,
    eAS_Stand = 10,
    eAS_Idle = 11,
    eAS_Run = 12,
    eAS_Ready = 13,
    eAS_Die = 14,
    eAS_BeHit = 15,
    eAS_KnockDown = 16,
    eAS_GetUp = 17,
    eAS_HorseStand = 18,
    eAS_HorseRun = 19,
    eAS_EscortStand = 20,
    eAS_EscortRun = 21,
    eAS_Fly = 22,
    eAS_Born = 23,
    eAS_Max = 24,  // the count, not a state
};

/// "eAS_Run" for eAS_Run; a value outside the enumeration as its number.
std::string eASName(std::int32_t e);
/// Values 1 to 9.
inline bool IsAttackState(std::int32_t e) {
    return e >= eAS_Combo1 && e <= eAS_GeneralAttack;
}
