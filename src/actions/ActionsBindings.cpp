/*
 * Makes the action types known to the registry first, then runs the three script binders.
 */
#include "src/actions/ActionsBindings.hpp"

#include "src/actions/ActionsTypes.hpp"

void RegisterActionsBindings(lua_State* L) {
    RegisterActionsTypes();
    actions_wraps::RegisterEAS(L);
    actions_wraps::RegisterAnimationEventSimulator(L);
    actions_wraps::RegisterAvartarStateManager(L);
}
