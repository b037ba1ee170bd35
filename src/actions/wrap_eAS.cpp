/*
 * Publishes the action states to scripts under the same names and numbers as in C++, so that a
 * script can pass them to GotoState or compare them with current_state_.
 */
#include "src/actions/ActionsBindings.hpp"
#include "src/actions/eAS.hpp"
#include "src/script/bind/Kit.hpp"

namespace actions_wraps {

void RegisterEAS(lua_State* L) {
    // The list is written out by hand: a new state has to be added here as well as to the
    // enumeration and the name table behind eASName. eAS_Max is included, so scripts can read the
    // count 24, but it has no place as a transition target.
    script::bind::Enum(L, "eAS",
                       {{"eAS_Null", eAS_Null},
                        {"eAS_Combo1", eAS_Combo1},
                        {"eAS_Combo2", eAS_Combo2},
                        {"eAS_Combo3", eAS_Combo3},
                        {"eAS_VocationAttack1", eAS_VocationAttack1},
                        {"eAS_VocationAttack2", eAS_VocationAttack2},
                        {"eAS_VocationAttack3", eAS_VocationAttack3},
                        {"eAS_VocationAttack4", eAS_VocationAttack4},
                        {"eAS_Angry", eAS_Angry},
                        {"eAS_GeneralAttack", eAS_GeneralAttack},
                        {"eAS_Stand", eAS_Stand},
                        {"eAS_Idle", eAS_Idle},
                        {"eAS_Run", eAS_Run},
                        {"eAS_Ready", eAS_Ready},
                        {"eAS_Die", eAS_Die},
                        {"eAS_BeHit", eAS_BeHit},
                        {"eAS_KnockDown", eAS_KnockDown},
                        {"eAS_GetUp", eAS_GetUp},
                        {"eAS_HorseStand", eAS_HorseStand},
                        {"eAS_HorseRun", eAS_HorseRun},
                        {"eAS_EscortStand", eAS_EscortStand},
                        {"eAS_EscortRun", eAS_EscortRun},
                        {"eAS_Fly", eAS_Fly},
                        {"eAS_Born", eAS_Born},
                        {"eAS_Max", eAS_Max}});
}

}  // namespace actions_wraps
